// The real program, started twice against one temporary system root on the offscreen platform,
// and against one root or two with different temporary folders.
#include "common/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QProcessEnvironment ProgramEnvironment(const QString& root, const QString& tmp = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PAGEVANE_SYSTEM_ROOT"), root);
    if (!tmp.isEmpty())
        env.insert(QStringLiteral("TMPDIR"), tmp);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Every box is written to standard error and answered with its first button.
    env.insert(QStringLiteral("PAGEVANE_MESSAGE_LOG"), QStringLiteral("1"));
    env.insert(QStringLiteral("PAGEVANE_MESSAGE_AUTOANSWER"), QStringLiteral("1"));
    return env;
}

// #14: the program keeps its temporary files, Qt's and those of the programs it starts included,
// in the private folder of its system root, never in the shared one TMPDIR names; what a killed
// run left there goes at the start.
TEST(StartupProcess, TemporaryFilesLiveInThePrivateFolder)
{
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/root");
    const QString tmp = root + QStringLiteral("/tmp");
    ASSERT_TRUE(QDir().mkpath(tmp));
    QFile stale(tmp + QStringLiteral("/NEW0BAD.tmp.mht"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("a killed run's preview");
    stale.close();
    const QString shared = dir.path() + QStringLiteral("/shared");
    ASSERT_TRUE(QDir().mkpath(shared));

    QProcess program;
    QProcessEnvironment environment = ProgramEnvironment(root);
    environment.insert(QStringLiteral("TMPDIR"), shared);
    // Without it, Qt makes a folder of its own in the temporary folder at start.
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    program.setProcessEnvironment(environment);
    program.start(testing_support::ProgramBinFolder() + QStringLiteral("/pagevane"), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    // The settings file is made after the instance lock is taken and the stale files are gone.
    ASSERT_TRUE(QTest::qWaitFor([&root] { return QFileInfo::exists(root + QStringLiteral("/qtemp/cfg")); }, 30000))
        << program.readAllStandardError().toStdString();
    EXPECT_FALSE(stale.exists());
    EXPECT_EQ(QFileInfo(tmp).permissions() & 0x7777, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                         | QFileDevice::ExeOwner | QFileDevice::ReadUser
                                                         | QFileDevice::WriteUser | QFileDevice::ExeUser);
    const QStringList inShared = QDir(shared).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    EXPECT_TRUE(inShared.isEmpty()) << inShared.join(QLatin1Char(' ')).toStdString();
    program.kill();
    EXPECT_TRUE(program.waitForFinished(10000));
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
    EXPECT_EQ(qtemp.permissions() & 0x7777, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                | QFileDevice::ReadUser | QFileDevice::WriteUser
                                                | QFileDevice::ExeUser);
    EXPECT_EQ(QFileInfo(cfg).size(), 0);

    QProcess second;
    second.setProcessEnvironment(ProgramEnvironment(root));
    second.start(program, {});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardError().contains("Pagevane: Another instance of program is running."));

    // The first copy is still up, its settings file untouched.
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(QFileInfo(cfg).size(), 0);
    first.kill();
    EXPECT_TRUE(first.waitForFinished(10000));
}

// #14: the lock and the probe lived in the temporary folder, so two copies with one root and two
// temporary folders both ran and mixed up each other's items. Now they live in the system root:
// one root, one copy, whatever the temporary folders; two roots, two copies.
TEST(StartupProcess, OneCopyPerSystemRootWhateverTheTemporaryFolder)
{
    struct Case {
        const char* name;
        bool sameRoot;
        bool sameTmp;
        bool secondRuns;
    };
    const Case cases[] = {
        {.name = "one root, two temporary folders", .sameRoot = true, .sameTmp = false, .secondRuns = false},
        {.name = "two roots, one temporary folder", .sameRoot = false, .sameTmp = true, .secondRuns = true},
    };
    const QString program = testing_support::ProgramBinFolder() + QStringLiteral("/pagevane");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString roots[] = {dir.path() + QStringLiteral("/root1"),
                                 dir.path() + (c.sameRoot ? QStringLiteral("/root1") : QStringLiteral("/root2"))};
        const QString tmps[] = {dir.path() + QStringLiteral("/tmp1"),
                                dir.path() + (c.sameTmp ? QStringLiteral("/tmp1") : QStringLiteral("/tmp2"))};
        for (const QString& tmp : tmps)
            ASSERT_TRUE(QDir().mkpath(tmp));

        QProcess first;
        first.setProcessEnvironment(ProgramEnvironment(roots[0], tmps[0]));
        first.start(program, {});
        ASSERT_TRUE(first.waitForStarted(10000));
        // The settings file is made after the instance lock is taken and the probe is listening.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(roots[0] + QStringLiteral("/qtemp/cfg")); }, 30000))
            << first.readAllStandardError().toStdString();

        QProcess second;
        second.setProcessEnvironment(ProgramEnvironment(roots[1], tmps[1]));
        second.start(program, {});
        ASSERT_TRUE(second.waitForStarted(10000));
        if (c.secondRuns) {
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return QFileInfo::exists(roots[1] + QStringLiteral("/qtemp/cfg")); }, 30000));
            EXPECT_EQ(second.state(), QProcess::Running);
            EXPECT_FALSE(second.readAllStandardError().contains("Another instance of program is running."));
            second.kill();
            EXPECT_TRUE(second.waitForFinished(10000));
        } else {
            EXPECT_TRUE(second.waitForFinished(30000));
            EXPECT_NE(second.exitCode(), 0);
            EXPECT_TRUE(second.readAllStandardError().contains("Pagevane: Another instance of program is running."));
        }
        // Both names in the root, private to its owner; none in the temporary folder.
        EXPECT_EQ(QFileInfo(roots[0]).permissions() & 0x7777, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                  | QFileDevice::ExeOwner | QFileDevice::ReadUser
                                                                  | QFileDevice::WriteUser | QFileDevice::ExeUser);
        EXPECT_TRUE(QFileInfo(roots[0] + QStringLiteral("/VXQRM.lock")).isFile());
        struct stat socketInfo {};
        EXPECT_EQ(::stat(QFile::encodeName(roots[0] + QStringLiteral("/COMMDLG_FIND.socket")).constData(), &socketInfo),
                  0);
        EXPECT_TRUE(S_ISSOCK(socketInfo.st_mode));
        EXPECT_EQ(socketInfo.st_mode & 077, 0u);
        EXPECT_TRUE(QDir(tmps[0])
                        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                        .filter(QStringLiteral("pagevane"))
                        .isEmpty());
        EXPECT_EQ(first.state(), QProcess::Running);
        first.kill();
        EXPECT_TRUE(first.waitForFinished(10000));
    }
}

}  // namespace
