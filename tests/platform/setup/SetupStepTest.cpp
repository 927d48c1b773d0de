// The setup step on real temporary system roots, with the system's real Ghostscript.
#include "platform/mailapi/ItemPrint.h"
#include "platform/registry/Registry.h"
#include "platform/setup/DriverFiles.h"
#include "platform/setup/SetupStep.h"
#include "platform/webpage/MailPagePrinter.h"
#include "common/DamagedFiles.h"
#include "common/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

using platform::Registry;
using platform::RegHive;

// What `gs --version` says, asked here independently of the code under test.
QString GsVersion()
{
    QProcess gs;
    gs.start(QStringLiteral("gs"), {QStringLiteral("--version")});
    if (!gs.waitForFinished(30000))
        return {};
    return QString::fromLatin1(gs.readAllStandardOutput()).trimmed();
}

QString ReadGsValue(const QString& version, const QString& name)
{
    QString value;
    // The key is spelled out here rather than taken from SetupStep::GhostscriptKey, so
    // RepairsWhatWasDamaged, which writes through GhostscriptKey and reads through this helper,
    // passes only when both name the same key. The status of QueryString is not checked, so a
    // missing key or name gives an empty string, and the caller's path checks then fail.
    Registry::QueryString(RegHive::LocalMachine, QStringLiteral("SOFTWARE\\GPL Ghostscript\\") + version, name, &value);
    return value;
}

// Every file below the root with its bytes and modification time.
std::map<QString, std::pair<QByteArray, QDateTime>> Snapshot(const QString& root)
{
    // An ordered map keyed by path, so two snapshots are equal only when the same files exist with
    // the same bytes and the same modification times.
    std::map<QString, std::pair<QByteArray, QDateTime>> files;
    // Hidden files are listed too, so dot files under the root take part in the comparison.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // A file that cannot be opened fails the test but is still recorded, with empty bytes.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        files[path] = {file.readAll(), QFileInfo(path).lastModified()};
    }
    return files;
}

void ExpectReadyRoot(const QString& root)
{
    // The version comes from the gs binary itself, so the registry must hold values under the key
    // of the Ghostscript that is really installed.
    const QString version = GsVersion();
    // ASSERT returns only from this helper; the calling test goes on but is already marked failed.
    ASSERT_FALSE(version.isEmpty());
    const QString dll = ReadGsValue(version, QStringLiteral("GS_DLL"));
    EXPECT_TRUE(QFileInfo(dll).isAbsolute()) << dll.toStdString();
    EXPECT_EQ(QFileInfo(dll).fileName(), QStringLiteral("libgs.so.10"));
    EXPECT_TRUE(QFileInfo(dll).isFile()) << dll.toStdString();
    const QString lib = ReadGsValue(version, QStringLiteral("GS_LIB"));
    EXPECT_TRUE(QFileInfo(lib).isDir()) << lib.toStdString();
    // GS_LIB must be an existing folder whose path contains the same version string that gs
    // reported.
    EXPECT_TRUE(lib.contains(version)) << lib.toStdString();

    // Masking with 0x7777 keeps every owner, user, group and other bit, so this demands full
    // access for the owner and user and none for anyone else.
    EXPECT_EQ(QFileInfo(root + QStringLiteral("/qtemp")).permissions() & 0x7777,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser
                  | QFileDevice::WriteUser | QFileDevice::ExeUser);
    // Each of the two spool folders must hold all five driver files, and each must be non-empty;
    // an ASSERT on a missing file stops the loop there.
    for (const QString& folder : {QStringLiteral("CPSTmp64"), QStringLiteral("CPSTmp")}) {
        for (const QString& name :
             {QStringLiteral("oem.ppd"), QStringLiteral("ps5ui.dll"), QStringLiteral("PSCRIPT5.DLL"),
              QStringLiteral("PSCRIPT.HLP"), QStringLiteral("PSCRIPT.NTF")}) {
            const QString path = root + QStringLiteral("/system32/spool/") + folder + QLatin1Char('/') + name;
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            EXPECT_FALSE(file.readAll().isEmpty()) << path.toStdString();
        }
    }
}

TEST(SetupStep, PreparesAnEmptyRoot)
{
    testing_support::TempSystemRoot root;
    // Run() is given no path; every check below looks under root.Path(), so it passes only if
    // Run() worked on that root.
    const auto result = platform::SetupStep::Run();
    EXPECT_TRUE(result.ok) << result.errors.join(u'\n').toStdString();
    EXPECT_TRUE(result.errors.isEmpty());
    ExpectReadyRoot(root.Path());

    QFile ppd(root.Path() + QStringLiteral("/system32/spool/CPSTmp64/oem.ppd"));
    ASSERT_TRUE(ppd.open(QIODevice::ReadOnly));
    const QByteArray text = ppd.readAll();
    // The PPD must start with this exact header line, newline included.
    EXPECT_TRUE(text.startsWith("*PPD-Adobe: \"4.3\"\n"));
    EXPECT_TRUE(text.contains("*PageSize A4:"));
    EXPECT_TRUE(text.contains("*PageSize Letter:"));
}

TEST(SetupStep, SecondRunChangesNothing)
{
    testing_support::TempSystemRoot root;
    // A second Run() must leave every file byte-for-byte and time-for-time as the first left it,
    // so rewriting unchanged content would already fail the comparison at the end.
    ASSERT_TRUE(platform::SetupStep::Run().ok);
    const auto before = Snapshot(root.Path());
    // The lower bound is one registry file plus five driver files in each of the two spool
    // folders: 1 + 2 × 5 = 11.
    ASSERT_GE(before.size(), 11u);  // registry and ten driver files
    ASSERT_TRUE(platform::SetupStep::Run().ok);
    EXPECT_EQ(Snapshot(root.Path()), before);
}

TEST(SetupStep, RepairsWhatWasDamaged)
{
    testing_support::TempSystemRoot root;
    ASSERT_TRUE(platform::SetupStep::Run().ok);
    // The version and the library path are read before the damage so the repair can be compared
    // against them.
    const QString version = GsVersion();
    const QString dll = ReadGsValue(version, QStringLiteral("GS_DLL"));
    const QString folder = root.Path() + QStringLiteral("/system32/spool/CPSTmp");
    // Three kinds of damage at once: a removed file, a file with wrong content, and a registry
    // value that points at a library that does not exist.
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/PSCRIPT5.DLL")));
    {
        QFile ppd(folder + QStringLiteral("/oem.ppd"));
        ASSERT_TRUE(ppd.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ppd.write("garbage");
    }
    Registry::SetString(RegHive::LocalMachine, platform::SetupStep::GhostscriptKey(version), QStringLiteral("GS_DLL"),
                        QStringLiteral("/nowhere/libgs.so.10"));

    ASSERT_TRUE(platform::SetupStep::Run().ok);
    EXPECT_EQ(ReadGsValue(version, QStringLiteral("GS_DLL")), dll);
    QFile ppd(folder + QStringLiteral("/oem.ppd"));
    ASSERT_TRUE(ppd.open(QIODevice::ReadOnly));
    // The repaired PPD must equal the content that DriverFiles provides, not merely be non-empty.
    EXPECT_EQ(ppd.readAll(), platform::DriverFiles::Content(QStringLiteral("oem.ppd")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/PSCRIPT5.DLL")));
}

TEST(SetupStep, RootThatIsAFileFailsAndStaysAsItWas)
{
    QTemporaryDir dir;
    const QString blocker = dir.path() + QStringLiteral("/root");
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a folder");
    }
    // The previous value is put back right after Run(), before the ASSERT below can return early.
    const QByteArray previous = qgetenv("PAGEVANE_SYSTEM_ROOT");
    qputenv("PAGEVANE_SYSTEM_ROOT", QFile::encodeName(blocker));
    const auto result = platform::SetupStep::Run();
    qputenv("PAGEVANE_SYSTEM_ROOT", previous);
    EXPECT_FALSE(result.ok);
    // Exactly one error is expected, and it must name the blocking path.
    ASSERT_EQ(result.errors.size(), 1);
    EXPECT_TRUE(result.errors[0].contains(blocker));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The blocking file keeps its original bytes, so Run() must not have replaced or truncated it.
    EXPECT_EQ(file.readAll(), QByteArray("not a folder"));
}

// #14: every print job's argument file holds paths under the root one per line; a root with a
// line break is refused here, once, instead of failing every row of every run.
TEST(SetupStep, RootWithALineBreakIsRefused)
{
    QTemporaryDir dir;
    // A path with a line break in one of its names.
    const QString root = dir.path() + QStringLiteral("/two\nlines");
    const QByteArray previous = qgetenv("PAGEVANE_SYSTEM_ROOT");
    qputenv("PAGEVANE_SYSTEM_ROOT", QFile::encodeName(root));
    const auto result = platform::SetupStep::Run();
    qputenv("PAGEVANE_SYSTEM_ROOT", previous);
    EXPECT_FALSE(result.ok);
    ASSERT_EQ(result.errors.size(), 1);
    EXPECT_TRUE(result.errors[0].contains(QStringLiteral("line break")));
    // The root is refused before anything is created: the path must still not exist.
    EXPECT_FALSE(QFileInfo::exists(root));
}

// Runs pagevane-setup as a user would, on `root`; its standard output, once it has ended well.
QByteArray RunSetupCommand(const QString& root)
{
    QProcess setup;
    // The root goes into a copy of the environment for the child only, so this process's own
    // PAGEVANE_SYSTEM_ROOT stays unchanged.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PAGEVANE_SYSTEM_ROOT"), root);
    setup.setProcessEnvironment(env);
    setup.start(testing_support::ProgramBinFolder() + QStringLiteral("/pagevane-setup"), {});
    EXPECT_TRUE(setup.waitForFinished(60000));
    EXPECT_EQ(setup.exitStatus(), QProcess::NormalExit);
    // On a non-zero exit, the child's standard error is printed with the failure.
    EXPECT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();
    // These are EXPECTs, not ASSERTs, so the output is returned even when the command failed, and
    // the caller's own checks on it still run.
    return setup.readAllStandardOutput();
}

// ExpectReadyRoot for a root that is not this process's own.
void ExpectReadyOtherRoot(const QString& root)
{
    const QByteArray previous = qgetenv("PAGEVANE_SYSTEM_ROOT");
    // ExpectReadyRoot reads registry values as well as files, so the variable points at `root`
    // while it runs.
    qputenv("PAGEVANE_SYSTEM_ROOT", QFile::encodeName(root));
    ExpectReadyRoot(root);
    // An ASSERT inside ExpectReadyRoot returns from that helper only, so this restore runs in
    // every case.
    qputenv("PAGEVANE_SYSTEM_ROOT", previous);
}

// The command the README names for the default code page of 8-bit store text.
TEST(SetupStep, CodepageCommandKeepsTheDefaultCodepage)
{
    testing_support::TempSystemRoot root;
    struct Case {
        const char* argument;
        int exitCode;
        const char* kept;  // the registry value afterwards; nullptr: none
    };
    // The cases run in order on one shared root, so each expected value depends on the earlier
    // ones. After "1251" is stored, the rejected "99999" and "shift-jis" (exit code 2) leave 1251
    // in place, and "locale" removes the value, so the lookup then reports ERROR_FILE_NOT_FOUND.
    const Case cases[] = {
        {.argument = "932", .exitCode = 0, .kept = "932"},
        {.argument = "1251", .exitCode = 0, .kept = "1251"},
        {.argument = "99999", .exitCode = 2, .kept = "1251"},
        {.argument = "shift-jis", .exitCode = 2, .kept = "1251"},
        {.argument = "locale", .exitCode = 0, .kept = nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        // The command is started with no environment of its own, so it inherits this process's
        // environment and writes into the registry that this test reads back.
        QProcess setup;
        setup.start(testing_support::ProgramBinFolder() + QStringLiteral("/pagevane-setup"),
                    {QStringLiteral("--codepage"), QString::fromLatin1(c.argument)});
        ASSERT_TRUE(setup.waitForFinished(60000));
        EXPECT_EQ(setup.exitCode(), c.exitCode) << setup.readAllStandardError().toStdString();
        QString kept;
        const long status = Registry::QueryString(RegHive::LocalMachine,
                                                  QStringLiteral("SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage"),
                                                  QStringLiteral("ACP"), &kept);
        if (c.kept == nullptr) {
            EXPECT_EQ(status, platform::ERROR_FILE_NOT_FOUND);
        } else {
            EXPECT_EQ(status, platform::ERROR_SUCCESS);
            EXPECT_EQ(kept, QString::fromLatin1(c.kept));
        }
    }
}

// The commands the README names for the limits of one item's layout, which the print and the
// preview read.
TEST(SetupStep, ItemLimitCommandsSetTheLimitsTheEngineUses)
{
    testing_support::TempSystemRoot root;
    struct Case {
        const char* option;
        const char* argument;
        int exitCode;
        int timeLimitMs;  // ItemPrintLimits() afterwards
        qint64 memoryLimitBytes;
    };
    constexpr qint64 kMegabyte = 1024 * 1024;
    // The cases run in order and each keeps the other limit. "90" seconds gives 90000 ms while
    // memory is still 2048 MB; "512" sets 512 × 1048576 bytes and leaves 90000 ms; "0" and "lots"
    // are refused with exit code 2 and change nothing.
    const Case cases[] = {
        {"--item-time-limit", "90", 0, 90000, 2048 * kMegabyte},
        {"--item-memory-limit", "512", 0, 90000, 512 * kMegabyte},
        {"--item-time-limit", "0", 2, 90000, 512 * kMegabyte},
        {"--item-memory-limit", "lots", 2, 90000, 512 * kMegabyte},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.argument);
        QProcess setup;
        setup.start(testing_support::ProgramBinFolder() + QStringLiteral("/pagevane-setup"),
                    {QString::fromLatin1(c.option), QString::fromLatin1(c.argument)});
        ASSERT_TRUE(setup.waitForFinished(60000));
        EXPECT_EQ(setup.exitCode(), c.exitCode) << setup.readAllStandardError().toStdString();
        // The limits are read in this process after the child has ended, so each case checks what
        // the command left behind for the print and the preview.
        const platform::webpage::MailPageLimits limits = platform::mailapi::ItemPrintLimits();
        EXPECT_EQ(limits.timeLimitMs, c.timeLimitMs);
        EXPECT_EQ(limits.memoryLimitBytes, c.memoryLimitBytes);
    }
}

// The command the README names, run as a user would.
TEST(SetupStep, CommandPreparesTheRootNamedByTheEnvironment)
{
    QTemporaryDir dir;
    // The folder does not exist yet and has a space in its name; the command must create it.
    const QString root = dir.path() + QStringLiteral("/fresh root");
    RunSetupCommand(root);
    ExpectReadyOtherRoot(root);
}

// #14: the way out of a damaged registry file is the setup: the damaged file is kept beside a
// new store, which holds Ghostscript again.
TEST(SetupStep, DamagedRegistryIsKeptAsideAndMadeAgain)
{
    // CommonDamage is built from a sound store document; one more case adds a key that is a number
    // where an object belongs.
    auto cases = testing_support::CommonDamage(QByteArray(R"({"keys": {"HKEY_LOCAL_MACHINE": {}}})"));
    cases.push_back(testing_support::DamagedContent("a key is a number", R"({"keys": {"HKEY_LOCAL_MACHINE": 5}})"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempSystemRoot root;
        testing_support::MessageScript messages;
        // The damaged content is placed where Registry keeps its store; `before` is its
        // fingerprint, used to show that the kept file was moved aside unchanged.
        const testing_support::PlacedDamage placed(c, Registry::StorePath());
        const QString& path = placed.path;

        // Run() must still succeed on damaged input, and report the move-aside in `done` rather
        // than in `errors`.
        const auto result = platform::SetupStep::Run();
        EXPECT_TRUE(result.ok) << result.errors.join(u'\n').toStdString();
        // The damaged file is kept under the store's own path plus ".damaged".
        const QString kept = path + QStringLiteral(".damaged");
        EXPECT_TRUE(
            result.done.contains(QStringLiteral("Damaged registry file kept as %1; a new one is made").arg(kept)))
            << result.done.join(u'\n').toStdString();
        EXPECT_EQ(testing_support::Fingerprint(kept).toStdString(), placed.before);
        // A new store exists again at the original path, and ExpectReadyRoot then finds the
        // Ghostscript values in it.
        EXPECT_TRUE(QFileInfo(path).isFile());
        ExpectReadyRoot(root.Path());
    }
}

// The same through the command the message names.
TEST(SetupStep, CommandRepairsADamagedRegistry)
{
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/root");
    ASSERT_TRUE(QDir().mkpath(root));
    // The JSON is cut off in the middle of a key name, so the store cannot be parsed.
    testing_support::WriteBytes(root + QStringLiteral("/registry.json"), R"({"keys": {"HKEY_LOCAL_MA)");
    EXPECT_TRUE(RunSetupCommand(root).contains(
        QFile::encodeName(QStringLiteral("Damaged registry file kept as %1/registry.json.damaged").arg(root))));
    ExpectReadyOtherRoot(root);
}

}  // namespace
