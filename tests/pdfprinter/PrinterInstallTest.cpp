// Installing, finding and repairing the virtual printer on a fresh system root.
#include "PrinterFixture.h"

#include "pdfprinter/EngineNames.h"
#include "pdfprinter/GhostscriptPaths.h"
#include "pdfprinter/PrintJob.h"
#include "pdfprinter/PrinterInstall.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/Spooler.h"
#include "platform/system/SystemPaths.h"

#include <QFileInfo>

#include <cerrno>
#include <functional>

using platform::RegHive;
using platform::Registry;
using platform::Spooler;

namespace printer_tests {
namespace {

// The registry key of the monitor's port; deleting it is how a test makes the printer look
// installed badly.
const QString kPortKey = QStringLiteral(
    "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Trevin\\Ports\\TamrixPDF:");

platform::PrinterInfo2 ReadPrinter()
{
    platform::PrinterInfo2 info;
    platform::PrinterHandle handle = 0;
    // EXPECT rather than ASSERT lets a missing printer fall through and return a default-built
    // record, which then fails the field checks.
    EXPECT_TRUE(Spooler::OpenPrinter(QStringLiteral("Dorvak PS Printer"), &handle, platform::PRINTER_READ));
    EXPECT_TRUE(Spooler::GetPrinter(handle, &info));
    Spooler::ClosePrinter(handle);
    return info;
}

QString PortText(const char* name)
{
    QString value;
    // A value that isn't stored leaves `value` empty.
    Registry::QueryString(RegHive::LocalMachine, kPortKey, QString::fromLatin1(name), &value);
    return value;
}

quint32 PortNumber(const char* name)
{
    // Starts at 12345 so a value that isn't stored fails the checks against 0, 2 and 300 rather
    // than passing as 0.
    quint32 value = 12345;
    Registry::QueryDword(RegHive::LocalMachine, kPortKey, QString::fromLatin1(name), &value);
    return value;
}

class PrinterInstallTest : public PrinterTest {};

TEST_F(PrinterInstallTest, FirstJobInstallsSecondFindsDeletedPortSettingsRepair)
{
    RecordingStatusWindow window;
    // Return value 1 means the job was set up; on failure the shown messages are printed to help
    // explain why.
    ASSERT_EQ(InitParams(&window, &job), 1) << messages->Texts().join(QLatin1Char('|')).toStdString();
    // A first install on a fresh root shows no message at all.
    EXPECT_TRUE(messages->Texts().isEmpty());

    QStringList monitors;
    // 8192 is the buffer size for the monitor list.
    ASSERT_TRUE(Spooler::EnumMonitors(8192, &monitors));
    EXPECT_TRUE(monitors.contains(QStringLiteral("Trevin")));
    const platform::PrinterInfo2 printer = ReadPrinter();
    EXPECT_EQ(printer.pPortName, QStringLiteral("TamrixPDF:"));
    EXPECT_EQ(printer.pDriverName, QStringLiteral("Dorvak PS Printer"));
    EXPECT_EQ(printer.pPrintProcessor, QStringLiteral("WinPrint"));
    EXPECT_EQ(printer.pDatatype, QStringLiteral("RAW"));
    // NOTE: queued (1), not direct (2): its jobs are despooled several at once (#24).
    EXPECT_EQ(printer.Attributes, quint32{platform::PRINTER_ATTRIBUTE_QUEUED});
    EXPECT_EQ(printer.Priority, 1u);
    // The installed paper size must be 256.
    EXPECT_EQ(printer.devMode.dmPaperSize, 256);
    EXPECT_EQ(PortText("Command"), testing_support::ProgramBinFolder() + QStringLiteral("/zirir"));
    EXPECT_EQ(PortText("Printer"), QStringLiteral("Dorvak PS Printer"));
    EXPECT_EQ(PortNumber("ShowWindow"), 2u);
    EXPECT_EQ(PortNumber("RunUser"), 0u);
    EXPECT_EQ(PortNumber("Delay"), 300u);
    EXPECT_EQ(PortNumber("Output"), 0u);
    QString display;
    Registry::QueryString(
        RegHive::LocalMachine,
        QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Dorvak Port Monitor"),
        QStringLiteral("DisplayName"), &display);
    EXPECT_EQ(display, QStringLiteral("Quisk - Dorvak Port Monitor"));
    for (const char* file : {"oem.ppd", "ps5ui.dll", "PSCRIPT5.DLL", "PSCRIPT.HLP", "PSCRIPT.NTF"})
        EXPECT_TRUE(QFileInfo::exists(platform::SystemFolder() + QStringLiteral("/spool/drivers/x64/")
                                      + QString::fromLatin1(file)));
    // A fresh install is never paused for; only the repair below pauses.
    EXPECT_TRUE(pauses.isEmpty());

    // A second job finds everything in place.
    EXPECT_EQ(InitParams(&window, &job), 1);
    EXPECT_TRUE(messages->Texts().isEmpty());
    EXPECT_TRUE(pauses.isEmpty());

    // Without its port settings the printer is repaired: removed, paused for, installed again.
    ASSERT_EQ(Registry::DeleteTree(RegHive::LocalMachine, kPortKey), 0);
    EXPECT_EQ(InitParams(&window, &job), 1);
    EXPECT_EQ(messages->Texts(),
              QStringList{QStringLiteral(
                  "Dorvak PS Printer is not installed properly. It will be reinstalled and configured.")});
    // front() is the first shown box, the reinstall notice, which carries an exclamation icon.
    EXPECT_EQ(messages->Shown().front().flags, platform::MB_OK | platform::MB_ICONEXCLAMATION);
    // Exactly one 3-second pause, between removing and installing again.
    EXPECT_EQ(pauses, QList<int>{3000});
    EXPECT_EQ(PortText("Command"), testing_support::ProgramBinFolder() + QStringLiteral("/zirir"));
    EXPECT_EQ(ReadPrinter().pPortName, QStringLiteral("TamrixPDF:"));
    // The repair reports through a message box only; the status window receives no text.
    EXPECT_TRUE(window.texts.isEmpty());
}

// #24: a printer installed direct by an earlier version is made queued when a job is set up,
// without a message; one the user may not change is left as it is.
TEST_F(PrinterInstallTest, DirectPrinterOfAnEarlierInstallBecomesQueued)
{
    ASSERT_EQ(InitParams(nullptr, &job), 1);
    platform::PrinterHandle handle = 0;
    // Full access is needed to change attributes; ReadPrinter opens its own read handle alongside
    // this one.
    ASSERT_TRUE(Spooler::OpenPrinter(QStringLiteral("Dorvak PS Printer"), &handle, platform::PRINTER_ALL_ACCESS));
    platform::PrinterInfo2 info = ReadPrinter();
    info.Attributes = platform::PRINTER_ATTRIBUTE_DIRECT;
    ASSERT_TRUE(Spooler::SetPrinter(handle, info));
    Spooler::ClosePrinter(handle);
    // Confirms the spooler kept the direct attribute, so the next InitParams has something to
    // change.
    ASSERT_EQ(ReadPrinter().Attributes, quint32{platform::PRINTER_ATTRIBUTE_DIRECT});

    ASSERT_EQ(InitParams(nullptr, &job), 1);
    EXPECT_EQ(ReadPrinter().Attributes, quint32{platform::PRINTER_ATTRIBUTE_QUEUED});
    EXPECT_TRUE(messages->Texts().isEmpty()) << messages->Texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(PrinterInstallTest, GhostscriptMissingFromRegistryFailsTheInstallSilently)
{
    Registry::DeleteTree(RegHive::LocalMachine, QStringLiteral("SOFTWARE\\GPL Ghostscript"));
    // Without the Ghostscript key, path lookup fails and shows nothing through the handed script.
    EXPECT_EQ(InitGsPaths(messages->Handler()), 0);
    EXPECT_EQ(InitParams(nullptr, &job), 0);
    EXPECT_TRUE(messages->Texts().isEmpty());
    platform::PrinterHandle handle = 0;
    // The failed set-up never reached the install, so no printer exists.
    EXPECT_FALSE(Spooler::OpenPrinter(QStringLiteral("Dorvak PS Printer"), &handle, platform::PRINTER_READ));
}

TEST_F(PrinterInstallTest, ExistingMonitorIsLeftAloneAndExistingPortIsNotReported)
{
    // The monitor is registered beforehand with its own library, so the install must find it
    // present and not add it again.
    platform::MonitorInfo2 monitor{QStringLiteral("Trevin"), QStringLiteral("Windows x64"),
                                   testing_support::ProgramBinFolder() + QStringLiteral("/quisk.so")};
    ASSERT_TRUE(Spooler::AddMonitor(monitor));
    // Adding the port once here means InstallPrinter meets an existing port and must not report
    // it.
    ASSERT_EQ(AddPrinterPort(messages->Handler()), 1);
    EXPECT_EQ(InstallPrinter(messages->Handler()), 1);
    EXPECT_TRUE(messages->Texts().isEmpty());
    QString library;
    Registry::QueryString(RegHive::LocalMachine,
                          QStringLiteral("SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Trevin"),
                          QStringLiteral("Driver"), &library);
    // The monitor's Driver value still names the library given above.
    EXPECT_TRUE(library.endsWith(QStringLiteral("/quisk.so")));
    // The uninstall entry is written only when the install adds the monitor itself, so with the
    // monitor already present the key is absent.
    EXPECT_EQ(Registry::OpenKey(
                  RegHive::LocalMachine,
                  QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Dorvak Port Monitor")),
              platform::ERROR_FILE_NOT_FOUND);
}

TEST_F(PrinterInstallTest, MissingDriverFileEndsTheInstallAfterTheEarlierCopies)
{
    // The file is taken from the staging folder the driver files are copied from; in the copy
    // order oem.ppd, ps5ui.dll, PSCRIPT5.DLL, PSCRIPT.HLP, PSCRIPT.NTF, it is the fourth.
    QFile::remove(platform::SystemFolder() + QStringLiteral("/spool/CPSTmp64/PSCRIPT.HLP"));
    EXPECT_EQ(InstallPrinter(messages->Handler()), 0);
    EXPECT_TRUE(messages->Texts().isEmpty());
    const QString drivers = platform::SystemFolder() + QStringLiteral("/spool/drivers/x64/");
    // Files before the missing one were copied, and the one after was not, so the copy stops at
    // the first missing file.
    EXPECT_TRUE(QFileInfo::exists(drivers + QStringLiteral("PSCRIPT5.DLL")));
    EXPECT_FALSE(QFileInfo::exists(drivers + QStringLiteral("PSCRIPT.NTF")));
}

TEST_F(PrinterInstallTest, RepairRefusedForLackOfRightsSendsAccessDenied)
{
    ASSERT_EQ(InstallPrinter(messages->Handler()), 1);
    // Administer rights are denied while reading stays allowed.
    ASSERT_TRUE(
        Spooler::SetPrinterDeniedAccess(QStringLiteral("Dorvak PS Printer"), platform::PRINTER_ACCESS_ADMINISTER));
    RecordingStatusWindow window;
    job.g_hStatusWnd = &window;
    // Removal fails with 0 and reports the system's reason to the job's status window, not through
    // a message box.
    EXPECT_EQ(ForceRemovePrinter(job), 0);
    EXPECT_EQ(window.texts, QStringList{QStringLiteral("Error :Access is denied")});
    // Reading is still allowed, so the printer counts as present.
    EXPECT_EQ(CheckPrinter(messages->Handler()), 1);
    // The removal never succeeded, so no reinstall pause was taken.
    EXPECT_TRUE(pauses.isEmpty());
}

// #23: port settings that could not be written failed the set-up without a word, and the run
// ended with nothing to say why. The message now names the settings file and the reason.
TEST_F(PrinterInstallTest, PortSettingsThatCannotBeWrittenSayWhy)
{
    // Each case blocks the port-settings write one way and gives the system text the message must
    // end with.
    const struct {
        const char* name;
        std::function<bool()> write;
        QString reason;
    } kCases[] = {
        {"a full disk",
         [this] {
             // The limit lives for this lambda's scope only, so it is lifted before the next case
             // and the final write.
             const testing_support::FileSizeLimit full(0);
             return WritePortSettings(messages->Handler());
         },
         qt_error_string(EFBIG)},
        {"a key without rights",
         [this] {
             // Access is denied and restored inside the lambda, so a failing check cannot leave
             // the key locked for the rest of the test.
             Registry::SetAccessDenied(RegHive::LocalMachine, kPortKey, true);
             const bool written = WritePortSettings(messages->Handler());
             Registry::SetAccessDenied(RegHive::LocalMachine, kPortKey, false);
             return written;
         },
         Spooler::ErrorMessage(platform::ERROR_ACCESS_DENIED)},
    };
    // The printer and its port key must exist before their settings can be written.
    ASSERT_EQ(InstallPrinter(messages->Handler()), 1);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so each message list holds only that case's box.
        messages->Clear();
        EXPECT_FALSE(c.write());
        EXPECT_EQ(messages->Texts(),
                  QStringList{QStringLiteral("Cannot write the settings of the printer's port.\n\n%1: %2")
                                  .arg(Registry::StorePath(), c.reason)});
        ASSERT_FALSE(messages->Shown().empty());
        EXPECT_EQ(messages->Shown().front().flags, platform::MB_OK | platform::MB_ICONSTOP);
    }
    messages->Clear();
    // With both blocks lifted, the same call writes and shows nothing, which proves the failures
    // came from the blocks.
    EXPECT_TRUE(WritePortSettings(messages->Handler()));
    EXPECT_TRUE(messages->Texts().isEmpty());
}

TEST_F(PrinterInstallTest, StoppedSpoolerShowsItsMessageAndFails)
{
    Spooler::SetServiceRunning(false);
    // InitPrinter fails with 0 once it finds the spooler stopped.
    EXPECT_EQ(InitPrinter(job), 0);
    EXPECT_EQ(
        messages->Texts().value(0),
        QStringLiteral("Check \"Print Spooler\" service status. Start the service if its not running and try again."));
    // This box has only OK, no icon.
    EXPECT_EQ(messages->Shown().front().flags, unsigned{platform::MB_OK});
}

TEST_F(PrinterInstallTest, ThirtyTwoBitNamesUseTheirOwnFolderAndLibrary)
{
    g_bIs64BitOS = false;
    // The names are derived from the 64-bit flag, so they must be recomputed after changing it.
    SetMonitorNames();
    EXPECT_EQ(g_pszEnvironment, QStringLiteral("Windows NT x86"));
    EXPECT_EQ(g_pszMonitorDll, QStringLiteral("quisk.so"));
    ASSERT_EQ(InstallPrinter(messages->Handler()), 1);
    // The 32-bit driver folder is w32x86, not x64.
    EXPECT_TRUE(QFileInfo::exists(platform::SystemFolder() + QStringLiteral("/spool/drivers/w32x86/oem.ppd")));
}

}  // namespace
}  // namespace printer_tests
