// The companion converter: reading the argument file, and the real zirir with Ghostscript.
#include "common/TestSupport.h"

#include "platform/companion/ArgumentFile.h"
#include "platform/monitor/KeptCommands.h"
#include "platform/monitor/RedirectPort.h"
#include "platform/registry/Registry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <thread>

#include <gtest/gtest.h>

#include <sys/syscall.h>

using platform::companion::ArgumentFile;

namespace {

TEST(ArgumentFileTest, LinesBecomeArguments)
{
    ArgumentFile file;
    // The first line names the Ghostscript library and is not one of the arguments, so the
    // expected list below starts at PS2PDF. Lines end in CRLF and the path holds non-ASCII UTF-8
    // bytes, which must come out as the same characters.
    file.Parse(
        "/lib/libgs.so.10\r\nPS2PDF\r\n-sOutputFile=/w/\xd0\x90\xd0\xbb\xd0\xb5\xd0\xba\xd1\x81\xd0\xb5\xd0\xb9/"
        "temp\r\n\r\n"
        "-I\"/gs/a\";\"/gs/b\";\r\n-dCompatibilityLevel=1.4\r\n-\r\n");
    // The expected arguments carry -dNEWPDF=false right after PS2PDF, although the file never
    // holds it. The -I line loses its quotes, its ';' separators become ':', and the trailing
    // separator is dropped.
    EXPECT_EQ(file.Library(), QStringLiteral("/lib/libgs.so.10"));
    // The empty line is left out; the text is UTF-8.
    EXPECT_EQ(file.Arguments(),
              (QStringList{QStringLiteral("PS2PDF"), QStringLiteral("-dNEWPDF=false"),
                           QStringLiteral("-sOutputFile=/w/\u0410\u043b\u0435\u043a\u0441\u0435\u0439/temp"),
                           QStringLiteral("-I/gs/a:/gs/b"), QStringLiteral("-dCompatibilityLevel=1.4"),
                           QStringLiteral("-")}));
    // OutputFile() gives the value of -sOutputFile without the option name. SetOutputFile() must
    // replace it so that a later OutputFile() reads back the new path.
    EXPECT_EQ(file.OutputFile(), QStringLiteral("/w/\u0410\u043b\u0435\u043a\u0441\u0435\u0439/temp"));
    EXPECT_FALSE(file.EncryptionOf().Wanted());
    file.SetOutputFile(QStringLiteral("/w/temp.part1"));
    EXPECT_EQ(file.OutputFile(), QStringLiteral("/w/temp.part1"));
}

// The encryption options never reach Ghostscript (it would write RC4); the companion keeps them
// for the finished file, passwords exactly as written, blanks included.
TEST(ArgumentFileTest, EncryptionOptionsAreTakenAway)
{
    // One parse scenario: the option lines put between the output and the final "-", and what
    // EncryptionOf() must then report.
    struct Case {
        const char* name;
        QByteArray lines;
        QString owner;
        QString user;
        quint32 permissions;
        bool wanted;
    };
    // Permission words are compared as unsigned 32-bit values. -3904 wraps to 2^32 - 3904 =
    // 0xFFFFF0C0. With no -dPermissions at all the expected word is 0xFFFFFFFC, which is -4 when
    // read as signed.
    const Case cases[] = {
        {.name = "both passwords",
         .lines = "-dPermissions=65476\r\n-sOwnerPassword= perm \r\n-sUserPassword=caf\xc3\xa9 "
                  "\xe2\x82\xac\r\n-dEncryptionR=3\r\n",
         .owner = QStringLiteral(" perm "),
         .user = QStringLiteral("caf\u00e9 \u20ac"),
         .permissions = 65476,
         .wanted = true},
        {.name = "negative permission word",
         .lines = "-sOwnerPassword=o\r\n-dPermissions=-3904\r\n-dKeyLength=128\r\n",
         .owner = QStringLiteral("o"),
         .user = {},
         .permissions = 0xFFFFF0C0u,
         .wanted = true},
        {.name = "no password at all",
         .lines = "-sOwnerPassword=\r\n-dEncryptionR=3\r\n",
         .owner = {},
         .user = {},
         .permissions = 0xFFFFFFFCu,
         .wanted = false},
    };
    // In every case the expected argument list is the same bare one, so -dPermissions, the
    // passwords, -dEncryptionR and -dKeyLength are all removed whatever their order.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArgumentFile file;
        file.Parse("/lib/libgs.so.10\r\nPS2PDF\r\n-sOutputFile=/w/temp\r\n" + c.lines + "-\r\n");
        EXPECT_EQ(file.Arguments(), (QStringList{QStringLiteral("PS2PDF"), QStringLiteral("-dNEWPDF=false"),
                                                 QStringLiteral("-sOutputFile=/w/temp"), QStringLiteral("-")}));
        EXPECT_EQ(file.EncryptionOf().ownerPassword, c.owner);
        EXPECT_EQ(file.EncryptionOf().userPassword, c.user);
        EXPECT_EQ(file.EncryptionOf().permissions, c.permissions);
        // An empty owner password with no user password counts as no encryption, even though
        // -dEncryptionR=3 was given.
        EXPECT_EQ(file.EncryptionOf().Wanted(), c.wanted);
    }
}

// Runs the built zirir binary against a scratch folder. The argument file and the default output
// both live in that folder, so the folder listing shows anything the companion leaves behind.
class ZirirTest : public ::testing::Test {
protected:
    // Passes the argument file's path as the only command-line argument and feeds the job on
    // standard input. Closing the write channel gives zirir its end of input. A timeout is
    // reported through EXPECT, and whatever exit code QProcess holds is still returned.
    int RunZirir(const QByteArray& job)
    {
        QProcess zirir;
        zirir.start(testing_support::ProgramBinFolder() + QStringLiteral("/zirir"), {args});
        EXPECT_TRUE(zirir.waitForStarted());
        zirir.write(job);
        zirir.closeWriteChannel();
        EXPECT_TRUE(zirir.waitForFinished(60000));
        return zirir.exitCode();
    }
    // Truncates and rewrites the argument file in the order ArgumentFile expects: library, program
    // name, fixed options, then the output. A blank line follows, which the parser skips, and then
    // any extra options before the closing "-" that stands for standard input.
    void WriteArgs(const QByteArray& library, const QString& outputFile = {}, const QByteArray& options = {})
    {
        QFile file(args);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(library + "\r\nPS2PDF\r\n-dNOPAUSE\r\n-dBATCH\r\n-dSAFER\r\n-sDEVICE=pdfwrite\r\n-sOutputFile="
                   + QFile::encodeName(outputFile.isEmpty() ? output : outputFile) + "\r\n\r\n" + options + "-\r\n");
    }
    // Hidden files are listed too, and the list is sorted by name, so tests can compare it with an
    // exact list.
    QStringList FilesInDir() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    // This member must stay declared before args and output, because their initializers call
    // dir.path().
    QTemporaryDir dir;
    QString args = dir.path() + QStringLiteral("/pdfwrite.txt");
    QString output = dir.path() + QStringLiteral("/temp");
};

TEST_F(ZirirTest, GoodJobBecomesTheOutput)
{
    WriteArgs("/usr/lib/x86_64-linux-gnu/libgs.so.10");
    EXPECT_EQ(RunZirir("%!PS\n/Helvetica findfont 20 scalefont setfont 72 700 moveto (x) show showpage\n"), 0);
    QFile file(output);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().trimmed().endsWith("%%EOF"));
    // Matching temp* also catches any sibling such as a partial or scratch file, so the finished
    // output must be the only one.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("temp*")}, QDir::Files), QStringList{QStringLiteral("temp")});
}

TEST_F(ZirirTest, FailuresLeaveNoOutput)
{
    WriteArgs("/usr/lib/x86_64-linux-gnu/libgs.so.10");
    // The undefined name makes the PostScript job fail, and that failure must leave neither the
    // output nor any temp-prefixed file.
    EXPECT_NE(RunZirir("%!PS\n72 700 moveto (x) show showpage\nundefinedthing\n"), 0);
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("temp*")}, QDir::Files).isEmpty());
    WriteArgs("/no/such/libgs.so");
    // Exit code 3 is what the test expects when the library named on the first line cannot be
    // used.
    EXPECT_EQ(RunZirir("%!PS\nshowpage\n"), 3);
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("temp*")}, QDir::Files).isEmpty());
}

// #16: Ghostscript 10.00 writes a broken cross-reference table for a title with a character
// outside the BMP and still succeeds. Such a file never becomes the output.
TEST_F(ZirirTest, DamagedOutputNeverBecomesTheOutput)
{
    const QByteArray job =
        "%!PS\n[ /Title <FEFF0048006900D83DDE00> /DOCINFO pdfmark\n"
        "/Helvetica findfont 20 scalefont setfont 72 700 moveto (x) show showpage\n";
    // The same damaged job is run once plain and once with passwords, so both the plain and the
    // encrypting paths must reject it.
    for (const QByteArray& encryption : {QByteArray(), QByteArray("-sOwnerPassword=o\r\n-sUserPassword=u\r\n")}) {
        SCOPED_TRACE(encryption.isEmpty() ? "plain" : "encrypted");
        WriteArgs("/usr/lib/x86_64-linux-gnu/libgs.so.10", {}, encryption);
        // Exit code 6 is expected, and the folder must then hold only the argument file: no output
        // and no scratch copy.
        EXPECT_EQ(RunZirir(job), 6);
        EXPECT_EQ(FilesInDir(), QStringList{QStringLiteral("pdfwrite.txt")});
    }
}

// #14: the output is the owner's only, and nothing unencrypted is left beside it.
TEST_F(ZirirTest, OutputIsPrivateAndEncryptedWithAes256)
{
    // The file asks for -dEncryptionR=3, yet the qpdf check below expects R = 6 with AESv3. The
    // requested revision is therefore not what ends up in the output.
    WriteArgs("/usr/lib/x86_64-linux-gnu/libgs.so.10", {},
              "-dPermissions=65476\r\n-sOwnerPassword=perm\r\n-sUserPassword=open\r\n-dEncryptionR=3\r\n");
    ASSERT_EQ(RunZirir("%!PS\n/Helvetica findfont 20 scalefont setfont 72 700 moveto (x) show showpage\n"), 0);
    EXPECT_EQ(FilesInDir(), (QStringList{QStringLiteral("pdfwrite.txt"), QStringLiteral("temp")}));
    // Qt reports the User bits for the file's owner when the test owns the file, so they are
    // masked out. What remains must be exactly owner read and write: no group, other or execute
    // bits.
    EXPECT_EQ(QFileInfo(output).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
    const QString shown = testing_support::RunTool(
        QStringLiteral("qpdf"), {QStringLiteral("--password=open"), QStringLiteral("--show-encryption-key"),
                                 QStringLiteral("--show-encryption"), output});
    for (const char* line : {"R = 6", "stream encryption method: AESv3", "string encryption method: AESv3",
                             "print high resolution: allowed", "extract for any purpose: not allowed",
                             "modify other: not allowed", "modify annotations: not allowed"})
        EXPECT_TRUE(shown.contains(QLatin1String(line))) << line << "\n" << shown.toStdString();
    // A 256-bit key: 64 hexadecimal digits.
    EXPECT_TRUE(shown.contains(QRegularExpression(QStringLiteral("Encryption key = [0-9a-f]{64}\n"))))
        << shown.toStdString();
}

// Regression: with Ghostscript's default PDF interpreter the text of a job laid out by Qt came
// out unreadable for anything but ASCII.
TEST_F(ZirirTest, NonLatinTextStaysReadable)
{
    const QString text = QStringLiteral(
        "Quarterly \u041f\u0440\u0438\u0432\u0435\u0442 \u03a3\u03bf\u03c6\u03af\u03b1");
    const QString job = dir.path() + QStringLiteral("/job.pdf");
    {
        // The writer and painter sit in their own block so that they are destroyed and the PDF is
        // finished before it is read back.
        QPdfWriter writer(job);
        QPainter painter(&writer);
        painter.drawText(QPointF(300, 600), text);
    }
    QFile jobFile(job);
    ASSERT_TRUE(jobFile.open(QIODevice::ReadOnly));
    WriteArgs("/usr/lib/x86_64-linux-gnu/libgs.so.10");
    // The job here is a whole PDF made by Qt, sent on standard input like the PostScript jobs.
    ASSERT_EQ(RunZirir(jobFile.readAll()), 0);
    // pdftotext writes to standard output when given "-", and the text must come back with its
    // Cyrillic and Greek letters intact.
    EXPECT_TRUE(testing_support::RunTool(QStringLiteral("pdftotext"), {output, QStringLiteral("-")}).contains(text));
}

// The companion started before its job arrives: the job's first bytes decide what happens, and
// the argument file is read as the job comes.
class ZirirWaitingTest : public ZirirTest {
protected:
    // True when `number`, the first field of /proc/<pid>/syscall, is poll or ppoll.
    static bool IsPollCall(const QByteArray& number)
    {
        // /proc/<pid>/syscall starts with a word such as "running" while the process is not
        // blocked. toLong then fails and the call counts as no poll.
        bool ok = false;
        const long call = number.toLong(&ok);
        if (!ok)
            return false;
#ifdef SYS_poll
        // Some architectures define no plain poll call, only ppoll, hence the guard.
        if (call == SYS_poll)
            return true;
#endif
        return call == SYS_ppoll;
    }

    static constexpr const char* kLibrary = "/usr/lib/x86_64-linux-gnu/libgs.so.10";

    // Starts zirir and returns once it waits for its job (blocked in poll on its input).
    // Ghostscript's scratch files go to the test's folder, where a file left over shows.
    void StartWaiting()
    {
        // TMPDIR points into the scratch folder, so Ghostscript's temporary files land where
        // FilesInDir sees them.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), dir.path());
        zirir.setProcessEnvironment(environment);
        zirir.start(testing_support::ProgramBinFolder() + QStringLiteral("/zirir"), {args});
        ASSERT_TRUE(zirir.waitForStarted());
        const QString syscall = QStringLiteral("/proc/%1/syscall").arg(zirir.processId());
        QElapsedTimer waited;
        waited.start();
        // Polls every 5 ms for up to 60 s until the kernel shows zirir blocked in poll or ppoll.
        // Only then is it known to be waiting on standard input, before any job byte.
        while (waited.elapsed() < 60000) {
            QFile file(syscall);
            const QByteArray number = file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0)
                                                                     : QByteArray();
            if (IsPollCall(number))
                return;
            QThread::msleep(5);
        }
        FAIL() << "zirir never came to wait for its job";
    }
    // Same as RunZirir, but for the process StartWaiting left waiting.
    int Finish(const QByteArray& job)
    {
        zirir.write(job);
        zirir.closeWriteChannel();
        EXPECT_TRUE(zirir.waitForFinished(60000));
        return zirir.exitCode();
    }
    static QByteArray Job()
    {
        return "%!PS\n/Helvetica findfont 20 scalefont setfont 72 700 moveto (waited) show showpage\n";
    }
    // Gives qpdf's encryption report for the file opened with the given password, so tests can
    // look for the recorded user password or permission word.
    static QString Encryption(const QString& pdf, const QString& password)
    {
        return testing_support::RunTool(QStringLiteral("qpdf"), {QStringLiteral("--show-encryption"),
                                                                 QStringLiteral("--password=") + password, pdf});
    }
    // This process is separate from the one in RunZirir, and each case of a looped test restarts
    // it after the previous run finished.
    QProcess zirir;
};

TEST_F(ZirirWaitingTest, JobAfterTheStartUsesTheArgumentFileOfThatMoment)
{
    WriteArgs(kLibrary);
    StartWaiting();
    // The run changes its settings while the companion waits: another output, encrypted.
    const QString other = dir.path() + QStringLiteral("/other");
    // The argument file is rewritten after zirir is already waiting. The job must therefore follow
    // these contents, not the ones present at start.
    WriteArgs(kLibrary, other,
              "-sOwnerPassword=own\r\n-sUserPassword=usr\r\n-dEncryptionR=3\r\n-dPermissions=-3904\r\n");
    ASSERT_EQ(Finish(Job()), 0);
    // Only "other" may appear; no "temp" from the first contents of the file.
    EXPECT_EQ(FilesInDir(), (QStringList{QStringLiteral("other"), QStringLiteral("pdfwrite.txt")}));
    EXPECT_TRUE(Encryption(other, QStringLiteral("usr")).contains(QStringLiteral("User password = usr")));
}

TEST_F(ZirirWaitingTest, UnchangedArgumentFileGivesTheSameOutputAsAPlainRun)
{
    WriteArgs(kLibrary, {},
              "-sOwnerPassword=own\r\n-sUserPassword=usr\r\n-dEncryptionR=3\r\n-sPAPERSIZE=a4\r\n-dFIXEDMEDIA\r\n");
    StartWaiting();
    ASSERT_EQ(Finish(Job()), 0);
    EXPECT_EQ(FilesInDir(), (QStringList{QStringLiteral("pdfwrite.txt"), QStringLiteral("temp")}));
    // No -dPermissions is given, so the expected word is the default -4, the same value the parser
    // test expects as 0xFFFFFFFC.
    EXPECT_TRUE(Encryption(output, QStringLiteral("usr")).contains(QStringLiteral("P = -4")));
    EXPECT_TRUE(testing_support::RunTool(QStringLiteral("pdftotext"),
                                         {QStringLiteral("-upw"), QStringLiteral("usr"), output, QStringLiteral("-")})
                    .contains(QStringLiteral("waited")));
    // a4 with FIXEDMEDIA must give 595 x 842 points, read through pdfinfo with the user password.
    EXPECT_TRUE(testing_support::PdfInfoField(output, QStringLiteral("Page size"),
                                              {QStringLiteral("-upw"), QStringLiteral("usr")})
                    .startsWith(QStringLiteral("595 x 842")));
}

TEST_F(ZirirWaitingTest, NothingIsLeftWhenNoJobComes)
{
    struct Case {
        const char* name;
        bool removeArguments;
        bool terminate;
        int exitCode;
    };
    // Each case ends the waiting companion differently and expects its own exit code. An input
    // closed with no byte gives 5, a job whose argument file has vanished gives 2, and SIGTERM
    // gives 128 + 15 = 143.
    const Case cases[] = {
        {.name = "input closed without a byte", .removeArguments = false, .terminate = false, .exitCode = 5},
        {.name = "argument file gone before the job", .removeArguments = true, .terminate = false, .exitCode = 2},
        {.name = "terminated while waiting", .removeArguments = false, .terminate = true, .exitCode = 128 + SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The argument file is written again each round, because the previous case may have
        // removed it.
        WriteArgs(kLibrary);
        StartWaiting();
        if (c.removeArguments)
            QFile::remove(args);
        if (c.terminate) {
            zirir.terminate();
            ASSERT_TRUE(zirir.waitForFinished(30000));
            EXPECT_EQ(zirir.exitCode(), c.exitCode);
        } else {
            // The vanished-file case sends a real job, so the argument file is looked for only
            // when the job arrives.
            EXPECT_EQ(Finish(c.removeArguments ? Job() : QByteArray()), c.exitCode);
        }
        // Apart from the argument file, nothing may remain: no output and no Ghostscript scratch
        // file.
        QStringList left = FilesInDir();
        left.removeAll(QStringLiteral("pdfwrite.txt"));
        EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
    }
}

// The companion as the port monitor runs it: the first job of the port plain, the next ones
// streamed to one companion that keeps its Ghostscript. The port's command starts zirir through
// a shell that notes each start in "started" and keeps zirir's standard error in "errors", where
// PAGEVANE_COMPANION_VERBOSE has it say when it starts Ghostscript.
class ZirirThroughPortTest : public ::testing::Test {
protected:
    static constexpr const char* kLibrary = "/usr/lib/x86_64-linux-gnu/libgs.so.10";

    void SetUp() override
    {
        // With this variable set, zirir writes "zirir: Ghostscript started" to standard error, and
        // GhostscriptStarts counts those lines.
        qputenv("PAGEVANE_COMPANION_VERBOSE", "1");
        // Every test starts with a 30-unit delay. The hung case lowers it to 2 and expects "within
        // 2 s", so the delay is in seconds.
        SetPort(30);
    }
    void TearDown() override
    {
        // TearDown runs before the members are destroyed, so the kept commands are ended while the
        // folders they write to still exist.
        platform::monitor::KeptCommands::EndAll();
        qunsetenv("PAGEVANE_COMPANION_VERBOSE");
    }
    void SetPort(quint32 delay)
    {
        const QString key = platform::monitor::RedirectPort::SettingsKey(QStringLiteral("Z:"));
        platform::Registry::CreateKey(platform::RegHive::LocalMachine, key);
        // $$ is the shell's PID. exec then replaces the shell with zirir under that PID, so one
        // line in "started" means one companion process. Its standard error is appended to
        // "errors".
        const QString command = QStringLiteral("/bin/sh -c \"echo $$ >> '%1/started'; exec '%2' 2>> '%1/errors'\"")
                                    .arg(m_dir.path(), testing_support::ProgramBinFolder() + QStringLiteral("/zirir"));
        platform::Registry::SetString(platform::RegHive::LocalMachine, key, QStringLiteral("Command"), command);
        platform::Registry::SetDword(platform::RegHive::LocalMachine, key, QStringLiteral("Delay"), delay);
    }
    // Writes the argument file of job `n` (output "out-<n>") and gives its path.
    QString Arguments(int n, const QByteArray& options = {})
    {
        const QString path = m_dir.path() + QStringLiteral("/args-%1.txt").arg(n);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(kLibrary)
                   + "\r\nPS2PDF\r\n-dNOPAUSE\r\n-dBATCH\r\n-dSAFER\r\n-sDEVICE=pdfwrite\r\n-sOutputFile="
                   + QFile::encodeName(Output(n)) + "\r\n" + options + "-\r\n");
        return path;
    }
    QString Output(int n) const { return m_dir.path() + QStringLiteral("/out-%1").arg(n); }
    static QByteArray Job(int n)
    {
        return "%!PS\n/Helvetica findfont 20 scalefont setfont 72 700 moveto (streamed job " + QByteArray::number(n)
               + ") show showpage\n";
    }
    bool RunJob(const QByteArray& job, const QString& parameters, QString* reason = nullptr)
    {
        // A new port object for each job. Keeping a companion between jobs must therefore come
        // from the port monitor's shared state, not from this object.
        platform::monitor::RedirectPort port(QStringLiteral("Z:"));
        if (!port.StartDoc(parameters))
            return false;
        // If Write fails, EndDoc is not called. The reason is read either way, but a failed
        // StartDoc returns before it is read.
        const bool ok = port.Write(job.constData(), static_cast<size_t>(job.size())) && port.EndDoc();
        if (reason != nullptr)
            *reason = port.ErrorText();
        return ok;
    }
    // An empty `containing` matches every line, so this then counts all non-empty lines. A file
    // that does not exist counts as zero.
    int CountLines(const QString& name, const QByteArray& containing = {}) const
    {
        QFile file(m_dir.path() + QLatin1Char('/') + name);
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        int count = 0;
        for (const QByteArray& line : file.readAll().split('\n'))
            count += !line.isEmpty() && line.contains(containing) ? 1 : 0;
        return count;
    }
    int GhostscriptStarts() const { return CountLines(QStringLiteral("errors"), "zirir: Ghostscript started"); }
    // What the jobs left beside their outputs: job input, partial outputs.
    QStringList LeftOver() const
    {
        // "out-*.*" needs a dot after the job number. The finished outputs "out-<n>" therefore
        // never match, while kept inputs and partial outputs named from them do.
        return QDir(m_dir.path()).entryList({QStringLiteral("out-*.*")}, QDir::Files | QDir::Hidden);
    }
    bool Converted(int n) const
    {
        const QString text =
            testing_support::RunToolResult(QStringLiteral("pdftotext"), {Output(n), QStringLiteral("-")}).out;
        return text.contains(QStringLiteral("streamed job %1").arg(n));
    }

    testing_support::TempSystemRoot m_root;
    QTemporaryDir m_dir;
};

TEST_F(ZirirThroughPortTest, OneGhostscriptConvertsTheStreamedJobs)
{
    constexpr int kJobs = 6;
    // Jobs run one after another through fresh port objects. Each has its own argument file and
    // output.
    for (int n = 1; n <= kJobs; ++n)
        ASSERT_TRUE(RunJob(Job(n), Arguments(n))) << n;
    for (int n = 1; n <= kJobs; ++n) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(Converted(n));
        // The same owner-only check as for a single run, applied to every streamed output.
        EXPECT_EQ(QFileInfo(Output(n)).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                  QFile::ReadOwner | QFile::WriteOwner);
    }
    // The first job started a companion of its own; the others went to one companion kept
    // running, whose Ghostscript started once.
    EXPECT_EQ(CountLines(QStringLiteral("started")), 2);
    // Each companion logs one Ghostscript start: the first job's own companion, and the kept one
    // that converted jobs 2 to 6.
    EXPECT_EQ(GhostscriptStarts(), 2);
    EXPECT_TRUE(LeftOver().isEmpty()) << LeftOver().join(QLatin1Char(' ')).toStdString();
}

TEST_F(ZirirThroughPortTest, OtherOptionsStartAnotherGhostscript)
{
    // Trace: job 1 runs in its own companion and job 2 in the kept one, giving two Ghostscript
    // starts. Job 3's letter options start a third, and job 4 reuses it. That makes 2 companions
    // and 3 starts.
    ASSERT_TRUE(RunJob(Job(1), Arguments(1)));
    ASSERT_TRUE(RunJob(Job(2), Arguments(2)));
    ASSERT_TRUE(RunJob(Job(3), Arguments(3, "-sPAPERSIZE=letter\r\n-dFIXEDMEDIA\r\n")));
    ASSERT_TRUE(RunJob(Job(4), Arguments(4, "-sPAPERSIZE=letter\r\n-dFIXEDMEDIA\r\n")));
    EXPECT_TRUE(
        testing_support::PdfInfoField(Output(4), QStringLiteral("Page size")).endsWith(QStringLiteral("(letter)")));
    // Job 2 ran with no paper options and must still be A4, so the letter options of later jobs
    // did not leak back into it.
    EXPECT_TRUE(testing_support::PdfInfoField(Output(2), QStringLiteral("Page size")).endsWith(QStringLiteral("(A4)")));
    EXPECT_EQ(CountLines(QStringLiteral("started")), 2);
    EXPECT_EQ(GhostscriptStarts(), 3);
}

// A job Ghostscript cannot convert, or one that does not end within the port's delay, fails
// alone, with its reason; it leaves no part of an output, and the next job converts.
TEST_F(ZirirThroughPortTest, FailedOrHungJobFailsAloneAndLeavesNothing)
{
    struct Case {
        const char* name;
        QByteArray job;
        quint32 delay;
        const char* reason;
    };
    const Case cases[] = {
        {.name = "failed",
         .job = "%!PS\n72 700 moveto (x) show showpage\nundefinedthing\n",
         .delay = 30,
         .reason = "zirir: Ghostscript failed"},
        {.name = "hung", .job = "%!PS\n{ } loop\n", .delay = 2, .reason = "did not finish the job within 2 s"},
    };
    // n counts jobs across both cases. The first case uses 1 and 2 streamed, 3 failing and 4
    // recovering; the hung case uses 5 to 8.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The delay goes back to 30 before the two warm-up jobs, so the failing job meets an
        // already streaming companion.
        SetPort(30);
        n += 2;
        ASSERT_TRUE(RunJob(Job(n - 1), Arguments(n - 1)));
        ASSERT_TRUE(RunJob(Job(n), Arguments(n)));  // streamed
        // The delay is lowered only for the bad job. With 2, the endless loop must be cut off
        // within 2 s.
        SetPort(c.delay);
        QString reason;
        ++n;
        EXPECT_FALSE(RunJob(c.job, Arguments(n), &reason));
        EXPECT_TRUE(reason.contains(QLatin1String(c.reason))) << reason.toStdString();
        // A failed job leaves neither its output nor any kept input or partial file.
        EXPECT_FALSE(QFileInfo::exists(Output(n)));
        EXPECT_TRUE(LeftOver().isEmpty()) << LeftOver().join(QLatin1Char(' ')).toStdString();
        SetPort(30);
        ++n;
        // After the failure, the next job must still convert.
        ASSERT_TRUE(RunJob(Job(n), Arguments(n)));
        EXPECT_TRUE(Converted(n));
    }
}

// #24: an abort (the Stop button's purge) while a streamed job converts ends its companion at
// once, and nothing of the job is left: neither its input nor a partial output.
TEST_F(ZirirThroughPortTest, AbortMidJobLeavesNoPartOfIt)
{
    ASSERT_TRUE(RunJob(Job(1), Arguments(1)));
    ASSERT_TRUE(RunJob(Job(2), Arguments(2)));
    // The port stays in this scope so the stopper thread can reach it by reference. join() runs
    // before the scope ends.
    platform::monitor::RedirectPort port(QStringLiteral("Z:"));
    ASSERT_TRUE(port.StartDoc(Arguments(3)));
    const QByteArray endless = "%!PS\n{ } loop\n";
    ASSERT_TRUE(port.Write(endless.constData(), static_cast<size_t>(endless.size())));
    // EndDoc blocks on the main thread while this thread waits for the job's kept input to appear,
    // for up to 30 s. It then calls Abort on the same port.
    std::thread stopper([&] {
        // Once the job is being converted (its input has been kept, Ghostscript runs it).
        QElapsedTimer waited;
        waited.start();
        while (LeftOver().isEmpty() && waited.elapsed() < 30000)
            QThread::msleep(5);
        port.Abort();
    });
    // The endless loop never ends by itself, so EndDoc can only return through the abort, and it
    // must report failure.
    EXPECT_FALSE(port.EndDoc());
    stopper.join();
    EXPECT_FALSE(QFileInfo::exists(Output(3)));
    // After the abort, neither the job's input nor a partial output may remain.
    EXPECT_TRUE(LeftOver().isEmpty()) << LeftOver().join(QLatin1Char(' ')).toStdString();
}

}  // namespace
