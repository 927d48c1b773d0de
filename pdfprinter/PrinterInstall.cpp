/*
 * Installs and removes the virtual printer through the platform Spooler and Registry wrappers.
 * InstallPrinter runs its steps in a fixed order: the Ghostscript paths, the port monitor, the
 * port, then the driver files, the driver, the printer and the port's settings. The first step
 * that does not return 1 ends it with 0. Removal purges the queue first and only then deletes the
 * printer, the driver, the port and the monitor. Failures are shown through the handler each
 * caller passes in, or recorded in the user's profile. The one piece of shared state is the
 * engine's replaceable sleep function, which a mutex guards.
 */
#include "pdfprinter/PrinterInstall.h"

#include "pdfprinter/EngineNames.h"
#include "pdfprinter/EngineTexts.h"
#include "pdfprinter/GhostscriptPaths.h"
#include "pdfprinter/PrintJob.h"
#include "pdfprinter/StatusWindow.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/Spooler.h"
#include "platform/system/MessageBox.h"
#include "platform/system/SystemPaths.h"

#include <QFile>
#include <QThread>

#include <mutex>
#include <utility>

using platform::PrinterHandle;
using platform::RegHive;
using platform::Registry;
using platform::Spooler;

namespace {

// Byte limits handed to the spooler for the monitor list, the driver folder path and AddPort's
// reply.
constexpr quint32 kMonitorListBytes = 8192;
constexpr quint32 kDriverFolderBytes = 260;
constexpr quint32 kAddPortOutputBytes = 260;
// The pause after a forced removal; it goes through EngineSleep so that tests can replace it.
constexpr int kRemovalPauseMs = 3000;
constexpr quint32 kProfileInstallFailed = 2;

const char* const kDriverFiles[] = {"/oem.ppd", "/ps5ui.dll", "/PSCRIPT5.DLL", "/PSCRIPT.HLP",
                                    "/PSCRIPT.NTF"};

// Guards g_sleep. SetEngineSleep may replace it on one thread while EngineSleep reads it on
// another. An empty g_sleep means the real sleep.
std::mutex g_sleepLock;
pdfprinter::SleepFunction g_sleep;

QString ErrorText(long code)
{
    return Spooler::ErrorMessage(code);
}

// Records the failed install as the value "Install" in the user's profile section. The key is
// created first so that the write has a key to land in.
void NoteInstallFailure()
{
    const QString key = pdfprinter::kAppProfileKey + QLatin1Char('\\') + pdfprinter::kSectionName;
    Registry::CreateKey(RegHive::CurrentUser, key);
    Registry::SetDword(RegHive::CurrentUser, key, QStringLiteral("Install"), kProfileInstallFailed);
}

// The staging folder of the driver files under the system folder: the 64-bit copy on a 64-bit
// system, otherwise the 32-bit one.
QString DriverFilesFolder()
{
    return platform::SystemFolder()
           + (g_bIs64BitOS ? QStringLiteral("/spool/CPSTmp64") : QStringLiteral("/spool/CPSTmp"));
}

// Copies the five staged files into the spooler's driver folder. An existing target is removed
// first, because QFile::copy does not overwrite. The first file that cannot be removed or copied
// fails the whole copy, and the files copied before it stay in place.
bool CopyDriverFiles(const QString& driverFolder)
{
    const QString from = DriverFilesFolder();
    for (const char* file : kDriverFiles) {
        const QString name = QString::fromLatin1(file);
        const QString target = driverFolder + name;
        if (QFile::exists(target) && !QFile::remove(target))
            return false;
        if (!QFile::copy(from + name, target))
            return false;
    }
    return true;
}

bool AddDriverAndPrinter()
{
    platform::DriverInfo3 driver;
    // The five file names match those CopyDriverFiles put into the driver folder. The driver is
    // registered under the printer's own name, and pDriverName below refers back to it.
    driver.cVersion = 3;
    driver.pName = pdfprinter::kPrinterName;
    driver.pEnvironment = g_pszEnvironment;
    driver.pDriverPath = QStringLiteral("PSCRIPT5.DLL");
    driver.pDataFile = QStringLiteral("OEM.PPD");
    driver.pConfigFile = QStringLiteral("PS5UI.DLL");
    driver.pHelpFile = QStringLiteral("PSCRIPT.HLP");
    driver.pDependentFiles = QStringList{QStringLiteral("PSCRIPT.NTF")};
    driver.pMonitorName = QString();
    driver.pDefaultDataType = QStringLiteral("RAW");
    if (!Spooler::AddPrinterDriver(driver))
        return false;

    platform::PrinterInfo2 printer;
    printer.pPrinterName = pdfprinter::kPrinterName;
    printer.pPortName = pdfprinter::kPortName;
    printer.pDriverName = pdfprinter::kPrinterName;
    printer.pPrintProcessor = QStringLiteral("WinPrint");
    printer.pDatatype = QStringLiteral("RAW");
    // Queued, not direct: jobs are despooled several at once while the next items are laid out.
    printer.Attributes = platform::PRINTER_ATTRIBUTE_QUEUED;
    printer.Priority = 1;
    printer.DefaultPriority = 1;
    // A handle of 0 means the printer was not added. The driver registered above stays in place.
    const PrinterHandle handle = Spooler::AddPrinter(printer);
    if (handle == 0)
        return false;
    // The paper size becomes the user-defined one; a failure here changes nothing else.
    platform::PrinterInfo2 current;
    if (Spooler::GetPrinter(handle, &current) && current.hasDevMode) {
        current.devMode.dmPaperSize = platform::DMPAPER_USER;
        Spooler::SetPrinter(handle, current);
    }
    Spooler::ClosePrinter(handle);
    return true;
}

// Says that the port's settings cannot be written, with the store file and the reason.
void TellPortSettingsFailure(const platform::MessageHandler& showMessage, long status)
{
    // ERROR_CANTWRITE already has its reason from the registry layer. Any other status is shown as
    // the store's path followed by the system text of the code.
    const QString reason = status == platform::ERROR_CANTWRITE
                               ? Registry::LastWriteFailure()
                               : QStringLiteral("%1: %2").arg(Registry::StorePath(),
                                                              ErrorText(status));
    platform::ShowMessage(
        showMessage, pdfprinter::TextWithReason(pdfprinter::kMsgCannotWritePortSettings, reason),
        platform::MB_OK | platform::MB_ICONSTOP);
}

// The first failure of the port's values, ERROR_SUCCESS when every one was written.
long WritePortValues(const QString& key)
{
    // The command is the companion program in this module's folder. The strings are written before
    // the numbers, and the first nonzero status stops the rest, so a failure can leave the earlier
    // values written.
    const QString command = GetModuleFolder() + QLatin1Char('/') + pdfprinter::kCompanionName;
    const std::pair<const char*, QString> texts[] = {{"Command", command},
                                                     {"Printer", pdfprinter::kPrinterName}};
    const std::pair<const char*, quint32> numbers[] = {
        {"ShowWindow", 2}, {"RunUser", 0}, {"Delay", 300}, {"Output", 0}};
    for (const auto& [name, value] : texts) {
        if (const long status = Registry::SetString(RegHive::LocalMachine, key,
                                                    QString::fromLatin1(name), value))
            return status;
    }
    for (const auto& [name, value] : numbers) {
        if (const long status = Registry::SetDword(RegHive::LocalMachine, key,
                                                   QString::fromLatin1(name), value))
            return status;
    }
    return platform::ERROR_SUCCESS;
}

// Opens the printer with full access; 0 when it does not open.
PrinterHandle OpenForAdministration()
{
    PrinterHandle handle = 0;
    Spooler::OpenPrinter(pdfprinter::kPrinterName, &handle, platform::PRINTER_ALL_ACCESS);
    return handle;
}

}  // namespace

bool WritePortSettings(const platform::MessageHandler& showMessage)
{
    // The key is created only when opening it fails. The working folder is made before any value
    // is written; when it cannot be made, this returns false without showing a message of its own.
    const QString& key = pdfprinter::kPortSettingsKey;
    long status = Registry::OpenKey(RegHive::LocalMachine, key);
    if (status != platform::ERROR_SUCCESS)
        status = Registry::CreateKey(RegHive::LocalMachine, key);
    if (status == platform::ERROR_SUCCESS) {
        if (!platform::CreateWorkingFolder())
            return false;
        status = WritePortValues(key);
    }
    // A damaged store has been reported already, once.
    if (status != platform::ERROR_SUCCESS && status != platform::ERROR_REGISTRY_CORRUPT)
        TellPortSettingsFailure(showMessage, status);
    return status == platform::ERROR_SUCCESS;
}

namespace pdfprinter {

// The swap happens under the lock, so the caller gets back exactly the function it replaced and
// can restore it later.
SleepFunction SetEngineSleep(SleepFunction sleep)
{
    std::lock_guard guard(g_sleepLock);
    std::swap(g_sleep, sleep);
    return sleep;
}

void EngineSleep(int milliseconds)
{
    // The function is copied under the lock and called outside it, so a long pause never blocks
    // SetEngineSleep.
    SleepFunction sleep;
    {
        std::lock_guard guard(g_sleepLock);
        sleep = g_sleep;
    }
    if (sleep)
        sleep(milliseconds);
    else
        QThread::msleep(static_cast<unsigned long>(milliseconds));
}

}  // namespace pdfprinter

// The steps run strictly in sequence. Each step runs only when the one before it returned 1.
int InstallPrinter(const platform::MessageHandler& showMessage)
{
    TraceLine("InstallPrinter");
    if (InitGsPaths(showMessage) != 1)
        return 0;
    if (AddPortMonitor(showMessage) != 1)
        return 0;
    if (AddPrinterPort(showMessage) != 1)
        return 0;
    if (InstallPrinterWin(showMessage) != 1)
        return 0;
    return 1;
}

// Returns 1 at once when the monitor is already listed (exact case), so a repeated install does
// not add it twice. Otherwise it adds the monitor DLL from this module's folder and registers an
// uninstall entry. The results of those registry writes are not checked.
int AddPortMonitor(const platform::MessageHandler& showMessage)
{
    TraceLine("AddPortMonitor");
    QStringList monitors;
    if (!Spooler::EnumMonitors(kMonitorListBytes, &monitors))
        return 0;
    if (monitors.contains(g_pszMonitorName, Qt::CaseSensitive))
        return 1;
    const QString systemFolder = platform::SystemFolder();
    platform::MonitorInfo2 monitor;
    monitor.pName = g_pszMonitorName;
    monitor.pEnvironment = g_pszEnvironment;
    monitor.pDLLName = GetModuleFolder() + QLatin1Char('/') + g_pszMonitorDll;
    if (!Spooler::AddMonitor(monitor)) {
        platform::ShowMessage(showMessage, ErrorText(Spooler::LastError()),
                              platform::MB_OK | platform::MB_ICONINFORMATION);
        return 0;
    }
    const QString key = pdfprinter::kUninstallRoot + QLatin1Char('\\') + g_pszUninstallKey;
    Registry::CreateKey(RegHive::LocalMachine, key);
    Registry::SetString(RegHive::LocalMachine, key, QStringLiteral("DisplayName"),
                        pdfprinter::kUninstallDisplayName);
    Registry::SetString(RegHive::LocalMachine, key, QStringLiteral("UninstallString"),
                        systemFolder + QLatin1Char('/') + g_pszUninstaller);
    return 1;
}

int AddPrinterPort(const platform::MessageHandler& showMessage)
{
    TraceLine("AddPrinterPort");
    // The port is added through the Xcv channel, which must be opened with server administration
    // rights. A failure to open it is also noted in the profile.
    PrinterHandle channel = 0;
    if (!Spooler::OpenPrinter(pdfprinter::kXcvChannel, &channel,
                              platform::SERVER_ACCESS_ADMINISTER)) {
        platform::ShowMessage(showMessage, ErrorText(Spooler::LastError()),
                              platform::MB_OK | platform::MB_ICONINFORMATION);
        NoteInstallFailure();
        return 0;
    }
    // The port name as UTF-16 with its terminator.
    QByteArray input(reinterpret_cast<const char*>(pdfprinter::kPortName.utf16()),
                     (pdfprinter::kPortName.size() + 1) * 2);
    QByteArray output;
    quint32 status = 0;
    if (!Spooler::XcvData(channel, QStringLiteral("AddPort"), input, kAddPortOutputBytes, &output,
                          &status)) {
        platform::ShowMessage(showMessage, ErrorText(static_cast<long>(status)),
                              platform::MB_OK | platform::MB_ICONINFORMATION);
        NoteInstallFailure();
    }
    Spooler::ClosePrinter(channel);
    return 1;
}

// Finds the spooler's driver folder for this environment, copies the files there, adds the driver
// and the printer, then writes the port settings. Each stage returns 0 before the next one runs if
// it fails.
int InstallPrinterWin(const platform::MessageHandler& showMessage)
{
    TraceLine("InstallPrinterWin");
    QString driverFolder;
    if (!Spooler::GetPrinterDriverDirectory(g_pszEnvironment, kDriverFolderBytes, &driverFolder))
        return 0;
    if (!CopyDriverFiles(driverFolder))
        return 0;
    if (!AddDriverAndPrinter())
        return 0;
    return WritePortSettings(showMessage) ? 1 : 0;
}

int ForceRemovePrinter(const pdfprinter::PrintJob& job)
{
    TraceLine("ForceRemovePrinter");
    // Nothing is removed unless the purge succeeds. Only ERROR_ACCESS_DENIED reaches the status
    // window; any other refusal returns 0 without a message. The results of the four removals are
    // not checked, and the pause follows them.
    if (!StopPrinter()) {
        if (Spooler::LastError() != platform::ERROR_ACCESS_DENIED)
            return 0;
        if (job.g_hStatusWnd != nullptr)
            job.g_hStatusWnd->SendConversionStatus(pdfprinter::kStatusAccessDenied);
        return 0;
    }
    RemovePrinter();
    RemovePrinterDriver();
    RemovePrinterPort();
    RemovePortMonitor();
    pdfprinter::EngineSleep(kRemovalPauseMs);
    return 1;
}

bool StopPrinter()
{
    TraceLine("StopPrinter");
    const PrinterHandle handle = OpenForAdministration();
    if (handle == 0)
        return false;
    const bool purged = Spooler::SetPrinterCommand(handle, platform::PRINTER_CONTROL_PURGE);
    // ClosePrinter may overwrite the thread's last error. The purge's error is therefore saved and
    // set back, because ForceRemovePrinter reads it after this returns.
    const long error = Spooler::LastError();
    Spooler::ClosePrinter(handle);
    Spooler::SetLastError(error);
    return purged;
}

bool RemovePrinter()
{
    TraceLine("RemovePrinter");
    const PrinterHandle handle = OpenForAdministration();
    if (handle == 0)
        return false;
    const bool deleted = Spooler::DeletePrinter(handle);
    Spooler::ClosePrinter(handle);
    return deleted;
}

bool RemovePrinterDriver()
{
    TraceLine("RemovePrinterDriver");
    return Spooler::DeletePrinterDriver(g_pszEnvironment, pdfprinter::kPrinterName);
}

bool RemovePrinterPort()
{
    TraceLine("RemovePrinterPort");
    return Spooler::DeletePort(pdfprinter::kPortName);
}

bool RemovePortMonitor()
{
    TraceLine("RemovePortMonitor");
    return Spooler::DeleteMonitor(g_pszEnvironment, g_pszMonitorName);
}

// Runs on the GUI thread while the worker may still be printing. A printer that does not open is
// skipped without a message; only a refused purge shows the system's text.
void PurgePrinterQueue(const platform::MessageHandler& showMessage)
{
    TraceLine("PurgePrinterQueue");
    const PrinterHandle handle = OpenForAdministration();
    if (handle == 0)
        return;
    platform::PrinterInfo2 info;
    Spooler::GetPrinter(handle, &info);
    if (!Spooler::SetPrinterCommand(handle, platform::PRINTER_CONTROL_PURGE))
        platform::ShowMessage(showMessage, ErrorText(Spooler::LastError()), platform::MB_OK);
    Spooler::ClosePrinter(handle);
}
