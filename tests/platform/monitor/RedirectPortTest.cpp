// The redirection port: the command, its standard input, its time limit and abort.
#include "common/TestSupport.h"

#include "platform/monitor/RedirectPort.h"
#include "platform/monitor/KeptCommands.h"
#include "platform/registry/Registry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

using platform::RegHive;
using platform::Registry;
using platform::monitor::RedirectPort;
using platform::monitor::KeptCommands;

namespace {

class RedirectPortTest : public ::testing::Test {
protected:
    // Writes the settings of port "T:" (Command and Delay) under the key the port computes itself,
    // and creates that key first. Later calls overwrite both values, which is how a test changes
    // the command or time limit between jobs. The delay counts seconds: a delay of 1 yields the
    // reason "within 1 s" further down.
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
    // The folder name holds a blank, so the test passes only if the quoted path reaches tee as one
    // argument.
    const QString out = root.Path() + QStringLiteral("/with space/out.txt");
    QDir().mkpath(root.Path() + QStringLiteral("/with space"));
    // tee copies its standard input into the quoted file, so the file ends up holding exactly the
    // bytes of both Write calls: "hello " then "world".
    SetPort(QStringLiteral("/usr/bin/tee \"") + out + QLatin1Char('"'), 30);
    RedirectPort port(QStringLiteral("T:"));
    ASSERT_TRUE(port.StartDoc());
    ASSERT_TRUE(port.Write("hello ", 6));
    ASSERT_TRUE(port.Write("world", 5));
    // The file is complete only once EndDoc has waited for the command, so it is read after this
    // call.
    EXPECT_TRUE(port.EndDoc());
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("hello world"));
}

TEST_F(RedirectPortTest, CommandTextIsNeverGivenToAShell)
{
    // Each case pairs a command text with the argument list SplitCommand must give. SplitCommand
    // is static and needs no port or settings.
    struct Case {
        const char* name;
        QString command;
        QStringList words;
    };
    const Case cases[] = {
        {"plain words",
         QStringLiteral("/bin/prog -a b"),
         {QStringLiteral("/bin/prog"), QStringLiteral("-a"), QStringLiteral("b")}},
        {"quoted word", QStringLiteral("/bin/prog \"a b\""), {QStringLiteral("/bin/prog"), QStringLiteral("a b")}},
        {"shell syntax stays text",
         QStringLiteral("/bin/prog ; rm -rf x"),
         {QStringLiteral("/bin/prog"), QStringLiteral(";"), QStringLiteral("rm"), QStringLiteral("-rf"),
          QStringLiteral("x")}},
    };
    // SCOPED_TRACE puts the case name into any failure message, so a failing row can be told
    // apart.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RedirectPort::SplitCommand(c.command), c.words);
    }
    // A program whose folder holds a blank is that one program.
    const QString program = root.Path() + QStringLiteral("/my programs/zirir");
    QDir().mkpath(root.Path() + QStringLiteral("/my programs"));
    // The program file is created so that the whole text names an existing file; SplitCommand then
    // keeps it as one word despite the blank.
    QFile(program).open(QIODevice::WriteOnly);
    EXPECT_EQ(RedirectPort::SplitCommand(program), QStringList{program});
}

TEST_F(RedirectPortTest, DelayEndsACommandThatDoesNotFinish)
{
    // The command sleeps 60 s against a delay of 1 s, so the port must end it after about a second
    // and EndDoc must report failure.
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
    // Abort runs on a second thread while this one blocks in EndDoc. Abort may also land before
    // EndDoc begins, and the test expects failure in either order.
    std::thread stopper([&] { port.Abort(); });
    EXPECT_FALSE(port.EndDoc());
    // Joined before the port is destroyed, because the lambda holds the port by reference.
    stopper.join();
}

TEST_F(RedirectPortTest, FailuresOfTheCommand)
{
    // "None:" has no settings key, so StartDoc fails before anything is started.
    RedirectPort missingSettings(QStringLiteral("None:"));
    EXPECT_FALSE(missingSettings.StartDoc());
    // A program that does not exist fails already at StartDoc, not later at EndDoc.
    SetPort(QStringLiteral("/no/such/program"), 5);
    RedirectPort missingProgram(QStringLiteral("T:"));
    EXPECT_FALSE(missingProgram.StartDoc());
    // /bin/false starts fine and exits with status 1, so the failure shows only at EndDoc, and
    // ExitCode reports that status.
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
    // The script writes 3000 lines of about 50 bytes, some 150 KB, to standard error before it
    // reads anything. That is more than a Linux pipe holds by default, so the port has to take in
    // standard error while it is still writing the job, or both sides would block.
    const QString script = root.Path() + QStringLiteral("/complains.sh");
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "#!/bin/sh\n"
        "i=0; while [ $i -lt 3000 ]; do echo \"warning number $i of many, written before the job\" >&2; i=$((i+1)); "
        "done\n"
        "cat > /dev/null\n"
        "echo 'zirir: cannot load /x/libgs.so.10' >&2\n"
        "echo 'zirir: cannot load /x/libgs.so.10' >&2\n"
        "echo '  zirir: the job failed  ' >&2\n"
        "exit 3\n");
    file.close();
    SetPort(QStringLiteral("/bin/sh ") + script, 30);
    RedirectPort port(QStringLiteral("T:"));
    ASSERT_TRUE(port.StartDoc());
    // At 256 KiB the job also overruns the standard input pipe while the script is still busy on
    // standard error.
    const QByteArray job(256 * 1024, 'j');  // more than the pipe holds, too
    ASSERT_TRUE(port.Write(job.constData(), static_cast<size_t>(job.size())));
    EXPECT_FALSE(port.EndDoc());
    EXPECT_EQ(port.ExitCode(), 3);
    // Of the 3003 lines only the tail is kept: warning 2999, a single copy of the load line that
    // was written twice, and the last line with its blanks trimmed. They are joined by single
    // spaces, and warnings 0 to 2998 are dropped.
    EXPECT_EQ(port.ErrorText(), QStringLiteral("warning number 2999 of many, written before the job "
                                               "zirir: cannot load /x/libgs.so.10 zirir: the job failed"));

    // A command that writes nothing to standard error gives an empty reason.
    SetPort(QStringLiteral("/bin/false"), 5);
    RedirectPort silent(QStringLiteral("T:"));
    ASSERT_TRUE(silent.StartDoc());
    EXPECT_FALSE(silent.EndDoc());
    EXPECT_EQ(silent.ErrorText(), QString());
}

// Commands that take streams of jobs: a script that offers so when the monitor names its
// answer descriptor, notes its process number in "started", and keeps each job as
// "out.<pid>.<n>" with its parameters in "parameters.<pid>.<n>". A job "fail" is answered with a
// failure and ends the script; a job "hang" is never answered. With the argument "silent" the
// script never offers: every job comes plain.
class StreamedPortTest : public RedirectPortTest {
protected:
    // Every streamed test starts with the script written and port "T:" pointing at it with a 30 s
    // delay.
    void SetUp() override
    {
        WriteScript();
        SetPort(Command(), 30);
    }
    // Ends every kept command, so no process of one test serves the next or outlives its temporary
    // root.
    void TearDown() override { KeptCommands::EndAll(); }

    void WriteScript()
    {
        QFile file(m_script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The script reads this format: if the first line is not a job header, the whole input is
        // one plain job, and its parameters come from the environment. Otherwise each job is a
        // header holding the parameter length, then that many parameter bytes, then lines each
        // giving a length followed by that much data, up to a line starting with END. After each
        // job it writes DONE, or FAILED with a reason, to the answer descriptor.
        file.write(R"PY(import os, sys, time
root, mode = sys.argv[1], (sys.argv[2] if len(sys.argv) > 2 else "offer")
pid = os.getpid()
with open(f"{root}/started", "a") as f:
    f.write(f"{pid}\n")
answers = int(os.environ.get("PAGEVANE_ANSWER_FD", "-1"))
if mode == "offer" and answers >= 0:
    os.write(answers, b"STREAM\n")
jobs = 0
def keep(parameters, data):
    global jobs
    jobs += 1
    with open(f"{root}/parameters.{pid}.{jobs}", "wb") as f:
        f.write(parameters)
    with open(f"{root}/out.{pid}.{jobs}", "wb") as f:
        f.write(data)
stdin = sys.stdin.buffer
line = stdin.readline()
if not line.startswith(b"PAGEVANE-JOB "):
    keep(os.environ.get("PAGEVANE_JOB_PARAMETERS", "").encode(), line + stdin.read())
    sys.exit(0)
while line:
    parameters = stdin.read(int(line.split()[1]))
    data = b""
    while True:
        word = stdin.readline().split()
        if word[0] == b"END":
            break
        data += stdin.read(int(word[1]))
    keep(parameters, data)
    if data == b"fail":
        os.write(answers, b"FAILED it was asked to fail\n")
        sys.exit(3)
    if data == b"hang":
        time.sleep(3600)
    os.write(answers, b"DONE\n")
    line = stdin.readline()
)PY");
    }
    QString Command(const QString& extra = {}) const
    {
        // The script gets the root as its first argument. `extra` appends words: " silent" changes
        // the behaviour, while " offer" changes only the text, because "offer" is already the
        // default mode.
        return QStringLiteral("/usr/bin/python3 ") + m_script + QLatin1Char(' ') + root.Path() + extra;
    }
    int Kept(const QString& command) const
    {
        // Counts the commands kept for port "T:" under the start key built from the split words of
        // `command`, so only that exact command is counted.
        return KeptCommands::Count(QStringLiteral("T:"), KeptCommands::StartKey(RedirectPort::SplitCommand(command)));
    }
    // Runs one whole job through a fresh port: StartDoc, one Write, then EndDoc. If Write fails,
    // EndDoc is skipped. The reason is read even when the job failed.
    static bool RunJob(const QByteArray& data, const QString& parameters = {}, QString* reason = nullptr)
    {
        RedirectPort port(QStringLiteral("T:"));
        if (!port.StartDoc(parameters))
            return false;
        const bool ok = port.Write(data.constData(), static_cast<size_t>(data.size())) && port.EndDoc();
        if (reason != nullptr)
            *reason = port.ErrorText();
        return ok;
    }
    // The process numbers in "started", once there are `count` of them.
    QStringList Started(int count = 0) const
    {
        // Polls every 5 ms for up to 30 s until at least `count` process numbers appear. With the
        // default of 0 it reads once. The comma expression sleeps only when another round follows.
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
    // The process that got the job `data`.
    QString ProcessOf(const QByteArray& data) const
    {
        // Looks for the output file whose content equals `data`. The second dot-separated part of
        // its name is the process number, so "out.4711.2" gives "4711". Returns empty when no file
        // matches.
        for (const QString& name : QDir(root.Path()).entryList({QStringLiteral("out.*")}, QDir::Files)) {
            QFile file(root.Path() + QLatin1Char('/') + name);
            if (file.open(QIODevice::ReadOnly) && file.readAll() == data)
                return name.section(QLatin1Char('.'), 1, 1);
        }
        return {};
    }
    // The parameters the job `data` came with.
    QByteArray ParametersOf(const QByteArray& data) const
    {
        for (const QString& name : QDir(root.Path()).entryList({QStringLiteral("out.*")}, QDir::Files)) {
            QFile file(root.Path() + QLatin1Char('/') + name);
            if (file.open(QIODevice::ReadOnly) && file.readAll() == data) {
                // mid(4) drops "out.", leaving "<pid>.<n>", which is what pairs the parameters
                // file with the same job.
                QFile parameters(root.Path() + QStringLiteral("/parameters.") + name.mid(4));
                return parameters.open(QIODevice::ReadOnly) ? parameters.readAll() : QByteArray();
            }
        }
        return {};
    }
    // Resets the state between table cases: it ends the kept commands and deletes every file
    // except the script, so "started" and all outputs begin empty.
    void Forget() const
    {
        KeptCommands::EndAll();
        for (const QString& name : QDir(root.Path()).entryList(QDir::Files)) {
            if (name != QFileInfo(m_script).fileName())
                QFile::remove(root.Path() + QLatin1Char('/') + name);
        }
    }
    static bool Gone(const QString& pid)
    {
        // /proc/<pid>/stat reads "pid (name) state ...". A process counts as gone when that file
        // cannot be opened or its state is Z, meaning it has ended but is not yet reaped.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        return !stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z ");
    }
    // Kills a kept command and returns once it has ended (it stays unreaped until the monitor
    // looks at it).
    static void KillAndWaitForItsEnd(const QString& pid)
    {
        ::kill(pid.toInt(), SIGKILL);
        // Waits up to 30 s, polling every 5 ms.
        QElapsedTimer waited;
        waited.start();
        while (!Gone(pid) && waited.elapsed() < 30000)
            QThread::msleep(5);
    }

    // Built from `root`, a base-class member that is constructed before this one.
    QString m_script = root.Path() + QStringLiteral("/jobs.py");
};

TEST_F(StreamedPortTest, FirstJobPlainThenTheJobsGoToOneCommandKeptRunning)
{
    // The first job runs plain and its command ends. The second starts a command that offers
    // streams and is kept, and the third reuses it, so two process numbers appear in "started".
    ASSERT_TRUE(RunJob("one", QStringLiteral("/w/pdfwrite-1.txt")));
    EXPECT_EQ(Kept(Command()), 0) << "a plain job's command ends";
    ASSERT_TRUE(RunJob("two", QStringLiteral("/w/pdfwrite-2.txt")));
    ASSERT_TRUE(RunJob("three", QStringLiteral("/w/pdfwrite \u00e9.txt")));
    EXPECT_EQ(Kept(Command()), 1);
    const QStringList started = Started();
    ASSERT_EQ(started.size(), 2) << started.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(ProcessOf("one"), started[0]);
    EXPECT_EQ(ProcessOf("two"), started[1]);
    EXPECT_EQ(ProcessOf("three"), started[1]);
    EXPECT_EQ(ParametersOf("one"), QByteArray("/w/pdfwrite-1.txt"));
    EXPECT_EQ(ParametersOf("two"), QByteArray("/w/pdfwrite-2.txt"));
    // Parameters are passed on as UTF-8 bytes, so the é arrives as two bytes.
    EXPECT_EQ(ParametersOf("three"), QStringLiteral("/w/pdfwrite \u00e9.txt").toUtf8());
    // A big job goes through in pieces, and the command's answer comes after all of it.
    const QByteArray big(3 * 1024 * 1024 + 7, 'b');
    ASSERT_TRUE(RunJob(big));
    EXPECT_EQ(ProcessOf(big), started[1]);
}

TEST_F(StreamedPortTest, CommandThatDoesNotOfferRunsOncePerJob)
{
    // With " silent" the script never offers, so each job starts its own process and nothing is
    // kept.
    SetPort(Command(QStringLiteral(" silent")), 30);
    ASSERT_TRUE(RunJob("one"));
    ASSERT_TRUE(RunJob("two"));
    EXPECT_EQ(Kept(Command(QStringLiteral(" silent"))), 0);
    // Started(2) waits until both processes have noted themselves.
    const QStringList started = Started(2);
    ASSERT_EQ(started.size(), 2);
    EXPECT_EQ(ProcessOf("one"), started[0]);
    EXPECT_EQ(ProcessOf("two"), started[1]);
}

TEST_F(StreamedPortTest, KeptCommandServesOnlyTheCommandItWasStartedAs)
{
    enum class Change { Nothing, CommandText, Environment, KeptOneDied };
    struct Case {
        const char* name;
        Change change;
        bool keptServes;
    };
    const Case cases[] = {
        {.name = "same command", .change = Change::Nothing, .keptServes = true},
        {.name = "other command text", .change = Change::CommandText, .keptServes = false},
        {.name = "other environment", .change = Change::Environment, .keptServes = false},
        {.name = "the kept one has died", .change = Change::KeptOneDied, .keptServes = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no kept command and no output files.
        Forget();
        SetPort(Command(), 30);
        // The plain job comes first; the job "first" then starts the command that stays kept.
        ASSERT_TRUE(RunJob("plain"));
        ASSERT_TRUE(RunJob("first"));
        const QString kept = ProcessOf("first");
        ASSERT_EQ(Kept(Command()), 1);
        if (c.change == Change::CommandText)
            SetPort(Command(QStringLiteral(" offer")), 30);
        if (c.change == Change::Environment)
            qputenv("PAGEVANE_TEST_CHANGE", "1");
        if (c.change == Change::KeptOneDied)
            KillAndWaitForItsEnd(kept);
        EXPECT_TRUE(RunJob("second"));
        // Unset straight away, so the later cases run in the original environment.
        qunsetenv("PAGEVANE_TEST_CHANGE");
        const QString served = ProcessOf("second");
        EXPECT_FALSE(served.isEmpty());
        EXPECT_EQ(served == kept, c.keptServes) << served.toStdString();
        // Whenever the kept command must not serve, it also has to have been ended, not just left
        // idle.
        if (!c.keptServes) {
            EXPECT_TRUE(Gone(kept));
        }
    }
}

// The kept command still serves when its program has gone meanwhile; then jobs fail to start.
TEST_F(StreamedPortTest, ProgramGoneAfterItsCommandWasKept)
{
    const QString program = root.Path() + QStringLiteral("/jobs");
    QFile file(program);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The wrapper execs python, so the kept process is the one this file started.
    file.write("#!/bin/sh\nexec /usr/bin/python3 " + QFile::encodeName(m_script) + " " + QFile::encodeName(root.Path())
               + "\n");
    file.close();
    // The file is made executable so the command can name it directly.
    ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    SetPort(program, 30);
    ASSERT_TRUE(RunJob("one"));
    ASSERT_TRUE(RunJob("two"));
    ASSERT_EQ(Kept(program), 1);
    // Removing the program does not stop the kept process, so job three still reaches the process
    // that served job two.
    ASSERT_TRUE(QFile::remove(program));
    EXPECT_TRUE(RunJob("three"));
    EXPECT_EQ(ProcessOf("three"), ProcessOf("two"));
    // With nothing kept, a fresh start needs the program, so StartDoc fails.
    KeptCommands::EndAll();
    RedirectPort port(QStringLiteral("T:"));
    EXPECT_FALSE(port.StartDoc());
}

TEST_F(StreamedPortTest, AbortEndsTheKeptCommandsToo)
{
    ASSERT_TRUE(RunJob("plain"));
    ASSERT_TRUE(RunJob("one"));
    const QString kept = ProcessOf("one");
    ASSERT_EQ(Kept(Command()), 1);
    // The next job uses another command, so it cannot go to the kept one; Abort must still end the
    // kept one too.
    SetPort(QStringLiteral("/bin/sleep 60"), 30);
    RedirectPort port(QStringLiteral("T:"));
    ASSERT_TRUE(port.StartDoc());
    std::thread stopper([&] { port.Abort(); });
    EXPECT_FALSE(port.EndDoc());
    stopper.join();
    EXPECT_TRUE(Gone(kept));
    EXPECT_EQ(Kept(Command()), 0);
}

// A job that fails, or is not answered within the port's delay, fails alone: its command is
// ended, the reason is the command's own (or the time limit's), and the next job converts on a
// command started for it.
TEST_F(StreamedPortTest, FailedOrHungJobFailsAloneWithItsReason)
{
    struct Case {
        const char* name;
        QByteArray job;
        quint32 delay;
        const char* reason;
    };
    const Case cases[] = {
        {.name = "failed", .job = "fail", .delay = 30, .reason = "it was asked to fail"},
        {.name = "hung", .job = "hang", .delay = 1, .reason = "did not finish the job within 1 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Forget();
        SetPort(Command(), 30);
        // The plain job and then "before" leave one kept command, whose process is `first`.
        ASSERT_TRUE(RunJob("plain"));
        ASSERT_TRUE(RunJob("before"));
        const QString first = ProcessOf("before");
        // Only the failing job runs under the case's delay: 1 s for the job that hangs.
        SetPort(Command(), c.delay);
        QString reason;
        EXPECT_FALSE(RunJob(c.job, {}, &reason));
        EXPECT_TRUE(reason.contains(QLatin1String(c.reason))) << reason.toStdString();
        // The failing job did reach the kept command.
        EXPECT_EQ(ProcessOf(c.job), first);
        EXPECT_TRUE(Gone(first));
        // The next job gets 30 s again and has to be served by a newly started process.
        SetPort(Command(), 30);
        ASSERT_TRUE(RunJob("after"));
        EXPECT_NE(ProcessOf("after"), first);
    }
}

TEST_F(StreamedPortTest, CommandServesItsShareOfJobsThenANewOneTakesOver)
{
    // The plain job keeps nothing. Then kJobsPerCommand jobs go to one kept process, and job
    // kJobsPerCommand + 1 goes to a successor. That gives three processes in all: the plain one,
    // the first kept one and the one that takes over.
    ASSERT_TRUE(RunJob("plain"));
    for (int job = 1; job <= RedirectPort::kJobsPerCommand + 1; ++job)
        ASSERT_TRUE(RunJob("job " + QByteArray::number(job)));
    const QString first = ProcessOf("job 1");
    EXPECT_EQ(ProcessOf("job " + QByteArray::number(RedirectPort::kJobsPerCommand)), first);
    EXPECT_NE(ProcessOf("job " + QByteArray::number(RedirectPort::kJobsPerCommand + 1)), first);
    EXPECT_TRUE(Gone(first));
    EXPECT_EQ(Started().size(), 3);
}

}  // namespace
