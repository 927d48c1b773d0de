// The real program, started twice against one temporary system root on the offscreen platform.
#include "common/TestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QProcessEnvironment ProgramEnvironment(const QString& root)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PAGEVANE_SYSTEM_ROOT"), root);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Every box is written to standard error and answered with its first button.
    env.insert(QStringLiteral("PAGEVANE_MESSAGE_LOG"), QStringLiteral("1"));
    env.insert(QStringLiteral("PAGEVANE_MESSAGE_AUTOANSWER"), QStringLiteral("1"));
    return env;
}

TEST(StartupProcess, FirstStartPreparesTheRootAndASecondStartIsTurnedAway)
{
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/root");
    const QString program = testing_support::ProgramBinFolder() + QStringLiteral("/pagevane");
    ASSERT_TRUE(QFileInfo(program).isExecutable());

    QProcess first;
    first.setProcessEnvironment(ProgramEnvironment(root));
    first.start(program, {});
    ASSERT_TRUE(first.waitForStarted(10000));
    const QString cfg = root + QStringLiteral("/qtemp/cfg");
    // The settings file is made after the instance lock is taken.
    ASSERT_TRUE(QTest::qWaitFor([&cfg] { return QFileInfo::exists(cfg); }, 30000))
        << first.readAllStandardError().toStdString();
    const QFileInfo qtemp(root + QStringLiteral("/qtemp"));
    EXPECT_EQ(qtemp.permissions() & 0x7777,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                  QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    EXPECT_EQ(QFileInfo(cfg).size(), 0);

    QProcess second;
    second.setProcessEnvironment(ProgramEnvironment(root));
    second.start(program, {});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardError().contains(
        "Pagevane: Another instance of program is running."));

    // The first copy is still up, its settings file untouched.
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(QFileInfo(cfg).size(), 0);
    first.kill();
    EXPECT_TRUE(first.waitForFinished(10000));
}

}  // namespace
