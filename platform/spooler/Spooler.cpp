#include "platform/spooler/Spooler.h"

#include "platform/monitor/MonitorInterface.h"
#include "platform/registry/Registry.h"
#include "platform/system/SystemPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

Q_LOGGING_CATEGORY(lcSpooler, "pagevane.spooler")

namespace platform {
namespace {

const QString kPrint = QStringLiteral("SYSTEM\\CurrentControlSet\\Control\\Print");
const QString kMonitors = kPrint + QStringLiteral("\\Monitors");
const QString kPrinters = kPrint + QStringLiteral("\\Printers");
const QString kEnvironments = kPrint + QStringLiteral("\\Environments");
const QString kDefaultKey = QStringLiteral("Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows");
const QString kXcvPrefix = QStringLiteral(",XcvMonitor ");
constexpr long ERROR_UNKNOWN_PRINT_MONITOR = 3000;
constexpr long ERROR_INVALID_ENVIRONMENT = 1805;
constexpr long ERROR_ACCESS_DENIED_ = ERROR_ACCESS_DENIED;
constexpr quint32 kMonitorInfo1Size = 8;  // one pointer per entry

thread_local long t_lastError = 0;
thread_local quint64 t_failedJobs = 0;
thread_local QString t_jobFailure;
std::atomic<bool> g_serviceRunning{true};

struct Handle {
    bool xcv = false;
    QString name;  // printer name, or the monitor's name for a configuration channel
    quint32 access = 0;
    quint32 jobId = 0;
    QString docName;
    QByteArray data;
};

std::recursive_mutex g_lock;  // the handle table and every read-modify-write of the store
std::map<PrinterHandle, Handle> g_handles;
PrinterHandle g_nextHandle = 1;
std::atomic<quint32> g_nextJob{1};

// Jobs on their way to a port, for purging.
struct ActiveJob {
    QString printer;
    const PvMonitorFunctions* functions = nullptr;
    PvMonitorPort* port = nullptr;
    bool cancelled = false;
};
std::mutex g_activeLock;
std::map<quint32, ActiveJob> g_active;

bool Fail(long code)
{
    t_lastError = code;
    return false;
}

bool ServiceDown()
{
    if (g_serviceRunning.load())
        return false;
    t_lastError = RPC_S_SERVER_UNAVAILABLE;
    return true;
}

QString MonitorKey(const QString& monitor)
{
    return kMonitors + QLatin1Char('\\') + monitor;
}

QString PortKey(const QString& monitor, const QString& port)
{
    return MonitorKey(monitor) + QStringLiteral("\\Ports\\") + port;
}

QString PrinterKey(const QString& printer)
{
    return kPrinters + QLatin1Char('\\') + printer;
}

QString EnvironmentFolder(const QString& environment)
{
    if (environment.compare(QStringLiteral("Windows x64"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("x64");
    if (environment.compare(QStringLiteral("Windows NT x86"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("w32x86");
    return {};
}

QString DriverKey(const QString& environment, const QString& driver)
{
    return kEnvironments + QLatin1Char('\\') + environment + QStringLiteral("\\Drivers\\Version-3\\") +
           driver;
}

bool KeyExists(const QString& path)
{
    return Registry::OpenKey(RegHive::LocalMachine, path) == ERROR_SUCCESS;
}

QString ReadText(const QString& path, const QString& name)
{
    QString value;
    Registry::QueryString(RegHive::LocalMachine, path, name, &value);
    return value;
}

quint32 ReadNumber(const QString& path, const QString& name, quint32 fallback = 0)
{
    quint32 value = fallback;
    if (Registry::QueryDword(RegHive::LocalMachine, path, name, &value) != ERROR_SUCCESS)
        return fallback;
    return value;
}

// The first sub-key of `parent` for which the key that `keyOf` names exists, or "".
QString FirstSubKeyHolding(const QString& parent, const std::function<QString(const QString&)>& keyOf)
{
    for (const QString& name : Registry::SubKeys(RegHive::LocalMachine, parent)) {
        if (KeyExists(keyOf(name)))
            return name;
    }
    return {};
}

// The monitor that serves `port`, or "".
QString MonitorOfPort(const QString& port)
{
    return FirstSubKeyHolding(kMonitors, [&](const QString& monitor) { return PortKey(monitor, port); });
}

QStringList PrinterNames()
{
    return Registry::SubKeys(RegHive::LocalMachine, kPrinters);
}

bool AnyPrinterUses(const QString& valueName, const QString& value)
{
    for (const QString& printer : PrinterNames()) {
        if (ReadText(PrinterKey(printer), valueName).compare(value, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool DriverExists(const QString& driver)
{
    return !FirstSubKeyHolding(kEnvironments, [&](const QString& environment) {
                return DriverKey(environment, driver);
            }).isEmpty();
}

Handle* FindHandle(PrinterHandle handle)
{
    auto it = g_handles.find(handle);
    return it == g_handles.end() ? nullptr : &it->second;
}

// A monitor library stays loaded for the life of the process once used. At namespace scope, so
// the table outlives the despool queue's thread, which is joined at exit.
std::mutex g_monitorLock;
std::map<QString, const PvMonitorFunctions*> g_loadedMonitors;  // guarded by g_monitorLock

const PvMonitorFunctions* LoadMonitor(const QString& libraryPath)
{
    std::lock_guard guard(g_monitorLock);
    auto it = g_loadedMonitors.find(libraryPath);
    if (it != g_loadedMonitors.end())
        return it->second;
    void* library = ::dlopen(QFile::encodeName(libraryPath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        qCWarning(lcSpooler) << "cannot load monitor" << libraryPath << ::dlerror();
        return nullptr;
    }
    auto init = reinterpret_cast<PvInitializeMonitorFn>(::dlsym(library, PV_MONITOR_ENTRY_POINT));
    const PvMonitorFunctions* functions = init != nullptr ? init() : nullptr;
    if (functions == nullptr || functions->size < sizeof(PvMonitorFunctions)) {
        ::dlclose(library);
        return nullptr;
    }
    g_loadedMonitors.emplace(libraryPath, functions);
    return functions;
}

struct Job {
    quint32 id = 0;
    QString printer;
    QString docName;
    QByteArray data;
};

// Ends the job if a purge asked for it while it was being set up.
bool RegisterPort(quint32 jobId, const PvMonitorFunctions* functions, PvMonitorPort* port)
{
    std::lock_guard guard(g_activeLock);
    ActiveJob& active = g_active[jobId];
    active.functions = functions;
    active.port = port;
    return !active.cancelled;
}

// What the port's consumer said about the job that just failed there.
QString PortError(const PvMonitorFunctions* functions, PvMonitorPort* port)
{
    QByteArray text(1024, '\0');
    const uint32_t length = functions->GetPortError(port, text.data(), static_cast<uint32_t>(text.size()));
    text.truncate(std::min<qsizetype>(length, text.size() - 1));
    return QString::fromUtf8(text);
}

bool SendToPort(const Job& job, const PvMonitorFunctions* functions, PvMonitorPort* port)
{
    t_jobFailure.clear();
    const QByteArray printer = job.printer.toUtf8();
    const QByteArray doc = job.docName.toUtf8();
    if (functions->StartDocPort(port, printer.constData(), job.id, doc.constData()) == 0)
        return Fail(ERROR_WRITE_FAULT);
    uint32_t written = 0;
    const bool wrote =
        job.data.isEmpty() ||
        functions->WritePort(port, job.data.constData(), static_cast<uint32_t>(job.data.size()),
                             &written) != 0;
    const bool ended = functions->EndDocPort(port) != 0;
    if (!wrote || !ended) {
        t_jobFailure = PortError(functions, port);
        return Fail(ERROR_WRITE_FAULT);
    }
    return true;
}

// Hands one job to the monitor of its printer's port and waits until the monitor is done.
bool Despool(const Job& job)
{
    struct Forget {  // the job leaves the purge table on every way out
        quint32 id;
        ~Forget()
        {
            std::lock_guard guard(g_activeLock);
            g_active.erase(id);
        }
    } forget{job.id};
    QString port;
    QString library;
    {
        std::lock_guard guard(g_lock);
        port = ReadText(PrinterKey(job.printer), QStringLiteral("Port"));
        const QString monitor = MonitorOfPort(port);
        if (monitor.isEmpty())
            return Fail(ERROR_UNKNOWN_PORT);
        library = ReadText(MonitorKey(monitor), QStringLiteral("Driver"));
    }
    const PvMonitorFunctions* functions = LoadMonitor(library);
    if (functions == nullptr)
        return Fail(ERROR_MOD_NOT_FOUND);
    PvMonitorPort* handle = functions->OpenPort(port.toUtf8().constData());
    if (handle == nullptr)
        return Fail(ERROR_UNKNOWN_PORT);
    bool ok = RegisterPort(job.id, functions, handle) ? SendToPort(job, functions, handle)
                                                       : Fail(ERROR_PRINT_CANCELLED);
    bool cancelled = false;
    {
        std::lock_guard guard(g_activeLock);
        cancelled = g_active[job.id].cancelled;
        g_active[job.id].port = nullptr;  // no abort may reach a closed port
    }
    functions->ClosePort(handle);
    if (cancelled)
        return Fail(ERROR_PRINT_CANCELLED);
    return ok;
}

void RunQueued(const Job& job)
{
    bool cancelled = false;
    {
        std::lock_guard guard(g_activeLock);
        cancelled = g_active[job.id].cancelled;
    }
    if (cancelled) {
        std::lock_guard guard(g_activeLock);
        g_active.erase(job.id);
        return;
    }
    if (!Despool(job))
        qCWarning(lcSpooler) << "job" << job.id << "failed with" << Spooler::LastError();
}

// The queue of the non-direct printers: one thread despools the jobs one after the other, in
// order. The thread is joined when the queue goes at exit; jobs not started by then are
// dropped, the running one ends first. Made on first use, after the tables above, so it goes
// before them.
class DespoolQueue {
public:
    static DespoolQueue& Instance()
    {
        static DespoolQueue queue;
        return queue;
    }

    ~DespoolQueue()
    {
        std::thread thread;
        {
            std::lock_guard guard(m_lock);
            m_stopping = true;
            m_jobs.clear();
            thread = std::move(m_thread);
        }
        m_changed.notify_all();
        if (thread.joinable())
            thread.join();
    }

    void Add(Job job)
    {
        std::lock_guard guard(m_lock);
        if (m_stopping)
            return;
        m_jobs.push_back(std::move(job));
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
        m_changed.notify_all();
    }

    // Returns when every job added so far has been despooled.
    void WaitUntilIdle()
    {
        std::unique_lock wait(m_lock);
        m_changed.wait(wait, [this] { return m_jobs.empty() && !m_busy; });
    }

private:
    DespoolQueue()
    {
        lcSpooler();  // the log category the thread writes to outlives the queue
    }

    void Run()
    {
        std::unique_lock wait(m_lock);
        for (;;) {
            m_changed.wait(wait, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping)
                return;
            const Job job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_busy = true;
            wait.unlock();
            RunQueued(job);
            wait.lock();
            m_busy = false;
            m_changed.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;  // guarded by m_lock, as are the two flags
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread;
};

void Enqueue(Job job)
{
    {
        std::lock_guard guard(g_activeLock);
        g_active[job.id].printer = job.printer;
    }
    DespoolQueue::Instance().Add(std::move(job));
}

void Purge(const QString& printer)
{
    std::lock_guard guard(g_activeLock);
    for (auto& [id, active] : g_active) {
        if (active.printer.compare(printer, Qt::CaseInsensitive) != 0 || active.cancelled)
            continue;
        active.cancelled = true;
        if (active.port != nullptr)
            active.functions->AbortPort(active.port);
    }
}

}  // namespace

long Spooler::LastError()
{
    return t_lastError;
}

void Spooler::SetLastError(long code)
{
    t_lastError = code;
}

QString Spooler::ErrorMessage(long code)
{
    static const std::map<long, const char*> texts = {
        {0, "The operation completed successfully."},
        {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
        {ERROR_ACCESS_DENIED_, "Access is denied."},
        {ERROR_INVALID_HANDLE, "The handle is invalid."},
        {ERROR_WRITE_FAULT, "The system cannot write to the specified device."},
        {ERROR_PRINT_CANCELLED, "Your file waiting to be printed was deleted."},
        {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
        {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
        {ERROR_MOD_NOT_FOUND, "The specified module could not be found."},
        {ERROR_BUSY, "The requested resource is in use."},
        {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
        {RPC_S_SERVER_UNAVAILABLE, "The RPC server is unavailable."},
        {ERROR_UNKNOWN_PORT, "The specified port is unknown."},
        {ERROR_UNKNOWN_PRINTER_DRIVER, "The printer driver is unknown."},
        {ERROR_INVALID_PRINTER_NAME, "The printer name is invalid."},
        {ERROR_PRINTER_ALREADY_EXISTS, "The printer already exists."},
        {ERROR_INVALID_ENVIRONMENT, "The environment specified is invalid."},
        {ERROR_UNKNOWN_PRINT_MONITOR, "The specified print monitor is unknown."},
        {ERROR_PRINTER_DRIVER_IN_USE, "The specified printer driver is currently in use."},
        {ERROR_PRINT_MONITOR_ALREADY_INSTALLED, "The specified print monitor has already been installed."},
        {ERROR_PRINT_MONITOR_IN_USE, "The specified print monitor is currently in use."},
    };
    auto it = texts.find(code);
    return it == texts.end() ? QString() : QString::fromLatin1(it->second);
}

bool Spooler::EnumMonitors(quint32 cbBuf, QStringList* names)
{
    if (ServiceDown())
        return false;
    const QStringList monitors = Registry::SubKeys(RegHive::LocalMachine, kMonitors);
    quint32 needed = 0;
    for (const QString& monitor : monitors)
        needed += kMonitorInfo1Size + static_cast<quint32>(monitor.size() + 1) * 2;
    if (needed > cbBuf)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    if (names != nullptr)
        *names = monitors;
    return true;
}

bool Spooler::AddMonitor(const MonitorInfo2& info)
{
    if (ServiceDown())
        return false;
    std::lock_guard guard(g_lock);
    if (EnvironmentFolder(info.pEnvironment).isEmpty())
        return Fail(ERROR_INVALID_ENVIRONMENT);
    if (KeyExists(MonitorKey(info.pName)))
        return Fail(ERROR_PRINT_MONITOR_ALREADY_INSTALLED);
    if (!QFileInfo::exists(info.pDLLName) || LoadMonitor(info.pDLLName) == nullptr)
        return Fail(ERROR_MOD_NOT_FOUND);
    const QString key = MonitorKey(info.pName);
    Registry::CreateKey(RegHive::LocalMachine, key + QStringLiteral("\\Ports"));
    Registry::SetString(RegHive::LocalMachine, key, QStringLiteral("Driver"), info.pDLLName);
    Registry::SetString(RegHive::LocalMachine, key, QStringLiteral("Environment"), info.pEnvironment);
    return true;
}

bool Spooler::DeleteMonitor(const QString& environment, const QString& name)
{
    if (ServiceDown())
        return false;
    std::lock_guard guard(g_lock);
    Q_UNUSED(environment);
    const QString key = MonitorKey(name);
    if (!KeyExists(key))
        return Fail(ERROR_UNKNOWN_PRINT_MONITOR);
    for (const QString& port : Registry::SubKeys(RegHive::LocalMachine, key + QStringLiteral("\\Ports"))) {
        if (AnyPrinterUses(QStringLiteral("Port"), port))
            return Fail(ERROR_PRINT_MONITOR_IN_USE);
    }
    const long status = Registry::DeleteTree(RegHive::LocalMachine, key);
    return status == ERROR_SUCCESS || Fail(status);
}

bool Spooler::OpenPrinter(const QString& name, PrinterHandle* handle, quint32 access)
{
    if (handle != nullptr)
        *handle = 0;
    if (ServiceDown())
        return false;
    std::lock_guard guard(g_lock);
    Handle made;
    made.access = access;
    if (name.startsWith(kXcvPrefix)) {
        made.xcv = true;
        made.name = name.mid(kXcvPrefix.size());
        if (!KeyExists(MonitorKey(made.name)))
            return Fail(ERROR_INVALID_PRINTER_NAME);
    } else {
        made.name = name;
        const QString key = PrinterKey(name);
        const long status = Registry::OpenKey(RegHive::LocalMachine, key);
        if (status == ERROR_ACCESS_DENIED)
            return Fail(ERROR_ACCESS_DENIED);
        if (status != ERROR_SUCCESS || name.isEmpty())
            return Fail(ERROR_INVALID_PRINTER_NAME);
        if ((ReadNumber(key, QStringLiteral("DeniedAccess")) & access) != 0)
            return Fail(ERROR_ACCESS_DENIED);
    }
    const PrinterHandle id = g_nextHandle++;
    g_handles.emplace(id, std::move(made));
    if (handle != nullptr)
        *handle = id;
    return true;
}

bool Spooler::ClosePrinter(PrinterHandle handle)
{
    std::lock_guard guard(g_lock);
    return g_handles.erase(handle) == 1 || Fail(ERROR_INVALID_HANDLE);
}

bool Spooler::XcvData(PrinterHandle xcv, const QString& dataName, const QByteArray& input,
                      quint32 cbOutput, QByteArray* output, quint32* status)
{
    if (ServiceDown())
        return false;
    std::lock_guard guard(g_lock);
    Handle* channel = FindHandle(xcv);
    if (channel == nullptr || !channel->xcv)
        return Fail(ERROR_INVALID_HANDLE);
    if ((channel->access & SERVER_ACCESS_ADMINISTER) == 0)
        return Fail(ERROR_ACCESS_DENIED);
    if (output != nullptr)
        output->fill('\0', static_cast<qsizetype>(cbOutput));
    quint32 result = ERROR_INVALID_PARAMETER;
    if (dataName == QStringLiteral("AddPort")) {
        const QString port = QString::fromUtf16(reinterpret_cast<const char16_t*>(input.constData()),
                                                input.size() / 2)
                                 .section(QChar(u'\0'), 0, 0);
        if (port.isEmpty()) {
            result = ERROR_INVALID_PARAMETER;
        } else if (!MonitorOfPort(port).isEmpty()) {
            result = ERROR_ALREADY_EXISTS;
        } else {
            result = static_cast<quint32>(
                Registry::CreateKey(RegHive::LocalMachine, PortKey(channel->name, port)));
        }
    }
    if (status != nullptr)
        *status = result;
    return true;
}

bool Spooler::DeletePort(const QString& portName)
{
    if (ServiceDown())
        return false;
    std::lock_guard guard(g_lock);
    const QString monitor = MonitorOfPort(portName);
    if (monitor.isEmpty())
        return Fail(ERROR_UNKNOWN_PORT);
    if (AnyPrinterUses(QStringLiteral("Port"), portName))
        return Fail(ERROR_BUSY);
    const long status = Registry::DeleteTree(RegHive::LocalMachine, PortKey(monitor, portName));
    return status == ERROR_SUCCESS || Fail(status);
}

bool Spooler::GetPrinterDriverDirectory(const QString& environment, quint32 cbBuf, QString* folder)
{
    if (ServiceDown())
        return false;
    const QString sub = EnvironmentFolder(environment);
    if (sub.isEmpty())
        return Fail(ERROR_INVALID_ENVIRONMENT);
    const QString path = SystemFolder() + QStringLiteral("/spool/drivers/") + sub;
    if (static_cast<quint32>(path.size() + 1) * 2 > cbBuf)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    if (!QDir().mkpath(path))
        return Fail(ERROR_ACCESS_DENIED);
    if (folder != nullptr)
        *folder = path;
    return true;
}

bool Spooler::AddPrinterDriver(const DriverInfo3& info)
{
    if (ServiceDown())
        return false;
    QString folder;
    if (!GetPrinterDriverDirectory(info.pEnvironment, 1024, &folder))
        return false;
    // The driver's files must be in the driver folder; their names compare without case.
    const QStringList present = QDir(folder).entryList(QDir::Files);
    QStringList files{info.pDriverPath, info.pDataFile, info.pConfigFile};
    if (!info.pHelpFile.isEmpty())
        files << info.pHelpFile;
    files << info.pDependentFiles;
    for (const QString& file : files) {
        if (!present.contains(file, Qt::CaseInsensitive))
            return Fail(ERROR_FILE_NOT_FOUND);
    }
    std::lock_guard guard(g_lock);
    const QString key = DriverKey(info.pEnvironment, info.pName);
    if (Registry::CreateKey(RegHive::LocalMachine, key) != ERROR_SUCCESS)
        return Fail(ERROR_ACCESS_DENIED);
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
    return true;
}

bool Spooler::DeletePrinterDriver(const QString& environment, const QString& name)
{
    if (ServiceDown())
        return false;
    std::lock_guard guard(g_lock);
    const QString key = DriverKey(environment, name);
    if (!KeyExists(key))
        return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
    if (AnyPrinterUses(QStringLiteral("Printer Driver"), name))
        return Fail(ERROR_PRINTER_DRIVER_IN_USE);
    const long status = Registry::DeleteTree(RegHive::LocalMachine, key);
    return status == ERROR_SUCCESS || Fail(status);
}

PrinterHandle Spooler::AddPrinter(const PrinterInfo2& info)
{
    if (ServiceDown())
        return 0;
    std::lock_guard guard(g_lock);
    const QString key = PrinterKey(info.pPrinterName);
    if (info.pPrinterName.isEmpty() || info.pPrinterName.contains(QLatin1Char('\\')) ||
        info.pPrinterName.startsWith(QLatin1Char(','))) {
        Fail(ERROR_INVALID_PRINTER_NAME);
        return 0;
    }
    if (KeyExists(key)) {
        Fail(ERROR_PRINTER_ALREADY_EXISTS);
        return 0;
    }
    if (MonitorOfPort(info.pPortName).isEmpty()) {
        Fail(ERROR_UNKNOWN_PORT);
        return 0;
    }
    if (!DriverExists(info.pDriverName)) {
        Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
        return 0;
    }
    Registry::CreateKey(RegHive::LocalMachine, key);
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
    number("PaperSize", DMPAPER_A4);
    number("Orientation", 1);
    // The first printer added becomes the default printer; later ones leave the default alone.
    QString current;
    Registry::QueryString(RegHive::CurrentUser, kDefaultKey, QStringLiteral("Device"), &current);
    if (current.isEmpty()) {
        Registry::CreateKey(RegHive::CurrentUser, kDefaultKey);
        Registry::SetString(RegHive::CurrentUser, kDefaultKey, QStringLiteral("Device"), info.pPrinterName);
    }
    PrinterHandle handle = 0;
    OpenPrinter(info.pPrinterName, &handle, PRINTER_ALL_ACCESS);
    return handle;
}

bool Spooler::DeletePrinter(PrinterHandle handle)
{
    if (ServiceDown())
        return false;
    QString name;
    {
        std::lock_guard guard(g_lock);
        Handle* printer = FindHandle(handle);
        if (printer == nullptr || printer->xcv)
            return Fail(ERROR_INVALID_HANDLE);
        if ((printer->access & PRINTER_ACCESS_ADMINISTER) == 0)
            return Fail(ERROR_ACCESS_DENIED);
        name = printer->name;
    }
    Purge(name);
    std::lock_guard guard(g_lock);
    QString current;
    Registry::QueryString(RegHive::CurrentUser, kDefaultKey, QStringLiteral("Device"), &current);
    if (current.compare(name, Qt::CaseInsensitive) == 0)
        Registry::DeleteValue(RegHive::CurrentUser, kDefaultKey, QStringLiteral("Device"));
    const long status = Registry::DeleteTree(RegHive::LocalMachine, PrinterKey(name));
    return status == ERROR_SUCCESS || Fail(status);
}

bool Spooler::GetPrinter(PrinterHandle handle, PrinterInfo2* info)
{
    if (ServiceDown())
        return false;
    std::lock_guard guard(g_lock);
    Handle* printer = FindHandle(handle);
    if (printer == nullptr || printer->xcv)
        return Fail(ERROR_INVALID_HANDLE);
    const QString key = PrinterKey(printer->name);
    if (!KeyExists(key))
        return Fail(ERROR_INVALID_PRINTER_NAME);
    if (info == nullptr)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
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
    info->devMode.dmDeviceName = info->pPrinterName.left(31);
    info->devMode.dmPaperSize = static_cast<qint16>(ReadNumber(key, QStringLiteral("PaperSize"), DMPAPER_A4));
    info->devMode.dmOrientation = static_cast<qint16>(ReadNumber(key, QStringLiteral("Orientation"), 1));
    return true;
}

bool Spooler::SetPrinter(PrinterHandle handle, const PrinterInfo2& info)
{
    if (ServiceDown())
        return false;
    std::lock_guard guard(g_lock);
    Handle* printer = FindHandle(handle);
    if (printer == nullptr || printer->xcv)
        return Fail(ERROR_INVALID_HANDLE);
    if ((printer->access & PRINTER_ACCESS_ADMINISTER) == 0)
        return Fail(ERROR_ACCESS_DENIED);
    const QString key = PrinterKey(printer->name);
    if (!KeyExists(key))
        return Fail(ERROR_INVALID_PRINTER_NAME);
    Registry::SetDword(RegHive::LocalMachine, key, QStringLiteral("Attributes"), info.Attributes);
    Registry::SetDword(RegHive::LocalMachine, key, QStringLiteral("Priority"), info.Priority);
    Registry::SetDword(RegHive::LocalMachine, key, QStringLiteral("Default Priority"),
                       info.DefaultPriority);
    if (info.hasDevMode) {
        Registry::SetDword(RegHive::LocalMachine, key, QStringLiteral("PaperSize"),
                           static_cast<quint16>(info.devMode.dmPaperSize));
        Registry::SetDword(RegHive::LocalMachine, key, QStringLiteral("Orientation"),
                           static_cast<quint16>(info.devMode.dmOrientation));
    }
    return true;
}

bool Spooler::SetPrinterCommand(PrinterHandle handle, quint32 command)
{
    if (ServiceDown())
        return false;
    QString name;
    {
        std::lock_guard guard(g_lock);
        Handle* printer = FindHandle(handle);
        if (printer == nullptr || printer->xcv)
            return Fail(ERROR_INVALID_HANDLE);
        if (command != PRINTER_CONTROL_PURGE)
            return Fail(ERROR_INVALID_PARAMETER);
        if ((printer->access & PRINTER_ACCESS_ADMINISTER) == 0)
            return Fail(ERROR_ACCESS_DENIED);
        name = printer->name;
    }
    Purge(name);
    return true;
}

bool Spooler::GetDefaultPrinter(QString* name, quint32 cchBuf)
{
    if (ServiceDown())
        return false;
    QString current;
    Registry::QueryString(RegHive::CurrentUser, kDefaultKey, QStringLiteral("Device"), &current);
    if (current.isEmpty())
        return Fail(ERROR_FILE_NOT_FOUND);
    if (static_cast<quint32>(current.size() + 1) > cchBuf)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    if (name != nullptr)
        *name = current;
    return true;
}

bool Spooler::SetDefaultPrinter(const QString& name)
{
    if (ServiceDown())
        return false;
    std::lock_guard guard(g_lock);
    if (name.isEmpty() || !KeyExists(PrinterKey(name)))
        return Fail(ERROR_INVALID_PRINTER_NAME);
    const QString stored = ReadText(PrinterKey(name), QStringLiteral("Name"));
    Registry::CreateKey(RegHive::CurrentUser, kDefaultKey);
    const long status = Registry::SetString(RegHive::CurrentUser, kDefaultKey,
                                            QStringLiteral("Device"), stored);
    return status == ERROR_SUCCESS || Fail(status);
}

quint32 Spooler::StartDocPrinter(PrinterHandle handle, const QString& docName, const QString& dataType)
{
    if (ServiceDown())
        return 0;
    Q_UNUSED(dataType);
    std::lock_guard guard(g_lock);
    Handle* printer = FindHandle(handle);
    if (printer == nullptr || printer->xcv || printer->jobId != 0) {
        Fail(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!KeyExists(PrinterKey(printer->name))) {
        Fail(ERROR_INVALID_PRINTER_NAME);
        return 0;
    }
    printer->jobId = g_nextJob++;
    printer->docName = docName;
    printer->data.clear();
    return printer->jobId;
}

bool Spooler::WritePrinter(PrinterHandle handle, const void* data, quint32 size, quint32* written)
{
    if (written != nullptr)
        *written = 0;
    if (ServiceDown())
        return false;
    std::lock_guard guard(g_lock);
    Handle* printer = FindHandle(handle);
    if (printer == nullptr || printer->jobId == 0)
        return Fail(ERROR_INVALID_HANDLE);
    printer->data.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    if (written != nullptr)
        *written = size;
    return true;
}

bool Spooler::EndDocPrinter(PrinterHandle handle)
{
    if (ServiceDown())
        return false;
    Job job;
    bool direct = false;
    {
        std::lock_guard guard(g_lock);
        Handle* printer = FindHandle(handle);
        if (printer == nullptr || printer->jobId == 0)
            return Fail(ERROR_INVALID_HANDLE);
        job = Job{printer->jobId, printer->name, printer->docName, std::move(printer->data)};
        printer->jobId = 0;
        printer->data.clear();
        direct = (ReadNumber(PrinterKey(job.printer), QStringLiteral("Attributes")) &
                  PRINTER_ATTRIBUTE_DIRECT) != 0;
    }
    if (!direct) {
        Enqueue(std::move(job));
        return true;
    }
    {
        std::lock_guard guard(g_activeLock);
        g_active[job.id].printer = job.printer;
    }
    return Despool(job);
}

bool Spooler::AbortPrinter(PrinterHandle handle)
{
    std::lock_guard guard(g_lock);
    Handle* printer = FindHandle(handle);
    if (printer == nullptr || printer->jobId == 0)
        return Fail(ERROR_INVALID_HANDLE);
    printer->jobId = 0;
    printer->data.clear();
    return true;
}

bool Spooler::SubmitJob(const QString& printerName, const QString& docName, const QByteArray& data)
{
    PrinterHandle handle = 0;
    t_jobFailure.clear();
    if (!OpenPrinter(printerName, &handle, PRINTER_ACCESS_USE)) {
        ++t_failedJobs;
        return false;
    }
    quint32 written = 0;
    bool ok = StartDocPrinter(handle, docName) != 0 &&
              WritePrinter(handle, data.constData(), static_cast<quint32>(data.size()), &written) &&
              EndDocPrinter(handle);
    if (!ok)
        ++t_failedJobs;
    const long error = LastError();
    ClosePrinter(handle);
    SetLastError(ok ? 0 : error);
    return ok;
}

quint64 Spooler::FailedJobsOfThisThread()
{
    return t_failedJobs;
}

QString Spooler::LastJobFailure()
{
    return t_jobFailure;
}

void Spooler::FailJob(const QString& reason)
{
    ++t_failedJobs;
    t_jobFailure = reason;
}

void Spooler::SetServiceRunning(bool running)
{
    g_serviceRunning.store(running);
}

bool Spooler::SetPrinterDeniedAccess(const QString& printerName, quint32 deniedAccess)
{
    std::lock_guard guard(g_lock);
    const QString key = PrinterKey(printerName);
    if (!KeyExists(key))
        return Fail(ERROR_INVALID_PRINTER_NAME);
    return Registry::SetDword(RegHive::LocalMachine, key, QStringLiteral("DeniedAccess"),
                              deniedAccess) == ERROR_SUCCESS;
}

void Spooler::WaitForQueuedJobs()
{
    DespoolQueue::Instance().WaitUntilIdle();
}

}  // namespace platform
