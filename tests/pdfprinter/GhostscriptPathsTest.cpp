// Finding Ghostscript in the registry and keeping its paths in the settings file.
#include "PrinterFixture.h"

#include "pdfprinter/EngineNames.h"
#include "pdfprinter/GhostscriptPaths.h"
#include "platform/registry/Registry.h"
#include "platform/system/SystemPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

using platform::RegHive;
using platform::Registry;

namespace printer_tests {
namespace {

// One registry entry to create: the key under HKLM, the version sub-key beneath it, whether the
// library file is written, the GS_LIB value, and a GS_DLL path that overrides the default.
struct Version {
    const char* key;  // registry key below HKLM
    QString name;     // version sub-key
    // When false, GS_DLL still names the library path but no file is written there, so discovery
    // finds a registered version whose library is missing.
    bool libraryExists = true;
    QString gsLib = QStringLiteral("/gs/lib");
    // Left empty, Register points GS_DLL at libraries + "/libgs-" + name + ".so", a file of the
    // case's own.
    QString gsDll{};  // default: a file of the case's own
};

struct DiscoveryCase {
    const char* name;
    std::vector<Version> versions{};
    // The value InitGsPaths is expected to return: 1 means a GsPath line is written, 0 means the
    // settings file stays empty; chosenName is read only when this is 1.
    int result = 0;
    QString chosenName{};  // the version whose library ends in GsPath
};

class GhostscriptPathsTest : public PrinterTest {
protected:
    // Each test starts with no SOFTWARE subtree, so only the versions it registers can be found,
    // and with an empty gs folder under the fixture root.
    void SetUp() override
    {
        PrinterTest::SetUp();
        Registry::DeleteTree(RegHive::LocalMachine, QStringLiteral("SOFTWARE"));
        libraries = root->Path() + QStringLiteral("/gs");
        QDir().mkpath(libraries);
    }
    // Writes the library file if the case wants it, then creates "<key>\<name>" with GS_DLL and
    // GS_LIB, e.g. gpl with "9.56.1" gives "SOFTWARE\GPL Ghostscript\9.56.1" and GS_DLL
    // "<root>/gs/libgs-9.56.1.so".
    void Register(const Version& v)
    {
        const QString key = QString::fromLatin1(v.key) + QLatin1Char('\\') + v.name;
        const QString dll = v.gsDll.isEmpty() ? libraries + QStringLiteral("/libgs-") + v.name + QStringLiteral(".so")
                                              : v.gsDll;
        if (v.libraryExists)
            WriteFile(dll, "library");
        Registry::CreateKey(RegHive::LocalMachine, key);
        Registry::SetString(RegHive::LocalMachine, key, QStringLiteral("GS_DLL"), dll);
        Registry::SetString(RegHive::LocalMachine, key, QStringLiteral("GS_LIB"), v.gsLib);
    }
    QString libraries;
};

TEST_F(GhostscriptPathsTest, DiscoveryCases)
{
    // The three keys are searched in the order AFPL, GPL, Wow6432Node: the cases show that a later
    // key is tried only when no earlier key opens.
    const char* afpl = "SOFTWARE\\AFPL Ghostscript";
    const char* gpl = "SOFTWARE\\GPL Ghostscript";
    const char* wow = "SOFTWARE\\Wow6432Node\\GPL Ghostscript";
    // In "a 20-character name ends the enumeration", "1.000000000000000000" has 20 characters and
    // sorts before "9.56.1", so the enumeration stops before the usable version. In "names not
    // starting with a digit are skipped", the GPL key opens, so the valid Wow6432Node entry is
    // never reached.
    const DiscoveryCase cases[] = {
        {.name = "nothing registered", .versions = {}, .result = 0},
        {.name = "only the first key that opens is searched",
         .versions = {{.key = afpl, .name = QStringLiteral("8.54"), .libraryExists = false},
                      {.key = gpl, .name = QStringLiteral("9.56.1")}},
         .result = 0},
        {.name = "a missing library is skipped",
         .versions = {{.key = gpl, .name = QStringLiteral("10.00.0"), .libraryExists = false},
                      {.key = gpl, .name = QStringLiteral("9.56.1")}},
         .result = 1,
         .chosenName = QStringLiteral("9.56.1")},
        // NOTE: case-insensitive enumeration puts "10.00.0" before "9.56.1".
        {.name = "first in enumeration order wins",
         .versions = {{.key = gpl, .name = QStringLiteral("9.56.1")}, {.key = gpl, .name = QStringLiteral("10.00.0")}},
         .result = 1,
         .chosenName = QStringLiteral("10.00.0")},
        {.name = "a 20-character name ends the enumeration",
         .versions = {{.key = gpl, .name = QStringLiteral("1.000000000000000000")},
                      {.key = gpl, .name = QStringLiteral("9.56.1")}},
         .result = 0},
        {.name = "names not starting with a digit are skipped",
         .versions = {{.key = gpl, .name = QStringLiteral("Current")}, {.key = wow, .name = QStringLiteral("9.0")}},
         .result = 0},
        {.name = "the third key",
         .versions = {{.key = wow, .name = QStringLiteral("9.0")}},
         .result = 1,
         .chosenName = QStringLiteral("9.0")},
        {.name = "GS_LIB of 390 characters is unusable",
         .versions = {{.key = gpl, .name = QStringLiteral("9.0"), .gsLib = QString(390, QLatin1Char('x'))}},
         .result = 0},
    };
    // Every case begins from an empty registry and an empty settings file, never a missing one; a
    // missing file makes InitGsPaths return -1 and show messages.
    for (const DiscoveryCase& c : cases) {
        SCOPED_TRACE(c.name);
        Registry::DeleteTree(RegHive::LocalMachine, QStringLiteral("SOFTWARE"));
        WriteFile(GetConfigFilePath(), {});
        for (const Version& v : c.versions)
            Register(v);
        EXPECT_EQ(InitGsPaths(messages->Handler()), c.result);
        const QByteArray cfg = ReadFile(GetConfigFilePath());
        // The expected line ends in CRLF and names the library of the chosen version, traced from
        // the same folder that Register used.
        if (c.result == 1)
            EXPECT_TRUE(cfg.contains("GsPath=" + QFile::encodeName(libraries) + "/libgs-" + c.chosenName.toLatin1()
                                     + ".so\r\n"));
        else
            EXPECT_TRUE(cfg.isEmpty());
    }
    // No case may show a message; this is checked once, after all cases have run.
    EXPECT_TRUE(messages->Texts().isEmpty());
}

TEST_F(GhostscriptPathsTest, LongLibraryPathIsUnusable)
{
    // The folder name is sized so that the full path comes to 130 characters: size + 1 for the '/'
    // + (130 - size - 6) + 5 for "/x.so" = 130.
    const QString folder = libraries + QLatin1Char('/') + QString(130 - libraries.size() - 6, QLatin1Char('d'));
    QDir().mkpath(folder);
    Register(
        {.key = "SOFTWARE\\GPL Ghostscript", .name = QStringLiteral("9.0"), .gsDll = folder + QStringLiteral("/x.so")});
    EXPECT_EQ((folder + QStringLiteral("/x.so")).size(), 130);
    // A GS_DLL of 130 characters is rejected even though the file exists.
    EXPECT_EQ(InitGsPaths(messages->Handler()), 0);
}

TEST_F(GhostscriptPathsTest, IncludeOptionOfGsLib)
{
    struct Case {
        const char* name;
        QString gsLib;
        QString option;
    };
    // Each ';'-separated folder is quoted and followed by ';'. A trailing ';' adds an empty quoted
    // entry, while a leading ';' leaves the whole value as one entry, ";A".
    const Case cases[] = {
        {"one folder", QStringLiteral("C:\\gs\\lib"), QStringLiteral("-I\"C:\\gs\\lib\";")},
        {"two folders", QStringLiteral("A;B"), QStringLiteral("-I\"A\";\"B\";")},
        {"trailing separator", QStringLiteral("A;"), QStringLiteral("-I\"A\";\"\";")},
        {"leading separator", QStringLiteral(";A"), QStringLiteral("-I\";A\";")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pdfprinter::GsLibIncludeOption(c.gsLib), c.option);
    }
    // For "C:\gs\lib" (9 characters): "-I" adds 2, the two quotes add 2 and the ';' adds 1, giving
    // 14.
    EXPECT_EQ(pdfprinter::GsLibIncludeOption(QStringLiteral("C:\\gs\\lib")).size(), 14);
}

TEST_F(GhostscriptPathsTest, SettingsFileContent)
{
    // With an empty GS_LIB the written file has no GsLib line, as the first expected content
    // shows.
    Register({.key = "SOFTWARE\\GPL Ghostscript", .name = QStringLiteral("9.0"), .gsLib = QString()});
    const QByteArray dll = QFile::encodeName(libraries) + "/libgs-9.0.so";
    ASSERT_EQ(InitGsPaths(messages->Handler()), 1);
    EXPECT_EQ(ReadFile(GetConfigFilePath()), "[Dorvak_PS_Printer]\r\nGsPath=" + dll + "\r\n");

    // The same library: the file is left as it is, even with a changed GS_LIB.
    WriteFile(GetConfigFilePath(), "[Other]\r\nA=1\r\n[Dorvak_PS_Printer]\r\nGsPath=" + dll + "\r\n");
    // Only GS_LIB changes here; GS_DLL and the library file stay the same as in the first run.
    Registry::SetString(RegHive::LocalMachine, QStringLiteral("SOFTWARE\\GPL Ghostscript\\9.0"),
                        QStringLiteral("GS_LIB"), QStringLiteral("/new"));
    ASSERT_EQ(InitGsPaths(messages->Handler()), 1);
    EXPECT_EQ(ReadFile(GetConfigFilePath()), "[Other]\r\nA=1\r\n[Dorvak_PS_Printer]\r\nGsPath=" + dll + "\r\n");

    // A path differing in case is replaced, and the rest of the file is lost.
    WriteFile(GetConfigFilePath(), "[Other]\r\nA=1\r\n[Dorvak_PS_Printer]\r\nGsPath=" + dll.toUpper() + "\r\n");
    ASSERT_EQ(InitGsPaths(messages->Handler()), 1);
    // The new GsLib line uses the same format as GsLibIncludeOption, applied to "/new".
    EXPECT_EQ(ReadFile(GetConfigFilePath()), "[Dorvak_PS_Printer]\r\nGsPath=" + dll + "\r\nGsLib=-I\"/new\";\r\n");
    EXPECT_TRUE(messages->Texts().isEmpty());
}

TEST_F(GhostscriptPathsTest, MissingSettingsFileGivesTwoMessages)
{
    Register({.key = "SOFTWARE\\GPL Ghostscript", .name = QStringLiteral("9.0")});
    // Removing the file rather than emptying it is what leads to the return value of -1 and the
    // two messages.
    QFile::remove(GetConfigFilePath());
    EXPECT_EQ(InitGsPaths(messages->Handler()), -1);
    EXPECT_EQ(messages->Texts(),
              (QStringList{QStringLiteral("Missing configuration setting file please re-install the software."),
                           QStringLiteral("Cannot read configuration file.")}));
    EXPECT_EQ(messages->Shown().back().flags, platform::MB_OK | platform::MB_ICONSTOP);
}

// #17: a settings file whose content does not load (random bytes, a file of another kind) made
// every convert command say "Cannot read configuration file." and ask for Ghostscript, for good.
// It is kept beside as "cfg.damaged" (then "cfg.damaged-2") and made anew, without a message. A
// file that loads, however odd, is handled as before.
TEST_F(GhostscriptPathsTest, DamagedSettingsFileIsKeptAsideAndMadeAnew)
{
    // An empty GS_LIB keeps `fresh` down to the section and the GsPath line.
    Register({.key = "SOFTWARE\\GPL Ghostscript", .name = QStringLiteral("9.0"), .gsLib = QString()});
    const QByteArray fresh = "[Dorvak_PS_Printer]\r\nGsPath=" + QFile::encodeName(libraries) + "/libgs-9.0.so\r\n";
    QByteArray noise;
    for (int i = 0; i < 4096; ++i)
        noise += static_cast<char>((i * 167 + 13) % 256);  // every byte value, '=' and '\n' among them
    struct Case {
        const char* name;
        QByteArray content;
        QString keptAs;  // empty: nothing set aside
    };
    // The cases run in order: the first damaged file takes ".damaged", so the second finds that
    // name taken and gets ".damaged-2". The third loads, so nothing is set aside, yet it is still
    // rewritten to `fresh`.
    const Case cases[] = {
        {.name = "random bytes", .content = noise, .keptAs = QStringLiteral(".damaged")},
        {.name = "a key before any section",
         .content = "GsPath=/x\r\n[Dorvak_PS_Printer]\r\n",
         .keptAs = QStringLiteral(".damaged-2")},
        {.name = "text without keys loads", .content = "not a settings file\n", .keptAs = QString()},
    };
    const QString cfg = GetConfigFilePath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the messages for each case keeps the empty-messages check limited to that case.
        messages->Clear();
        WriteFile(cfg, c.content);
        EXPECT_EQ(InitGsPaths(messages->Handler()), 1);
        EXPECT_EQ(ReadFile(cfg), fresh);
        EXPECT_TRUE(messages->Texts().isEmpty()) << messages->Texts().join(QLatin1Char('|')).toStdString();
        if (!c.keptAs.isEmpty()) {
            EXPECT_EQ(ReadFile(cfg + c.keptAs), c.content);
        }
    }
    // Only two files were set aside, so no third name was ever needed.
    EXPECT_FALSE(QFileInfo::exists(cfg + QStringLiteral(".damaged-3")));
}

// #14: a damaged registry file hid an installed Ghostscript, and every convert command only asked
// for an installation. Each command now says which file is damaged and how to recover, once
// (#23: the first said it twice, the second time from the event loop).
TEST_F(GhostscriptPathsTest, DamagedRegistryIsNamedAtEveryAttempt)
{
    // The registry's damage report is handed no handler: it goes the process-wide way too.
    messages.reset();
    // The handler is rebuilt and also given to the fixture's job, so a report shown through the
    // job reaches the same recorder as one shown through the handler passed to InitGsPaths.
    messages = std::make_unique<testing_support::MessageScript>();
    job.showMessage = messages->Handler();
    Register({.key = "SOFTWARE\\GPL Ghostscript", .name = QStringLiteral("10.00.0")});
    // The registry store is cut off in the middle of its JSON, so it cannot be parsed.
    WriteFile(Registry::StorePath(), R"({"keys": {"HKEY_LOCAL_MA)");
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        messages->Clear();
        EXPECT_EQ(InitGsPaths(messages->Handler()), -1);
        // Any message posted to the event loop is delivered before counting, so a second report
        // from there would make the count 2.
        QCoreApplication::sendPostedEvents();
        ASSERT_EQ(messages->Texts().size(), 1) << messages->Texts().join(QLatin1Char('|')).toStdString();
        const QString text = messages->Texts().front();
        EXPECT_TRUE(text.contains(Registry::StorePath()) && text.contains(QStringLiteral("pagevane-setup")))
            << text.toStdString();
        EXPECT_EQ(messages->Shown().front().flags, platform::MB_OK | platform::MB_ICONSTOP);
    }
}

// #23: a settings file that could not be written on a full disk said "Cannot create
// configuration file." and no more. It now names the file and the system's reason.
TEST_F(GhostscriptPathsTest, SettingsFileThatCannotBeWrittenSaysWhy)
{
    Register({.key = "SOFTWARE\\GPL Ghostscript", .name = QStringLiteral("9.0")});
    {
        // A file-size limit of 0 makes the settings write fail with EFBIG; the limit ends with
        // this scope, before the message is checked.
        const testing_support::FileSizeLimit full(0);
        EXPECT_EQ(InitGsPaths(messages->Handler()), -1);
    }
    // The message is the old sentence, a blank line, then "<settings path>: <system text for
    // EFBIG>".
    EXPECT_EQ(messages->Texts().join(QLatin1Char('|')).toStdString(),
              QStringLiteral("Cannot create configuration file.\n\n%1: %2")
                  .arg(GetConfigFilePath(), qt_error_string(EFBIG))
                  .toStdString());
    EXPECT_EQ(messages->Shown().back().flags, platform::MB_OK | platform::MB_ICONSTOP);
}

TEST_F(GhostscriptPathsTest, CheckConfigCases)
{
    const QString portKey = QStringLiteral(
        "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Trevin\\Ports\\TamrixPDF:");
    Register({.key = "SOFTWARE\\GPL Ghostscript", .name = QStringLiteral("9.0")});
    // This writes the GsPath that the library check below depends on.
    ASSERT_EQ(InitGsPaths(messages->Handler()), 1);
    EXPECT_EQ(CheckConfig(messages->Handler()), 0) << "no port settings yet";
    Registry::CreateKey(RegHive::LocalMachine, portKey);
    EXPECT_EQ(CheckConfig(messages->Handler()), 1);
    // Denied access still counts as the port settings existing; access is restored afterwards so
    // the following steps test only the library and the section.
    Registry::SetAccessDenied(RegHive::LocalMachine, portKey, true);
    EXPECT_EQ(CheckConfig(messages->Handler()), 1) << "a key the user may not open still counts";
    Registry::SetAccessDenied(RegHive::LocalMachine, portKey, false);
    QFile::remove(libraries + QStringLiteral("/libgs-9.0.so"));
    EXPECT_EQ(CheckConfig(messages->Handler()), 0) << "library gone";
    WriteFile(GetConfigFilePath(), "[Other]\r\n");
    EXPECT_EQ(CheckConfig(messages->Handler()), 0) << "no section";
    // None of the CheckConfig results is reported through a message.
    EXPECT_TRUE(messages->Texts().isEmpty());
}

}  // namespace
}  // namespace printer_tests
