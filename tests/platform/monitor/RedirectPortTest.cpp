// The redirection port: the command, its standard input, its time limit and abort.
#include "common/TestSupport.h"

#include "platform/monitor/RedirectPort.h"
#include "platform/registry/Registry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <thread>

using platform::RegHive;
using platform::Registry;
using platform::monitor::RedirectPort;

namespace {

class RedirectPortTest : public ::testing::Test {
protected:
    void SetPort(const QString& command, quint32 delay)
    {
        const QString key = RedirectPort::SettingsKey(QStringLiteral("T:"));
        Registry::CreateKey(RegHive::LocalMachine, key);
        Registry::SetString(RegHive::LocalMachine, key, QStringLiteral("Command"), command);
        Registry::SetDword(RegHive::LocalMachine, key, QStringLiteral("Delay"), delay);
    }
    testing_support::TempSystemRoot root;
};

TEST_F(RedirectPortTest, CommandGetsTheJobOnItsStandardInput)
{
    const QString out = root.Path() + QStringLiteral("/with space/out.txt");
    QDir().mkpath(root.Path() + QStringLiteral("/with space"));
    SetPort(QStringLiteral("/usr/bin/tee \"") + out + QLatin1Char('"'), 30);
    RedirectPort port(QStringLiteral("T:"));
    ASSERT_TRUE(port.StartDoc());
    ASSERT_TRUE(port.Write("hello ", 6));
    ASSERT_TRUE(port.Write("world", 5));
    EXPECT_TRUE(port.EndDoc());
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("hello world"));
}

TEST_F(RedirectPortTest, CommandTextIsNeverGivenToAShell)
{
    struct Case {
        const char* name;
        QString command;
        QStringList words;
    };
    const Case cases[] = {
        {"plain words", QStringLiteral("/bin/prog -a b"), {QStringLiteral("/bin/prog"), QStringLiteral("-a"), QStringLiteral("b")}},
        {"quoted word", QStringLiteral("/bin/prog \"a b\""), {QStringLiteral("/bin/prog"), QStringLiteral("a b")}},
        {"shell syntax stays text", QStringLiteral("/bin/prog ; rm -rf x"),
         {QStringLiteral("/bin/prog"), QStringLiteral(";"), QStringLiteral("rm"), QStringLiteral("-rf"), QStringLiteral("x")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RedirectPort::SplitCommand(c.command), c.words);
    }
    // A program whose folder holds a blank is that one program.
    const QString program = root.Path() + QStringLiteral("/my programs/zirir");
    QDir().mkpath(root.Path() + QStringLiteral("/my programs"));
    QFile(program).open(QIODevice::WriteOnly);
    EXPECT_EQ(RedirectPort::SplitCommand(program), QStringList{program});
}

TEST_F(RedirectPortTest, DelayEndsACommandThatDoesNotFinish)
{
    SetPort(QStringLiteral("/bin/sleep 60"), 1);
    RedirectPort port(QStringLiteral("T:"));
    ASSERT_TRUE(port.StartDoc());
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(port.EndDoc());
    EXPECT_LT(timer.elapsed(), 3000);
}

TEST_F(RedirectPortTest, AbortFromAnotherThreadEndsTheJob)
{
    SetPort(QStringLiteral("/bin/sleep 60"), 300);
    RedirectPort port(QStringLiteral("T:"));
    ASSERT_TRUE(port.StartDoc());
    QElapsedTimer timer;
    timer.start();
    std::thread stopper([&] { port.Abort(); });
    EXPECT_FALSE(port.EndDoc());
    stopper.join();
    EXPECT_LT(timer.elapsed(), 1000);
}

TEST_F(RedirectPortTest, FailuresOfTheCommand)
{
    RedirectPort missingSettings(QStringLiteral("None:"));
    EXPECT_FALSE(missingSettings.StartDoc());
    SetPort(QStringLiteral("/no/such/program"), 5);
    RedirectPort missingProgram(QStringLiteral("T:"));
    EXPECT_FALSE(missingProgram.StartDoc());
    SetPort(QStringLiteral("/bin/false"), 5);
    RedirectPort failing(QStringLiteral("T:"));
    ASSERT_TRUE(failing.StartDoc());
    EXPECT_FALSE(failing.EndDoc());
    EXPECT_EQ(failing.ExitCode(), 1);
}

}  // namespace
