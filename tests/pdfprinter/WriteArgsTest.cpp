// The Ghostscript argument file, line by line and byte by byte, and the job set-up around it.
#include "PrinterFixture.h"

#include "pdfprinter/ConversionSettings.h"
#include "pdfprinter/EngineNames.h"
#include "pdfprinter/EngineTexts.h"
#include "pdfprinter/PrintJob.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/Spooler.h"
#include "platform/system/SystemPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <thread>

using platform::Spooler;

namespace printer_tests {
namespace {

// The user's registry key where the default printer is stored in its Device value.
const QString kDefaultKey = QStringLiteral("Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows");

// The user's default printer as the spooler keeps it, set without asking the spooler.
void SetDefaultDevice(const QString& name)
{
    // The key is created first so the value can be set on a root where it doesn't exist yet.
    platform::Registry::CreateKey(platform::RegHive::CurrentUser, kDefaultKey);
    platform::Registry::SetString(platform::RegHive::CurrentUser, kDefaultKey, QStringLiteral("Device"), name);
}

// The section named after the printer supplies the Ghostscript library path and the include-path
// argument that head() expects.
const QByteArray kCfg = "[Dorvak_PS_Printer]\r\nGsPath=/gs/libgs.so.10\r\nGsLib=-I\"/gs/lib\";\r\n";

// Each line ends with CRLF, as the argument file is written.
QByteArray Lines(std::initializer_list<const char*> lines)
{
    QByteArray bytes;
    for (const char* line : lines)
        bytes += QByteArray(line) + "\r\n";
    return bytes;
}

// Defaults match SetSettings' defaults, so a case names only what it changes.
struct ArgsCase {
    const char* name;
    bool encrypt = false;
    QString owner{};
    QString user{};
    int paper = 0;
    bool print = true, copy = true, modify = true, annotate = true;
    QByteArray cfg = kCfg;
    QByteArray expected{};
};

class WriteArgsTest : public PrinterTest {
protected:
    // Writes the case's settings file and record, then fills the job's fields so WriteArgs can run
    // without installing a printer.
    void Prepare(const ArgsCase& c)
    {
        WriteFile(GetConfigFilePath(), c.cfg);
        SetSettings(c.encrypt, c.owner, c.user, c.paper, c.print, c.copy, c.modify, c.annotate);
        const ConversionSettings& s = *g_ConversionSettings;
        // The job values as InitParams sets them, without installing the printer.
        job.g_strGsOutputFile = platform::WorkingFolder() + QStringLiteral("/temp");
        // 1 selects Letter; every other value, 0 included, gives A4.
        job.g_strPaperSize = s.nPaperSize == 1 ? QStringLiteral("Letter") : QStringLiteral("A4");
        job.g_bEncrypt = s.bEncrypt;
        job.g_strPermissions = QString::number(
            pdfprinter::PermissionWord(s.bAllowPrint, s.bAllowModify, s.bAllowCopy, s.bAllowAnnotate));
        job.g_strOwnerPassword = s.pszOwnerPassword;
        job.g_strUserPassword = s.pszUserPassword;
    }
};

TEST_F(WriteArgsTest, LinesOfEveryCase)
{
    const QByteArray out = "-sOutputFile=" + QFile::encodeName(platform::WorkingFolder()) + "/temp";
    // The library argument and the Ghostscript path come from kCfg by default; the output line
    // sits between the fixed device options and the library argument.
    const auto head = [&](const char* lib = "-I\"/gs/lib\";", const char* gs = "/gs/libgs.so.10") {
        return Lines({gs, "PS2PDF", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite"}) + out + "\r\n"
               + Lines({lib, "-r600", "-dAutoRotatePages=/PageByPage"});
    };
    const QByteArray tailA4 = Lines({"-dCompatibilityLevel=1.4", "-dPDFSETTINGS=/prepress", "-sPAPERSIZE=a4",
                                     "-dFIXEDMEDIA", "-dPDFFitPage", "-dPSFitPage", "-"});
    const QByteArray tailLetter = Lines({"-dCompatibilityLevel=1.4", "-dPDFSETTINGS=/prepress", "-sPAPERSIZE=letter",
                                         "-dFIXEDMEDIA", "-dPDFFitPage", "-dPSFitPage", "-"});
    const ArgsCase cases[] = {
        {.name = "unencrypted", .expected = head() + tailA4},
        {.name = "unencrypted letter", .paper = 1, .expected = head() + tailLetter},
        {.name = "encrypted, both passwords",
         .encrypt = true,
         .owner = QStringLiteral("perm1"),
         .user = QStringLiteral("open1"),
         .expected =
             head() + Lines({"-dPermissions=65532", "-sOwnerPassword=perm1", "-sUserPassword=open1", "-dEncryptionR=3"})
             + tailA4},
        {.name = "encrypted, open password only",
         .encrypt = true,
         .user = QStringLiteral("open1"),
         .expected = head() + Lines({"-sOwnerPassword=open1", "-sUserPassword=open1", "-dEncryptionR=3"}) + tailA4},
        {.name = "encrypted, no password",
         .encrypt = true,
         .expected = head() + Lines({"-sOwnerPassword=", "-dEncryptionR=3"}) + tailA4},
        {.name = "print, copy and annotate allowed",
         .encrypt = true,
         .owner = QStringLiteral("p"),
         .modify = false,
         .expected = head() + Lines({"-dPermissions=65524", "-sOwnerPassword=p", "-dEncryptionR=3"}) + tailA4},
        {.name = "print only",
         .encrypt = true,
         .owner = QStringLiteral("p"),
         .copy = false,
         .modify = false,
         .annotate = false,
         .expected = head() + Lines({"-dPermissions=65476", "-sOwnerPassword=p", "-dEncryptionR=3"}) + tailA4},
        {.name = "settings file without the section",
         .cfg = "[Other]\r\nGsPath=/x\r\n",
         .expected = head("", "") + tailA4},
        // NOTE: the file is UTF-8 (#14): "é" is written as its two bytes, "€" and "密码" as theirs.
        {.name = "latin-1 password",
         .encrypt = true,
         .user = QStringLiteral("caf\u00e9"),
         .expected = head() + Lines({"-sOwnerPassword=caf\xc3\xa9", "-sUserPassword=caf\xc3\xa9", "-dEncryptionR=3"})
                     + tailA4},
        {.name = "euro and Chinese passwords",
         .encrypt = true,
         .owner = QStringLiteral("\u5bc6\u7801"),
         .user = QStringLiteral("\u20ac"),
         .copy = false,
         .expected = head()
                     + Lines({"-dPermissions=65516", "-sOwnerPassword=\xe5\xaf\x86\xe7\xa0\x81",
                              "-sUserPassword=\xe2\x82\xac", "-dEncryptionR=3"})
                     + tailA4},
    };
    for (const ArgsCase& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare(c);
        ASSERT_EQ(WriteArgs(job), 1);
        EXPECT_EQ(ReadFile(GetArgFilePath()), c.expected);
        // The argument file can hold passwords, and it must be readable and writable by its owner
        // only.
        EXPECT_EQ(QFileInfo(GetArgFilePath()).permissions(),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    }
    EXPECT_TRUE(messages->Texts().isEmpty());
}

TEST_F(WriteArgsTest, UnsafePasswordsAreRefusedAndNeverWritten)
{
    const ArgsCase cases[] = {
        {.name = "CR LF in the open password", .encrypt = true, .user = QStringLiteral("pw\r\n-sOutputFile=/tmp/x")},
        {.name = "LF in the permission password", .encrypt = true, .owner = QStringLiteral("a\nb")},
        {.name = "NUL in a password",
         .encrypt = true,
         .owner = QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b")},
    };
    const QStringList expected = {
        QStringLiteral("A password cannot contain line breaks or NUL characters."),
        QStringLiteral("A password cannot contain line breaks or NUL characters."),
        QStringLiteral("A password cannot contain line breaks or NUL characters."),
    };
    for (const ArgsCase& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare(c);
        // Removed first so a file left by the previous case can't hide a write.
        QFile::remove(GetArgFilePath());
        EXPECT_EQ(WriteArgs(job), 0);
        // The refusal happens before the file is created.
        EXPECT_FALSE(QFileInfo::exists(GetArgFilePath()));
    }
    // One box per refused case, all three through the fixture's script.
    EXPECT_EQ(messages->Texts(), expected);
}

TEST_F(WriteArgsTest, PrintPdfAutoRefusingAPasswordDeletesTheFileAndFails)
{
    ASSERT_EQ(InitParams(nullptr, &job), 1);
    job.g_bEncrypt = 1;
    job.g_strUserPassword = QStringLiteral("a\nb");
    // A stale argument file exists, so the test can show the refusal deletes it rather than
    // leaving old arguments behind.
    WriteFile(GetArgFilePath(), "old");
    SubmittingHandoff handoff;
    EXPECT_EQ(PrintPdfAuto(0, &handoff, state.get(), job), 0);
    EXPECT_FALSE(QFileInfo::exists(GetArgFilePath()));
    // Nothing is handed on after the refusal.
    EXPECT_TRUE(handoff.printedItems.isEmpty());
}

// #14: a system root outside ISO 8859-1 failed every row with "Cannot write arguments.".
TEST_F(WriteArgsTest, WorkingFolderOutsideLatin1IsWrittenAsUtf8)
{
    for (const QString& name :
         {QStringLiteral("\u0410\u043b\u0435\u043a\u0441\u0435\u0439"), QStringLiteral("\u6839\u76ee\u5f55")}) {
        SCOPED_TRACE(name.toStdString());
        const QString root = this->root->Path() + QLatin1Char('/') + name;
        // Moving the system root into a folder with a non-Latin-1 name forces the working folder,
        // and so the output path, outside ISO 8859-1.
        qputenv("PAGEVANE_SYSTEM_ROOT", QFile::encodeName(root));
        ASSERT_TRUE(platform::CreateWorkingFolder());
        ArgsCase c{.name = "root"};
        Prepare(c);
        ASSERT_EQ(WriteArgs(job), 1);
        // Splitting on LF leaves each line's CR on its end.
        const QList<QByteArray> lines = ReadFile(GetArgFilePath()).split('\n');
        ASSERT_GT(lines.size(), 6);
        // Index 6 is the output line, after the Ghostscript path and five fixed options.
        EXPECT_EQ(lines[6], "-sOutputFile=" + root.toUtf8() + "/qtemp/temp\r");
    }
    EXPECT_TRUE(messages->Texts().isEmpty()) << messages->Texts().join(QLatin1Char('|')).toStdString();
}

// #23: a full disk gave "Cannot write arguments." alone; the file and the system's reason follow.
TEST_F(WriteArgsTest, AFailedWriteNamesTheFileAndTheReason)
{
    struct Case {
        const char* name;
        std::function<void(const QString&)> block;
        const char* reason;
    };
    const Case cases[] = {
        {"full disk", [](const QString& path) { QFile::link(QStringLiteral("/dev/full"), path); },
         "No space left on device"},
        {"a folder in its place", [](const QString& path) { QDir().mkpath(path); }, "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare(ArgsCase{.name = c.name});
        const QString path = GetArgFilePath();
        QFile::remove(path);
        c.block(path);
        messages->Clear();
        EXPECT_EQ(WriteArgs(job), 0);
        const QString shown = messages->Texts().join(QLatin1Char('|'));
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Cannot write arguments.\n\n"))) << shown.toStdString();
        // The message must hold the full path followed by the system's reason.
        EXPECT_TRUE(shown.contains(path + QStringLiteral(": ") + QLatin1String(c.reason))) << shown.toStdString();
        QFile::remove(path);
        // Both kinds of block are cleared, so the next case starts with no file and no folder.
        QDir(path).removeRecursively();
    }
}

TEST_F(WriteArgsTest, StopBeforeStartLeavesEverythingAlone)
{
    ASSERT_EQ(InitParams(nullptr, &job), 1);
    WriteFile(GetArgFilePath(), "previous");
    SetDefaultDevice(QStringLiteral("Elsewhere"));
    // The run state reads this through its stop pointer, so the run is stopped before it begins.
    stop = 1;
    SubmittingHandoff handoff;
    // -1 marks a stopped run, unlike 0 for a failure.
    EXPECT_EQ(PrintPdfAuto(0, &handoff, state.get(), job), -1);
    EXPECT_EQ(ReadFile(GetArgFilePath()), QByteArray("previous"));
    QString current;
    ASSERT_TRUE(Spooler::GetDefaultPrinter(&current, 260));
    // The default printer was never switched to the virtual printer.
    EXPECT_EQ(current, QStringLiteral("Elsewhere"));
    EXPECT_TRUE(handoff.printedItems.isEmpty());
}

TEST_F(WriteArgsTest, HandOffFollowsTheScopeAndTheDefaultPrinterIsSet)
{
    ASSERT_EQ(InitParams(nullptr, &job), 1);
    // Records the item without submitting anything, so the scope logic is tested alone.
    struct Recorder : SubmittingHandoff {
        int PrintItem(const QString& entryId, quintptr, const pdfprinter::PrintJob&) override
        {
            printedItems << entryId;
            return 1;
        }
    } handoff;
    // Folder scope: the row goes to the folder conversion.
    job.g_strJobItem = QStringLiteral("Inbox\\Sub");
    state->m_nScope = Folders;
    // Removing Device leaves the user with no default printer.
    platform::Registry::DeleteValue(platform::RegHive::CurrentUser, kDefaultKey, QStringLiteral("Device"));
    EXPECT_EQ(PrintPdfAuto(4, &handoff, state.get(), job), 1);
    // In folder scope the row number goes to ConvertFolderItems and no item is printed.
    EXPECT_EQ(handoff.convertedRows, QList<int>{4});
    QString current;
    // No default printer at all: the query fails and nothing is changed.
    EXPECT_FALSE(Spooler::GetDefaultPrinter(&current, 260));

    // Item scope: the part of the key after its last backslash.
    state->m_nScope = Items;
    EXPECT_EQ(PrintPdfAuto(0, &handoff, state.get(), job), 1);
    // The entry id is "Sub" from "Inbox\\Sub".
    EXPECT_EQ(handoff.printedItems, QStringList{QStringLiteral("Sub")});

    // A default printer whose name differs only in case is replaced.
    SetDefaultDevice(QStringLiteral("dorvak ps printer"));
    EXPECT_EQ(PrintPdfAuto(0, &handoff, state.get(), job), 1);
    ASSERT_TRUE(Spooler::GetDefaultPrinter(&current, 260));
    // The name is compared without case yet rewritten in the printer's own case.
    EXPECT_EQ(current, QStringLiteral("Dorvak PS Printer"));
}

// Two jobs in one process, each made with a message script of its own and written at the same
// time: each refusal shows its box through its own job's script, none through another's, and
// nothing goes the process-wide way.
TEST_F(WriteArgsTest, TwoJobsShowTheirBoxesThroughTheirOwnScripts)
{
    using Reach = testing_support::MessageScript::Reach;
    struct Case {
        const char* name;
        // Each case owns its script, and its job is handed that script's handler.
        testing_support::MessageScript script{Reach::HandedOnly};
        pdfprinter::PrintJob job;
        QString outputFile;
        QString expected;
    };
    // The first job is refused for its password, the second for its output path.
    Case cases[2];
    cases[0].name = "a password with a line break";
    cases[0].job.g_bEncrypt = 1;
    cases[0].job.g_strUserPassword = QStringLiteral("a\nb");
    cases[0].outputFile = platform::WorkingFolder() + QStringLiteral("/first");
    cases[0].expected = QStringLiteral("A password cannot contain line breaks or NUL characters.");
    cases[1].name = "an output path with a line break";
    cases[1].outputFile = platform::WorkingFolder() + QStringLiteral("/sec\nond");
    cases[1].expected = pdfprinter::kMsgPathLineBreak;
    for (Case& c : cases)
        c.job.showMessage = c.script.Handler();
    // Built after the jobs take their handlers and handed to neither, so any box that went the
    // process-wide way would show here.
    testing_support::MessageScript processWide;  // what no job is handed

    std::vector<std::thread> writers;
    // Starts true so a writer that returned nothing would fail the check below.
    bool written[2] = {true, true};
    for (int i = 0; i < 2; ++i) {
        // The two writers run at once, each on its own case.
        writers.emplace_back([&, i] {
            const Case& c = cases[i];
            written[i] = pdfprinter::WriteArgumentFile(c.outputFile + QStringLiteral(".txt"), c.outputFile,
                                                       QStringLiteral("/gs"), QStringLiteral("-I/lib"), c.job);
        });
    }
    // All threads are joined before their results and scripts are read.
    for (std::thread& writer : writers)
        writer.join();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_FALSE(written[i]);
        // Each script holds exactly its own job's single message, none from the other.
        EXPECT_EQ(cases[i].script.Texts(), QStringList{cases[i].expected});
    }
    EXPECT_TRUE(processWide.Texts().isEmpty()) << processWide.Texts().join(QLatin1Char('|')).toStdString();
    // The fixture's script was handed to neither job, so it stays empty too.
    EXPECT_TRUE(messages->Texts().isEmpty());
}

}  // namespace
}  // namespace printer_tests
