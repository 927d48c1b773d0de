// Whole jobs through the spooler, the port monitor, the companion and the real Ghostscript.
#include "PrinterFixture.h"

#include "pdfprinter/EngineNames.h"
#include "pdfprinter/ItemJobs.h"
#include "pdfprinter/PrintJob.h"
#include "pdfprinter/PrinterInstall.h"
#include "platform/spooler/Spooler.h"
#include "platform/system/SystemPaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QBuffer>
#include <QThread>

#include <thread>

using platform::Spooler;

namespace printer_tests {
namespace {

QString OutputPath()
{
    return platform::WorkingFolder() + QStringLiteral("/temp");
}

// qpdf's standard output, and its exit code in `exitCode` (any exit code is the caller's to judge).
QString Qpdf(const QStringList& arguments, int* exitCode = nullptr)
{
    const testing_support::ToolResult run = testing_support::RunToolResult(QStringLiteral("qpdf"), arguments);
    if (exitCode != nullptr)
        *exitCode = run.exitCode;
    return run.out;
}

QByteArray LetterPdfJob()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        QPainter painter(&writer);
        painter.drawText(QPointF(100, 100), QStringLiteral("Letter page"));
    }
    return buffer.data();
}

class PrintJobTest : public PrinterTest {
protected:
    int PrintOneItem(SubmittingHandoff* handoff)
    {
        RecordingStatusWindow window;
        EXPECT_EQ(InitParams(&window, &job), 1) << messages->Texts().join(QLatin1Char('|')).toStdString();
        return PrintPdfAuto(0, handoff, state.get(), job);
    }
};

TEST_F(PrintJobTest, EncryptedJobWithBothPasswordsAndPrintOnly)
{
    SetSettings(true, QStringLiteral("perm1"), QStringLiteral("open1"), 0, true, false, false, false);
    SubmittingHandoff handoff;
    ASSERT_EQ(PrintOneItem(&handoff), 1);
    EXPECT_EQ(handoff.defaultPrinterSeen, QStringLiteral("Dorvak PS Printer"));
    EXPECT_EQ(handoff.printedItems, QStringList{QStringLiteral("00000000ABCDEF")});
    const QByteArray pdf = ReadFile(OutputPath());
    ASSERT_TRUE(EndsWithEofMarker(pdf));

    const QString shown = Qpdf({QStringLiteral("--show-encryption"), QStringLiteral("--password=perm1"), OutputPath()});
    // NOTE: AES-256, revision 6 (#14). P is the permission word 65476 with the upper 16 bits
    // set, as revision 6 wants them, shown signed.
    EXPECT_TRUE(shown.contains(QStringLiteral("R = 6"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("file encryption method: AESv3"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("P = -60"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("print low resolution: allowed"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("extract for any purpose: not allowed")));
    EXPECT_TRUE(shown.contains(QStringLiteral("modify annotations: not allowed")));
    EXPECT_TRUE(shown.contains(QStringLiteral("modify other: not allowed")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Supplied password is owner password"))) << shown.toStdString();
    // Revision 6 keeps the open password from whoever has the permission password.
    EXPECT_FALSE(shown.contains(QStringLiteral("User password = open1"))) << shown.toStdString();
    int opened = 0;
    Qpdf({QStringLiteral("--check"), QStringLiteral("--password=open1"), OutputPath()}, &opened);
    EXPECT_EQ(opened, 0);
    int refused = 0;
    Qpdf({QStringLiteral("--check"), OutputPath()}, &refused);
    EXPECT_NE(refused, 0);
    EXPECT_EQ(QFileInfo(GetArgFilePath()).permissions()
                  & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
}

TEST_F(PrintJobTest, UnencryptedJobOpensWithoutPasswordOnTheChosenPage)
{
    SetSettings(false, {}, {}, 0);
    SubmittingHandoff handoff(LetterPdfJob());
    ASSERT_EQ(PrintOneItem(&handoff), 1);
    ASSERT_TRUE(EndsWithEofMarker(ReadFile(OutputPath())));
    const QString shown = Qpdf({QStringLiteral("--show-encryption"), OutputPath()});
    EXPECT_TRUE(shown.contains(QStringLiteral("File is not encrypted"))) << shown.toStdString();
    const QString info = testing_support::RunTool(QStringLiteral("pdfinfo"), {OutputPath()});
    EXPECT_TRUE(info.contains(QStringLiteral("595 x 842 pts (A4)"))) << info.toStdString();
    const QString text = testing_support::RunTool(QStringLiteral("pdftotext"), {OutputPath(), QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Letter page")));

    SetSettings(false, {}, {}, 1);
    SubmittingHandoff letter;
    ASSERT_EQ(PrintOneItem(&letter), 1);
    EXPECT_TRUE(testing_support::RunTool(QStringLiteral("pdfinfo"), {OutputPath()})
                    .contains(QStringLiteral("612 x 792 pts (letter)")));
}

TEST_F(PrintJobTest, Latin1PasswordOpensTheDocument)
{
    SetSettings(true, {}, QStringLiteral("caf\u00e9"));
    SubmittingHandoff handoff;
    ASSERT_EQ(PrintOneItem(&handoff), 1);
    int opened = 0;
    Qpdf({QStringLiteral("--check"), QStringLiteral("--password=caf\u00e9"), OutputPath()}, &opened);
    EXPECT_EQ(opened, 0);
    int refused = 0;
    Qpdf({QStringLiteral("--check"), QStringLiteral("--password=caf"), OutputPath()}, &refused);
    EXPECT_NE(refused, 0);
}

// #14: an open password is any text the user types, up to the format's 127 bytes. Each PDF is
// AES-256 (revision 6) with the rights the boxes chose, opens with exactly its password in qpdf
// and poppler, and with one character more or less it does not.
TEST_F(PrintJobTest, EncryptedJobsOpenWithExactlyTheirPassword)
{
    struct Rights {
        bool print = true, copy = true, modify = true, annotate = true;
    };
    struct Case {
        const char* name;
        QString password;
        Rights rights{};
    };
    // 40 Chinese characters of 3 bytes and 7 ASCII letters: 127 bytes.
    const QString longest = QString(40, QChar(0x5bc6)) + QStringLiteral("abcdefg");
    ASSERT_EQ(longest.toUtf8().size(), 127);
    const Case cases[] = {
        {.name = "quotes", .password = QStringLiteral("say \"hi\" it's")},
        {.name = "backslash", .password = QStringLiteral("back\\slash\\"), .rights = {.copy = false}},
        {.name = "parentheses", .password = QStringLiteral("(paren)(s"), .rights = {.modify = false}},
        {.name = "percent", .password = QStringLiteral("100% %d %s"), .rights = {.annotate = false}},
        {.name = "blanks at either end", .password = QStringLiteral("  blank  "), .rights = {.print = false}},
        {.name = "e acute",
         .password = QStringLiteral("caf\u00e9"),
         .rights = {.print = false, .copy = false, .modify = false, .annotate = false}},
        {.name = "German",
         .password = QStringLiteral("Gr\u00fc\u00dfe"),
         .rights = {.copy = false, .modify = false, .annotate = false}},
        {.name = "euro", .password = QStringLiteral("\u20ac")},
        {.name = "Chinese", .password = QStringLiteral("\u5bc6\u7801"), .rights = {.modify = false}},
        {.name = "exactly 127 bytes", .password = longest, .rights = {.copy = false}},
    };
    // Whether the PDF opens with `password` in qpdf and in a second reader that shows its text:
    // poppler's pdftotext, or Ghostscript for passwords over 32 bytes (NOTE: poppler's tools
    // keep only 32 bytes of a password given on their command line).
    const auto opens = [](const QString& pdf, const QString& password) {
        int qpdf = -1;
        Qpdf({QStringLiteral("--check"), QStringLiteral("--password=") + password, pdf}, &qpdf);
        QString text;
        if (password.toUtf8().size() <= 32) {
            text = testing_support::RunToolResult(QStringLiteral("pdftotext"),
                                                  {QStringLiteral("-upw"), password, pdf, QStringLiteral("-")})
                       .out;
        } else {
            text = testing_support::RunToolResult(
                       QStringLiteral("gs"),
                       {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                        QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=txtwrite"),
                        QStringLiteral("-sPDFPassword=") + password, QStringLiteral("-sOutputFile=-"), pdf})
                       .out;
        }
        const bool shown = text.contains(QStringLiteral("Pagevane page 1"));
        EXPECT_EQ(qpdf == 0, shown) << "the readers disagree";
        return qpdf == 0 && shown;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rights& r = c.rights;
        const bool allAllowed = r.print && r.copy && r.modify && r.annotate;
        // As the security page asks: a permission password only when a right is taken away.
        SetSettings(true, allAllowed ? QString() : QStringLiteral("perm-\u00c5sa"), c.password, 0, r.print, r.copy,
                    r.modify, r.annotate);
        SubmittingHandoff handoff;
        ASSERT_EQ(PrintOneItem(&handoff), 1) << messages->Texts().join(QLatin1Char('|')).toStdString();
        const QString pdf = root->Path() + QStringLiteral("/%1.pdf").arg(QLatin1String(c.name));
        QFile::remove(pdf);
        ASSERT_TRUE(QFile::copy(OutputPath(), pdf));

        EXPECT_TRUE(opens(pdf, c.password));
        EXPECT_FALSE(opens(pdf, QStringLiteral("x") + c.password));
        EXPECT_FALSE(opens(pdf, c.password.chopped(1)));
        // NOTE: the format keys on the first 127 bytes only, so a character added after the
        // 127th is not seen; the longest password is tried with one put in front (above).
        if (c.password.toUtf8().size() < 127) {
            EXPECT_FALSE(opens(pdf, c.password + QStringLiteral("x")));
        }

        const QString shown = Qpdf(
            {QStringLiteral("--show-encryption"), QStringLiteral("--password=") + c.password, pdf});
        const auto right = [](bool allowed) { return QLatin1String(allowed ? "allowed" : "not allowed"); };
        const QStringList expected = {
            QStringLiteral("R = 6"),
            QStringLiteral("stream encryption method: AESv3"),
            QStringLiteral("string encryption method: AESv3"),
            QStringLiteral("print low resolution: ") + right(r.print),
            QStringLiteral("print high resolution: ") + right(r.print),
            QStringLiteral("extract for any purpose: ") + right(r.copy),
            QStringLiteral("modify other: ") + right(r.modify),
            QStringLiteral("modify annotations: ") + right(r.annotate),
        };
        for (const QString& line : expected)
            EXPECT_TRUE(shown.contains(line + QLatin1Char('\n'))) << line.toStdString() << "\n" << shown.toStdString();
    }
    EXPECT_TRUE(messages->Texts().isEmpty()) << messages->Texts().join(QLatin1Char('|')).toStdString();
}

// #14: with a system root outside ISO 8859-1 every row failed with "Cannot write arguments.".
TEST_F(PrintJobTest, SystemRootOutsideLatin1)
{
    for (const QString& name :
         {QStringLiteral("\u0410\u043b\u0435\u043a\u0441\u0435\u0439"), QStringLiteral("\u6839\u76ee\u5f55")}) {
        SCOPED_TRACE(name.toStdString());
        qputenv("PAGEVANE_SYSTEM_ROOT", QFile::encodeName(root->Path() + QStringLiteral("/home/") + name
                                                          + QStringLiteral("/.local/share/pagevane")));
        PrepareSystemRoot();
        SetSettings(true, {}, QStringLiteral("\u5bc6\u7801"));
        SubmittingHandoff handoff;
        ASSERT_EQ(PrintOneItem(&handoff), 1) << messages->Texts().join(QLatin1Char('|')).toStdString();
        int opened = -1;
        Qpdf({QStringLiteral("--check"), QStringLiteral("--password=\u5bc6\u7801"), OutputPath()}, &opened);
        EXPECT_EQ(opened, 0);
        EXPECT_TRUE(OutputPath().contains(name));
    }
    EXPECT_TRUE(messages->Texts().isEmpty()) << messages->Texts().join(QLatin1Char('|')).toStdString();
}

// #14: the job files hold the passwords in clear; they go when a run ends, at start-up and at
// close, with whatever partial output a killed converter left.
TEST_F(PrintJobTest, RemoveJobFilesLeavesOnlyTheSettings)
{
    SetSettings(true, QStringLiteral("perm"), QStringLiteral("open"));
    SubmittingHandoff handoff;
    ASSERT_EQ(PrintOneItem(&handoff), 1);
    const QDir working(platform::WorkingFolder());
    WriteFile(working.filePath(QStringLiteral("temp.part4242")), "unencrypted");
    WriteFile(working.filePath(QStringLiteral("temp.part4242.aes")), "half written");
    WriteFile(working.filePath(QStringLiteral("template")), "not ours to remove");
    // #24: what jobs of their own leave when a run is killed: argument files, outputs, a job's
    // input and partial outputs.
    for (const char* name :
         {"pdfwrite-17.txt", "temp-17", "temp-18.in4242", "temp-18.part4242", "temp-18.part4242.aes"})
        WriteFile(working.filePath(QString::fromLatin1(name)), "left");
    EXPECT_EQ(working.entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("cfg"), QStringLiteral("pdfwrite-17.txt"), QStringLiteral("pdfwrite.txt"),
                           QStringLiteral("temp"), QStringLiteral("temp-17"), QStringLiteral("temp-18.in4242"),
                           QStringLiteral("temp-18.part4242"), QStringLiteral("temp-18.part4242.aes"),
                           QStringLiteral("temp.part4242"), QStringLiteral("temp.part4242.aes"),
                           QStringLiteral("template")}));
    pdfprinter::RemoveJobFiles();
    EXPECT_EQ(working.entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("cfg"), QStringLiteral("template")}));
}

// #24: a job of its own per item: its argument file, the owner's only, names its own output and
// the run's options; the printer sends the jobs printed next by it; its files go with it.
TEST_F(PrintJobTest, JobsOfTheirOwnHaveTheirOwnFiles)
{
    SetSettings(true, QStringLiteral("perm"), QStringLiteral("open"), 1);
    ASSERT_EQ(InitParams(nullptr, &job), 1);
    const std::unique_ptr<pdfprinter::ItemJobs> jobs = pdfprinter::ItemJobs::OwnJobs(job);
    EXPECT_EQ(jobs->Capacity(), 2 * Spooler::DespoolJobs());
    pdfprinter::JobFiles first;
    pdfprinter::JobFiles second;
    ASSERT_TRUE(jobs->Prepare(&first));
    ASSERT_TRUE(jobs->Prepare(&second));
    EXPECT_NE(first.argumentFile, second.argumentFile);
    EXPECT_NE(first.outputFile, second.outputFile);
    for (const pdfprinter::JobFiles& job : {first, second}) {
        SCOPED_TRACE(job.argumentFile.toStdString());
        EXPECT_EQ(QFileInfo(job.argumentFile).path(), platform::WorkingFolder());
        EXPECT_EQ(testing_support::FileMode(job.argumentFile), 0600);
        const QList<QByteArray> lines = ReadFile(job.argumentFile).split('\n');
        EXPECT_EQ(lines.value(6), "-sOutputFile=" + QFile::encodeName(job.outputFile) + "\r");
        EXPECT_TRUE(lines.contains("-sUserPassword=open\r"));
        EXPECT_TRUE(lines.contains("-sPAPERSIZE=letter\r"));
    }
    // The job printed now goes by the second file.
    SubmittingHandoff handoff;
    ASSERT_EQ(handoff.PrintItem(QStringLiteral("e"), 0, job), 0);  // its output is the second job's, not "temp"
    ASSERT_TRUE(EndsWithEofMarker(ReadFile(second.outputFile)));
    EXPECT_FALSE(QFileInfo::exists(first.outputFile));
    jobs->Remove(first);
    jobs->Remove(second);
    EXPECT_TRUE(QDir(platform::WorkingFolder())
                    .entryList({QStringLiteral("pdfwrite-*"), QStringLiteral("temp-*")}, QDir::Files)
                    .isEmpty());
}

// Two jobs set up in one process, each for a row of its own: each writes its values, the one
// set up last as much as the one before it, in the row's argument file and in the argument files
// of its jobs of their own.
TEST_F(PrintJobTest, TwoJobsWriteTheirOwnArgumentFiles)
{
    pdfprinter::PrintJob encrypted;
    encrypted.showMessage = messages->Handler();
    SetSettings(true, QStringLiteral("perm"), QStringLiteral("open"), 1);
    ASSERT_EQ(InitParams(nullptr, &encrypted), 1);
    pdfprinter::PrintJob plain;
    plain.showMessage = messages->Handler();
    SetSettings(false);
    ASSERT_EQ(InitParams(nullptr, &plain), 1);
    const std::unique_ptr<pdfprinter::ItemJobs> encryptedJobs = pdfprinter::ItemJobs::OwnJobs(encrypted);
    const std::unique_ptr<pdfprinter::ItemJobs> plainJobs = pdfprinter::ItemJobs::OwnJobs(plain);

    struct Case {
        const char* name;
        const pdfprinter::PrintJob& job;
        pdfprinter::ItemJobs& ownJobs;
        bool encrypted;
        QByteArray paper;
    };
    const Case cases[] = {
        {"encrypted, Letter", encrypted, *encryptedJobs, true, "-sPAPERSIZE=letter\r"},
        {"plain, A4", plain, *plainJobs, false, "-sPAPERSIZE=a4\r"},
        {"encrypted again", encrypted, *encryptedJobs, true, "-sPAPERSIZE=letter\r"},
    };
    const auto expectValues = [](const Case& c, const QString& argumentFile) {
        SCOPED_TRACE(argumentFile.toStdString());
        const QList<QByteArray> lines = ReadFile(argumentFile).split('\n');
        EXPECT_EQ(lines.contains("-sUserPassword=open\r"), c.encrypted);
        EXPECT_EQ(lines.contains("-dPermissions=65532\r"), c.encrypted);
        EXPECT_TRUE(lines.contains(c.paper));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(WriteArgs(c.job), 1);
        expectValues(c, GetArgFilePath());
        pdfprinter::JobFiles own;
        ASSERT_TRUE(c.ownJobs.Prepare(&own));
        expectValues(c, own.argumentFile);
        c.ownJobs.Remove(own);
    }
    EXPECT_TRUE(messages->Texts().isEmpty()) << messages->Texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(PrintJobTest, GhostscriptFailureLeavesNoOutput)
{
    SubmittingHandoff handoff(
        "%!PS\n/Helvetica findfont 24 scalefont setfont 72 700 moveto (one) show showpage\nnosuchoperator\n");
    EXPECT_EQ(PrintOneItem(&handoff), 0);
    EXPECT_FALSE(QFileInfo::exists(OutputPath()));
    EXPECT_TRUE(QDir(platform::WorkingFolder()).entryList({QStringLiteral("temp*")}, QDir::Files).isEmpty());
}

TEST_F(PrintJobTest, PurgeEndsALongJobAndLeavesNoOutput)
{
    ASSERT_EQ(InitParams(nullptr, &job), 1);
    ASSERT_EQ(WriteArgs(job), 1);
    // Endless drawing: Ghostscript would never finish this job on its own.
    const QByteArray endless = "%!PS\n{ 0 0 moveto 100 100 lineto stroke } loop\n";
    bool printed = true;
    std::thread worker(
        [&] { printed = Spooler::SubmitJob(QStringLiteral("Dorvak PS Printer"), QStringLiteral("long"), endless); });
    // Ghostscript is at work once its partial output exists.
    QElapsedTimer started;
    started.start();
    const QDir working(platform::WorkingFolder());
    while (working.entryList({QStringLiteral("temp.part*")}, QDir::Files).isEmpty() && started.elapsed() < 30000)
        QThread::msleep(20);
    ASSERT_FALSE(working.entryList({QStringLiteral("temp.part*")}, QDir::Files).isEmpty());

    // Without the purge the job never ends and neither does the test.
    PurgePrinterQueue(messages->Handler());
    worker.join();
    Spooler::WaitForQueuedJobs();
    // NOTE: the printer is queued: the print call took the job; the purge deleted it.
    EXPECT_TRUE(printed);
    platform::PrinterHandle printer = 0;
    ASSERT_TRUE(Spooler::OpenPrinter(QStringLiteral("Dorvak PS Printer"), &printer, platform::PRINTER_ACCESS_USE));
    std::vector<platform::JobInfo2> jobs;
    ASSERT_TRUE(Spooler::EnumJobs(printer, &jobs));
    Spooler::ClosePrinter(printer);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].Status, quint32{platform::JOB_STATUS_DELETED});
    EXPECT_TRUE(working.entryList({QStringLiteral("temp*")}, QDir::Files).isEmpty());
    EXPECT_TRUE(messages->Texts().isEmpty());
}

}  // namespace
}  // namespace printer_tests
