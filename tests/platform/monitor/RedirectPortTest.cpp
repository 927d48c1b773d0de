// The redirection port: the command, its standard input, its time limit and abort.
#include "common/TestSupport.h"

#include "platform/monitor/RedirectPort.h"
#include "platform/monitor/StandbyCommands.h"
#include "platform/registry/Registry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

using platform::RegHive;
using platform::Registry;
using platform::monitor::RedirectPort;
using platform::monitor::StandbyCommands;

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
    // Had the delay not ended it, the command would end well after a minute and the job succeed.
    EXPECT_FALSE(port.EndDoc());
}

TEST_F(RedirectPortTest, AbortFromAnotherThreadEndsTheJob)
{
    // A command that never ends and a delay of an hour: only the abort ends this job.
    SetPort(QStringLiteral("/bin/sleep infinity"), 3600);
    RedirectPort port(QStringLiteral("T:"));
    ASSERT_TRUE(port.StartDoc());
    std::thread stopper([&] { port.Abort(); });
    EXPECT_FALSE(port.EndDoc());
    stopper.join();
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

// #17: why a command failed is what it wrote to its standard error, last lines first kept. A
// command that writes far more than a pipe holds before it reads its job is not stalled by it.
TEST_F(RedirectPortTest, ReasonOfAFailedCommandIsItsStandardError)
{
    const QString script = root.Path() + QStringLiteral("/complains.sh");
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n"
               "i=0; while [ $i -lt 3000 ]; do echo \"warning number $i of many, written before the job\" >&2; i=$((i+1)); done\n"
               "cat > /dev/null\n"
               "echo 'zirir: cannot load /x/libgs.so.10' >&2\n"
               "echo 'zirir: cannot load /x/libgs.so.10' >&2\n"
               "echo '  zirir: the job failed  ' >&2\n"
               "exit 3\n");
    file.close();
    SetPort(QStringLiteral("/bin/sh ") + script, 30);
    RedirectPort port(QStringLiteral("T:"));
    ASSERT_TRUE(port.StartDoc());
    const QByteArray job(256 * 1024, 'j');  // more than the pipe holds, too
    ASSERT_TRUE(port.Write(job.constData(), static_cast<size_t>(job.size())));
    EXPECT_FALSE(port.EndDoc());
    EXPECT_EQ(port.ExitCode(), 3);
    EXPECT_EQ(port.ErrorText(), QStringLiteral("warning number 2999 of many, written before the job "
                                               "zirir: cannot load /x/libgs.so.10 zirir: the job failed"));

    SetPort(QStringLiteral("/bin/false"), 5);
    RedirectPort silent(QStringLiteral("T:"));
    ASSERT_TRUE(silent.StartDoc());
    EXPECT_FALSE(silent.EndDoc());
    EXPECT_EQ(silent.ErrorText(), QString());
}

// Commands that offer to wait for their jobs: a script that offers when the monitor asks (the
// descriptor named in PAGEVANE_STANDBY_FD), notes its process number in "started" and copies its
// job to "out.<pid>".
class StandbyPortTest : public RedirectPortTest {
protected:
    void SetUp() override
    {
        WriteScript(true);
        SetPort(Command(), 30);
    }
    void TearDown() override { StandbyCommands::EndAll(); }

    void WriteScript(bool offers)
    {
        QFile file(m_script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("#!/bin/sh\n");
        if (offers)
            file.write("[ -n \"$PAGEVANE_STANDBY_FD\" ] && eval \"printf 1 >&$PAGEVANE_STANDBY_FD\"\n");
        file.write("echo $$ >> \"" + QFile::encodeName(root.Path()) + "/started\"\n");
        file.write("exec cat > \"" + QFile::encodeName(root.Path()) + "/out.$$\"\n");
    }
    QString Command(const QString& extra = {}) const { return QStringLiteral("/bin/sh ") + m_script + extra; }
    int Kept(const QString& command) const
    {
        return StandbyCommands::Count(QStringLiteral("T:"), StandbyCommands::StartKey(RedirectPort::SplitCommand(command)));
    }
    static void RunJob(const QByteArray& data, bool expected = true)
    {
        RedirectPort port(QStringLiteral("T:"));
        ASSERT_TRUE(port.StartDoc());
        ASSERT_TRUE(port.Write(data.constData(), static_cast<size_t>(data.size())));
        EXPECT_EQ(port.EndDoc(), expected);
    }
    // The process numbers in "started", once there are `count` of them.
    QStringList Started(int count) const
    {
        QElapsedTimer waited;
        waited.start();
        QStringList pids;
        do {
            QFile file(root.Path() + QStringLiteral("/started"));
            if (file.open(QIODevice::ReadOnly))
                pids = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        } while (pids.size() < count && waited.elapsed() < 30000 && (QThread::msleep(5), true));
        return pids;
    }
    // The commands kept started after the job `data`: every started one but the job's own.
    QStringList KeptAfter(const QByteArray& data) const
    {
        QStringList kept = Started(3);
        kept.removeAll(ProcessOf(data));
        return kept;
    }
    // The process that got the job `data`.
    QString ProcessOf(const QByteArray& data) const
    {
        for (const QString& name : QDir(root.Path()).entryList({QStringLiteral("out.*")}, QDir::Files)) {
            QFile file(root.Path() + QLatin1Char('/') + name);
            if (file.open(QIODevice::ReadOnly) && file.readAll() == data)
                return name.mid(4);
        }
        return {};
    }
    static bool Gone(const QString& pid) { return ::kill(pid.toInt(), 0) != 0; }
    // Kills a kept command and returns once it has ended (it stays unreaped until the monitor
    // looks at it).
    static void KillAndWaitForItsEnd(const QString& pid)
    {
        ::kill(pid.toInt(), SIGKILL);
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 30000) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z "))
                return;
            QThread::msleep(5);
        }
    }

    QString m_script = root.Path() + QStringLiteral("/job.sh");
};

TEST_F(StandbyPortTest, NextJobsFindTheirCommandStarted)
{
    RunJob("one");
    EXPECT_EQ(Kept(Command()), 2);
    const QStringList kept = KeptAfter("one");
    ASSERT_EQ(kept.size(), 2);
    RunJob("two");
    RunJob("three");
    // Each job took a command kept for it and one more was started in its place.
    const QStringList served{ProcessOf("two"), ProcessOf("three")};
    EXPECT_TRUE(served.contains(kept[0]) && served.contains(kept[1]));
    EXPECT_EQ(Started(5).size(), 5);
    EXPECT_EQ(Kept(Command()), 2);
}

TEST_F(StandbyPortTest, CommandThatDoesNotOfferRunsOncePerJob)
{
    WriteScript(false);
    RunJob("one");
    RunJob("two");
    EXPECT_EQ(Kept(Command()), 0);
    const QStringList started = Started(2);
    ASSERT_EQ(started.size(), 2);
    EXPECT_EQ(ProcessOf("one"), started[0]);
    EXPECT_EQ(ProcessOf("two"), started[1]);
}

TEST_F(StandbyPortTest, KeptCommandsServeOnlyTheCommandTheyWereStartedAs)
{
    enum class Change { Nothing, CommandText, Environment, OldestDied };
    struct Case {
        const char* name;
        Change change;
        bool keptServes;
    };
    const Case cases[] = {
        {.name = "same command", .change = Change::Nothing, .keptServes = true},
        {.name = "other command text", .change = Change::CommandText, .keptServes = false},
        {.name = "other environment", .change = Change::Environment, .keptServes = false},
        {.name = "one of the kept ones has died", .change = Change::OldestDied, .keptServes = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandbyCommands::EndAll();
        QFile::remove(root.Path() + QStringLiteral("/started"));
        for (const QString& name : QDir(root.Path()).entryList({QStringLiteral("out.*")}, QDir::Files))
            QFile::remove(root.Path() + QLatin1Char('/') + name);
        SetPort(Command(), 30);
        RunJob("first");
        const QStringList kept = KeptAfter("first");
        ASSERT_EQ(kept.size(), 2);
        if (c.change == Change::CommandText)
            SetPort(Command(QStringLiteral(" other")), 30);
        if (c.change == Change::Environment)
            qputenv("PAGEVANE_TEST_CHANGE", "1");
        if (c.change == Change::OldestDied)
            KillAndWaitForItsEnd(kept[0]);
        RunJob("second");
        qunsetenv("PAGEVANE_TEST_CHANGE");
        const QString served = ProcessOf("second");
        if (c.change == Change::OldestDied) {
            EXPECT_EQ(served, kept[1]);
        } else if (c.keptServes) {
            EXPECT_TRUE(kept.contains(served)) << served.toStdString();
        } else {
            EXPECT_FALSE(kept.contains(served)) << served.toStdString();
            EXPECT_TRUE(Gone(kept[0]) && Gone(kept[1]));
        }
    }
}

// The kept commands still serve when their program has gone meanwhile; then jobs fail to start.
TEST_F(StandbyPortTest, ProgramGoneAfterItsCommandsWereKept)
{
    ASSERT_TRUE(QFile::setPermissions(m_script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    SetPort(m_script, 30);
    RunJob("one");
    ASSERT_EQ(Kept(m_script), 2);
    ASSERT_EQ(KeptAfter("one").size(), 2);  // both have read their script
    ASSERT_TRUE(QFile::remove(m_script));
    RunJob("two");
    RunJob("three");
    EXPECT_FALSE(ProcessOf("two").isEmpty());
    EXPECT_FALSE(ProcessOf("three").isEmpty());
    RedirectPort port(QStringLiteral("T:"));
    EXPECT_FALSE(port.StartDoc());
}

TEST_F(StandbyPortTest, AbortEndsTheKeptCommandsToo)
{
    RunJob("one");
    const QStringList kept = KeptAfter("one");
    ASSERT_EQ(kept.size(), 2);
    SetPort(QStringLiteral("/bin/sleep 60"), 30);
    RedirectPort port(QStringLiteral("T:"));
    ASSERT_TRUE(port.StartDoc());  // a fresh command: the kept ones were started otherwise
    std::thread stopper([&] { port.Abort(); });
    EXPECT_FALSE(port.EndDoc());
    stopper.join();
    EXPECT_TRUE(Gone(kept[0]));
    EXPECT_TRUE(Gone(kept[1]));
    EXPECT_EQ(Kept(Command()), 0);
}

}  // namespace
