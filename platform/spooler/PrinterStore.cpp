/*
 * Keeps port monitors, their ports, printer drivers and printers as registry keys under the
 * machine's Print key, and keeps the user's default printer as the Device value of the current
 * user's Windows key. The static *Key helpers build every object's key path. Most add and delete
 * calls first check that the object exists and what it refers to (a printer's port and driver,
 * which printers still use a port or driver), and only then write or remove the key tree.
 * Per-printer job parameters live only in m_parameters, keyed by the lower-cased printer name.
 * That entry is dropped when a printer of that name is added or deleted.
 */
#include "platform/spooler/PrinterStore.h"

#include "platform/registry/Registry.h"

#include <QDir>

namespace platform::spooler {
namespace {

const QString kPrint = QStringLiteral("SYSTEM\\CurrentControlSet\\Control\\Print");
const QString kMonitors = kPrint + QStringLiteral("\\Monitors");
const QString kPrinters = kPrint + QStringLiteral("\\Printers");
const QString kEnvironments = kPrint + QStringLiteral("\\Environments");
const QString kDefaultKey = QStringLiteral(
    "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows");
const QString kDevice = QStringLiteral("Device");
constexpr long ERROR_INVALID_ENVIRONMENT = 1805;
constexpr long ERROR_UNKNOWN_PRINT_MONITOR = 3000;

// An object exists exactly when its key opens with ERROR_SUCCESS; any other status, access
// refusals included, counts as absent.
bool KeyExists(const QString& path)
{
    return Registry::OpenKey(RegHive::LocalMachine, path) == ERROR_SUCCESS;
}

// The value starts empty and is returned whatever status the query gives.
QString ReadText(const QString& path, const QString& name)
{
    QString value;
    Registry::QueryString(RegHive::LocalMachine, path, name, &value);
    return value;
}

// A missing or unreadable value gives `fallback`. For example, GetPrinter reads PaperSize with
// DMPAPER_A4 so that an older printer key without it still reports A4.
quint32 ReadNumber(const QString& path, const QString& name, quint32 fallback = 0)
{
    quint32 value = fallback;
    if (Registry::QueryDword(RegHive::LocalMachine, path, name, &value) != ERROR_SUCCESS)
        return fallback;
    return value;
}

// The first sub-key of `parent` for which the key that `keyOf` names exists, or "".
QString FirstSubKeyHolding(const QString& parent,
                           const std::function<QString(const QString&)>& keyOf)
{
    for (const QString& name : Registry::SubKeys(RegHive::LocalMachine, parent)) {
        if (KeyExists(keyOf(name)))
            return name;
    }
    return {};
}

QString CurrentDefault()
{
    QString current;
    Registry::QueryString(RegHive::CurrentUser, kDefaultKey, kDevice, &current);
    return current;
}

// Maps registry success to 0, the success code every store call returns; any other status passes
// through unchanged.
long Status(long status)
{
    return status == ERROR_SUCCESS ? 0 : status;
}

}  // namespace

QString PrinterStore::MonitorKey(const QString& monitor)
{
    return kMonitors + QLatin1Char('\\') + monitor;
}

QString PrinterStore::PortKey(const QString& monitor, const QString& port)
{
    return MonitorKey(monitor) + QStringLiteral("\\Ports\\") + port;
}

QString PrinterStore::PrinterKey(const QString& printer)
{
    return kPrinters + QLatin1Char('\\') + printer;
}

QString PrinterStore::DriverKey(const QString& environment, const QString& driver)
{
    return kEnvironments + QLatin1Char('\\') + environment
           + QStringLiteral("\\Drivers\\Version-3\\") + driver;
}

// Compares without case, so "windows x64" also gives "x64". The empty answer is what AddMonitor
// and GetPrinterDriverDirectory treat as ERROR_INVALID_ENVIRONMENT.
QString PrinterStore::EnvironmentFolder(const QString& environment)
{
    if (environment.compare(QStringLiteral("Windows x64"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("x64");
    if (environment.compare(QStringLiteral("Windows NT x86"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("w32x86");
    return {};
}

QStringList PrinterStore::Monitors() const
{
    return Registry::SubKeys(RegHive::LocalMachine, kMonitors);
}

bool PrinterStore::MonitorExists(const QString& name) const
{
    return KeyExists(MonitorKey(name));
}

// The checks run from cheapest to dearest: environment, then duplicate name, then `loads`. A
// library is therefore never loaded for a monitor that is refused for its environment or name.
long PrinterStore::AddMonitor(const MonitorInfo2& info,
                              const std::function<bool(const QString&)>& loads)
{
    std::lock_guard guard(m_lock);
    if (EnvironmentFolder(info.pEnvironment).isEmpty())
        return ERROR_INVALID_ENVIRONMENT;
    if (MonitorExists(info.pName))
        return ERROR_PRINT_MONITOR_ALREADY_INSTALLED;
    if (!loads(info.pDLLName))
        return ERROR_MOD_NOT_FOUND;
    const QString key = MonitorKey(info.pName);
    // The empty Ports sub-key is created at once, so the monitor can take ports through AddPort
    // and DeleteMonitor can list them.
    Registry::CreateKey(RegHive::LocalMachine, key + QStringLiteral("\\Ports"));
    Registry::SetString(RegHive::LocalMachine, key, QStringLiteral("Driver"), info.pDLLName);
    Registry::SetString(RegHive::LocalMachine, key, QStringLiteral("Environment"),
                        info.pEnvironment);
    return 0;
}

long PrinterStore::DeleteMonitor(const QString& name)
{
    std::lock_guard guard(m_lock);
    const QString key = MonitorKey(name);
    if (!KeyExists(key))
        return ERROR_UNKNOWN_PRINT_MONITOR;
    // A monitor is refused while any printer's Port value names one of its ports, compared without
    // case.
    for (const QString& port :
         Registry::SubKeys(RegHive::LocalMachine, key + QStringLiteral("\\Ports"))) {
        if (AnyPrinterUses(QStringLiteral("Port"), port))
            return ERROR_PRINT_MONITOR_IN_USE;
    }
    return Status(Registry::DeleteTree(RegHive::LocalMachine, key));
}

// The result is AddPort's status for the configuration channel, so a created key returns the
// registry's own status rather than one mapped through Status.
quint32 PrinterStore::AddPort(const QString& monitor, const QString& port)
{
    std::lock_guard guard(m_lock);
    if (port.isEmpty())
        return ERROR_INVALID_PARAMETER;
    // Port names are unique across all monitors: a port already held by any monitor is refused,
    // not only one under `monitor`.
    if (!MonitorOfPort(port).isEmpty())
        return ERROR_ALREADY_EXISTS;
    return static_cast<quint32>(Registry::CreateKey(RegHive::LocalMachine, PortKey(monitor, port)));
}

long PrinterStore::DeletePort(const QString& port)
{
    std::lock_guard guard(m_lock);
    const QString monitor = MonitorOfPort(port);
    if (monitor.isEmpty())
        return ERROR_UNKNOWN_PORT;
    if (AnyPrinterUses(QStringLiteral("Port"), port))
        return ERROR_BUSY;
    return Status(Registry::DeleteTree(RegHive::LocalMachine, PortKey(monitor, port)));
}

// The file check runs before the lock is taken, since it only reads the folder.
long PrinterStore::AddPrinterDriver(const DriverInfo3& info, const QString& folder)
{
    // The driver's files must be in the driver folder; their names compare without case.
    const QStringList present = QDir(folder).entryList(QDir::Files);
    QStringList files{info.pDriverPath, info.pDataFile, info.pConfigFile};
    // The help file is optional, but every dependent file must be present; QDir::Files lists only
    // plain files in `folder`, not its subfolders.
    if (!info.pHelpFile.isEmpty())
        files << info.pHelpFile;
    files << info.pDependentFiles;
    for (const QString& file : files) {
        if (!present.contains(file, Qt::CaseInsensitive))
            return ERROR_FILE_NOT_FOUND;
    }
    std::lock_guard guard(m_lock);
    const QString key = DriverKey(info.pEnvironment, info.pName);
    // Any failure to create the key is reported as ERROR_ACCESS_DENIED, whatever status the
    // registry gave.
    if (Registry::CreateKey(RegHive::LocalMachine, key) != ERROR_SUCCESS)
        return ERROR_ACCESS_DENIED;
    const auto set = [&key](const char* name, const QString& value) {
        Registry::SetString(RegHive::LocalMachine, key, QString::fromLatin1(name), value);
    };
    Registry::SetDword(RegHive::LocalMachine, key, QStringLiteral("Version"), info.cVersion);
    set("Driver", info.pDriverPath);
    set("Data File", info.pDataFile);
    set("Configuration File", info.pConfigFile);
    set("Help File", info.pHelpFile);
    set("Dependent Files", info.pDependentFiles.join(QLatin1Char(';')));
    set("Monitor", info.pMonitorName);
    set("Datatype", info.pDefaultDataType);
    return 0;
}

long PrinterStore::DeletePrinterDriver(const QString& environment, const QString& name)
{
    std::lock_guard guard(m_lock);
    const QString key = DriverKey(environment, name);
    if (!KeyExists(key))
        return ERROR_UNKNOWN_PRINTER_DRIVER;
    // The driver is found in use through each printer's "Printer Driver" value, compared without
    // case and regardless of the printer's environment.
    if (AnyPrinterUses(QStringLiteral("Printer Driver"), name))
        return ERROR_PRINTER_DRIVER_IN_USE;
    return Status(Registry::DeleteTree(RegHive::LocalMachine, key));
}

bool PrinterStore::PrinterExists(const QString& printer) const
{
    return KeyExists(PrinterKey(printer));
}

// DeniedAccess holds the access bits refused on this printer; a missing value reads as 0 and
// refuses nothing. Asking for bits that overlap it, such as PRINTER_ACCESS_USE when that bit is
// stored, gives ERROR_ACCESS_DENIED.
long PrinterStore::CheckAccess(const QString& printer, quint32 access) const
{
    const QString key = PrinterKey(printer);
    const long status = Registry::OpenKey(RegHive::LocalMachine, key);
    if (status == ERROR_ACCESS_DENIED)
        return ERROR_ACCESS_DENIED;
    // An empty name is refused even when its key opens, because PrinterKey("") names the Printers
    // key itself.
    if (status != ERROR_SUCCESS || printer.isEmpty())
        return ERROR_INVALID_PRINTER_NAME;
    if ((ReadNumber(key, QStringLiteral("DeniedAccess")) & access) != 0)
        return ERROR_ACCESS_DENIED;
    return 0;
}

long PrinterStore::AddPrinter(const PrinterInfo2& info)
{
    std::lock_guard guard(m_lock);
    const QString key = PrinterKey(info.pPrinterName);
    // A backslash would nest the printer under another key path. Names starting with ',' are kept
    // apart from the ",XcvMonitor " names that OpenPrinter treats as monitor channels.
    if (info.pPrinterName.isEmpty() || info.pPrinterName.contains(QLatin1Char('\\'))
        || info.pPrinterName.startsWith(QLatin1Char(',')))
        return ERROR_INVALID_PRINTER_NAME;
    if (KeyExists(key))
        return ERROR_PRINTER_ALREADY_EXISTS;
    if (MonitorOfPort(info.pPortName).isEmpty())
        return ERROR_UNKNOWN_PORT;
    if (!DriverExists(info.pDriverName))
        return ERROR_UNKNOWN_PRINTER_DRIVER;
    Registry::CreateKey(RegHive::LocalMachine, key);
    // A new printer starts without parameters even if a printer of the same name held some earlier
    // in this process.
    m_parameters.erase(info.pPrinterName.toLower());
    const auto text = [&key](const char* name, const QString& value) {
        Registry::SetString(RegHive::LocalMachine, key, QString::fromLatin1(name), value);
    };
    const auto number = [&key](const char* name, quint32 value) {
        Registry::SetDword(RegHive::LocalMachine, key, QString::fromLatin1(name), value);
    };
    text("Name", info.pPrinterName);
    text("Port", info.pPortName);
    text("Printer Driver", info.pDriverName);
    text("Print Processor", info.pPrintProcessor);
    text("Datatype", info.pDatatype);
    number("Attributes", info.Attributes);
    number("Priority", info.Priority);
    number("Default Priority", info.DefaultPriority);
    // Every new printer starts with A4 paper and orientation 1; SetPrinter can change both later.
    number("PaperSize", DMPAPER_A4);
    number("Orientation", 1);
    // The first printer added becomes the default printer; later ones leave the default alone.
    if (CurrentDefault().isEmpty()) {
        Registry::CreateKey(RegHive::CurrentUser, kDefaultKey);
        Registry::SetString(RegHive::CurrentUser, kDefaultKey, kDevice, info.pPrinterName);
    }
    return 0;
}

long PrinterStore::DeletePrinter(const QString& printer)
{
    std::lock_guard guard(m_lock);
    // The default is cleared before the tree is deleted, so it is gone even when the delete then
    // fails or the printer key was already missing.
    if (CurrentDefault().compare(printer, Qt::CaseInsensitive) == 0)
        Registry::DeleteValue(RegHive::CurrentUser, kDefaultKey, kDevice);
    m_parameters.erase(printer.toLower());
    return Status(Registry::DeleteTree(RegHive::LocalMachine, PrinterKey(printer)));
}

long PrinterStore::GetPrinter(const QString& printer, PrinterInfo2* info) const
{
    std::lock_guard guard(m_lock);
    const QString key = PrinterKey(printer);
    if (!KeyExists(key))
        return ERROR_INVALID_PRINTER_NAME;
    // An unknown printer is reported before a null `info`, so a null buffer gives
    // ERROR_INSUFFICIENT_BUFFER only for a printer that exists.
    if (info == nullptr)
        return ERROR_INSUFFICIENT_BUFFER;
    info->pPrinterName = ReadText(key, QStringLiteral("Name"));
    info->pPortName = ReadText(key, QStringLiteral("Port"));
    info->pDriverName = ReadText(key, QStringLiteral("Printer Driver"));
    info->pPrintProcessor = ReadText(key, QStringLiteral("Print Processor"));
    info->pDatatype = ReadText(key, QStringLiteral("Datatype"));
    info->Attributes = ReadNumber(key, QStringLiteral("Attributes"));
    info->Priority = ReadNumber(key, QStringLiteral("Priority"));
    info->DefaultPriority = ReadNumber(key, QStringLiteral("Default Priority"));
    info->hasDevMode = true;
    info->devMode = DevMode{};
    // Keeps at most the first 31 characters of the stored name.
    info->devMode.dmDeviceName = info->pPrinterName.left(31);
    info->devMode.dmPaperSize = static_cast<qint16>(
        ReadNumber(key, QStringLiteral("PaperSize"), DMPAPER_A4));
    info->devMode.dmOrientation = static_cast<qint16>(
        ReadNumber(key, QStringLiteral("Orientation"), 1));
    return 0;
}

long PrinterStore::SetPrinter(const QString& printer, const PrinterInfo2& info)
{
    std::lock_guard guard(m_lock);
    const QString key = PrinterKey(printer);
    if (!KeyExists(key))
        return ERROR_INVALID_PRINTER_NAME;
    Registry::SetDword(RegHive::LocalMachine, key, QStringLiteral("Attributes"), info.Attributes);
    Registry::SetDword(RegHive::LocalMachine, key, QStringLiteral("Priority"), info.Priority);
    Registry::SetDword(RegHive::LocalMachine, key, QStringLiteral("Default Priority"),
                       info.DefaultPriority);
    // Without a device mode only the attributes and priorities change; the stored paper size and
    // orientation stay.
    if (info.hasDevMode) {
        // The signed 16-bit field goes through quint16 before being stored as a DWORD. For
        // example, -1 is stored as 65535, and GetPrinter's cast back to qint16 gives -1 again.
        Registry::SetDword(RegHive::LocalMachine, key, QStringLiteral("PaperSize"),
                           static_cast<quint16>(info.devMode.dmPaperSize));
        Registry::SetDword(RegHive::LocalMachine, key, QStringLiteral("Orientation"),
                           static_cast<quint16>(info.devMode.dmOrientation));
    }
    return 0;
}

long PrinterStore::SetDeniedAccess(const QString& printer, quint32 deniedAccess)
{
    std::lock_guard guard(m_lock);
    const QString key = PrinterKey(printer);
    if (!KeyExists(key))
        return ERROR_INVALID_PRINTER_NAME;
    return Status(Registry::SetDword(RegHive::LocalMachine, key, QStringLiteral("DeniedAccess"),
                                     deniedAccess));
}

// Reads without the lock. A printer whose key or Attributes value is missing reads 0, so it counts
// as not direct.
bool PrinterStore::IsDirect(const QString& printer) const
{
    return (ReadNumber(PrinterKey(printer), QStringLiteral("Attributes"))
            & PRINTER_ATTRIBUTE_DIRECT)
           != 0;
}

long PrinterStore::PortOf(const QString& printer, QString* port, QString* monitorLibrary) const
{
    std::lock_guard guard(m_lock);
    *port = ReadText(PrinterKey(printer), QStringLiteral("Port"));
    const QString monitor = MonitorOfPort(*port);
    if (monitor.isEmpty())
        return ERROR_UNKNOWN_PORT;
    *monitorLibrary = ReadText(MonitorKey(monitor), QStringLiteral("Driver"));
    return 0;
}

void PrinterStore::SetParameters(const QString& printer, const QString& parameters)
{
    std::lock_guard guard(m_lock);
    // Keys are lower-cased here and in Parameters, so "Office" and "OFFICE" share one entry.
    m_parameters[printer.toLower()] = parameters;
}

QString PrinterStore::Parameters(const QString& printer) const
{
    std::lock_guard guard(m_lock);
    const auto it = m_parameters.find(printer.toLower());
    // A printer without parameters gives an empty string.
    return it == m_parameters.end() ? QString() : it->second;
}

long PrinterStore::DefaultPrinter(QString* name) const
{
    const QString current = CurrentDefault();
    if (current.isEmpty())
        return ERROR_FILE_NOT_FOUND;
    *name = current;
    return 0;
}

long PrinterStore::SetDefaultPrinter(const QString& name)
{
    std::lock_guard guard(m_lock);
    // Existence is checked under the lock, so the printer cannot be deleted between the check and
    // the write.
    if (name.isEmpty() || !KeyExists(PrinterKey(name)))
        return ERROR_INVALID_PRINTER_NAME;
    // The printer's own Name value is stored rather than `name`, so the default keeps the spelling
    // the printer was added with.
    const QString stored = ReadText(PrinterKey(name), QStringLiteral("Name"));
    Registry::CreateKey(RegHive::CurrentUser, kDefaultKey);
    return Status(Registry::SetString(RegHive::CurrentUser, kDefaultKey, kDevice, stored));
}

QString PrinterStore::MonitorOfPort(const QString& port) const
{
    // The monitor that owns `port` is the first monitor holding a Ports\<port> key, or "" when
    // none does; AddPort's uniqueness check means at most one should hold it.
    return FirstSubKeyHolding(kMonitors,
                              [&](const QString& monitor) { return PortKey(monitor, port); });
}

// Every printer key is read in turn and compared without case, so the cost grows with the number
// of printers.
bool PrinterStore::AnyPrinterUses(const QString& valueName, const QString& value) const
{
    for (const QString& printer : Registry::SubKeys(RegHive::LocalMachine, kPrinters)) {
        if (ReadText(PrinterKey(printer), valueName).compare(value, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// A driver counts as installed when any environment has a key for it.
bool PrinterStore::DriverExists(const QString& driver) const
{
    return !FirstSubKeyHolding(kEnvironments, [&](const QString& environment) {
                return DriverKey(environment, driver);
            }).isEmpty();
}

}  // namespace platform::spooler
