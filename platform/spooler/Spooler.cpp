// The spooler's calls, over its four parts: the objects (PrinterStore), the open handles
// (HandleTable), the monitor libraries (MonitorLoader) and the jobs (DespoolQueue). Each call
// checks the service, its handle and the access, and leaves its error in LastError().
#include "platform/spooler/Spooler.h"

#include "platform/registry/Registry.h"
#include "platform/spooler/DespoolQueue.h"
#include "platform/spooler/HandleTable.h"
#include "platform/spooler/MonitorLoader.h"
#include "platform/spooler/PrinterStore.h"
#include "platform/system/SystemPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <atomic>
#include <map>
#include <thread>

Q_LOGGING_CATEGORY(lcSpooler, "pagevane.spooler")

namespace platform {
namespace {

using spooler::DespoolQueue;
using spooler::HandleTable;
using spooler::MonitorLoader;
using spooler::PrinterStore;
using spooler::SpooledJob;

// A name starting with this prefix opens a configuration channel instead of a printer. The rest of
// the name is the monitor's name, so ",XcvMonitor Mon" opens monitor "Mon".
const QString kXcvPrefix = QStringLiteral(",XcvMonitor ");
const QString kPrintKey = QStringLiteral("SYSTEM\\CurrentControlSet\\Control\\Print");
constexpr long ERROR_ACCESS_DENIED_ = ERROR_ACCESS_DENIED;
constexpr long ERROR_INVALID_ENVIRONMENT = 1805;
constexpr long ERROR_UNKNOWN_PRINT_MONITOR = 3000;
// EnumMonitors reserves these 8 bytes for each entry, plus the entry's name in UTF-16 with its
// terminator.
constexpr quint32 kMonitorInfo1Size = 8;  // one pointer per entry

// Per thread, as the system's last error is: the failure of the calling thread's last call and
// of the jobs it printed.
thread_local long t_lastError = 0;
// Only grows: SubmitJob's failures and FailJob add to it, and nothing in this file resets it.
thread_local quint64 t_failedJobs = 0;
// Holds the failure text of this thread's last write-faulted job. It is cleared at the start of
// SubmitJob and of a direct EndDocPrinter, so a job that succeeds leaves it empty.
thread_local QString t_jobFailure;
// Process-wide: the print spooler is one service of the machine, running or stopped, numbering
// its jobs.
std::atomic<bool> g_serviceRunning{true};
// Each StartDocPrinter takes the current value and advances it atomically, so job ids start at 1
// and concurrent calls on different threads get different ids.
std::atomic<quint32> g_nextJob{1};

// Reads the DespoolJobs value again on each call. A value from 1 upward is used, capped at 256, so
// 1000 gives 256. A missing or 0 value gives the processor count, at least 1 because
// hardware_concurrency may report 0.
int CoresOrSetting()
{
    quint32 value = 0;
    Registry::QueryDword(RegHive::LocalMachine, kPrintKey, Spooler::kDespoolJobsValue, &value);
    if (value >= 1)
        return static_cast<int>(std::min<quint32>(value, 256));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// The spooler of this process. Its queue goes first at exit: its threads still use the others.
struct Service {
    PrinterStore store;
    HandleTable handles;
    MonitorLoader monitors;
    DespoolQueue queue{store, monitors, CoresOrSetting};

    // The one spooler service of the machine (see g_serviceRunning).
    static Service& Instance()
    {
        // Built on first use and only once; C++ makes this initialisation thread-safe, so the
        // first spooler calls from several threads still share one service.
        static Service service;
        return service;
    }
};

PrinterStore& Store()
{
    return Service::Instance().store;
}

HandleTable& Handles()
{
    return Service::Instance().handles;
}

DespoolQueue& Queue()
{
    return Service::Instance().queue;
}

// Always returns false, so a call can report a failure and leave its error in one statement, as in
// "return Fail(code)".
bool Fail(long code)
{
    t_lastError = code;
    return false;
}

// True with the error left when `code` is one.
bool Failed(long code)
{
    // A success leaves the previous error untouched rather than clearing it.
    if (code == 0)
        return false;
    t_lastError = code;
    return true;
}

bool ServiceDown()
{
    // Every call below, except ClosePrinter, SetPrinterDeniedAccess and the waits, checks this
    // first and leaves RPC_S_SERVER_UNAVAILABLE while the service is stopped.
    if (g_serviceRunning.load())
        return false;
    t_lastError = RPC_S_SERVER_UNAVAILABLE;
    return true;
}

// The printer of a printer handle, or none (the error left) for an unknown handle or a channel.
std::optional<HandleTable::Entry> PrinterOf(PrinterHandle handle)
{
    std::optional<HandleTable::Entry> entry = Handles().Find(handle);
    if (!entry || entry->xcv) {
        Fail(ERROR_INVALID_HANDLE);
        return std::nullopt;
    }
    return entry;
}

// The printer of a handle opened with administration rights.
std::optional<HandleTable::Entry> AdministeredPrinter(PrinterHandle handle)
{
    // When PrinterOf finds nothing, it has already left ERROR_INVALID_HANDLE, and that error
    // stands.
    std::optional<HandleTable::Entry> entry = PrinterOf(handle);
    if (entry && (entry->access & PRINTER_ACCESS_ADMINISTER) == 0) {
        Fail(ERROR_ACCESS_DENIED);
        return std::nullopt;
    }
    return entry;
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
    // Codes missing from this table give an empty string.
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
        {ERROR_PRINT_MONITOR_ALREADY_INSTALLED,
         "The specified print monitor has already been installed."},
        {ERROR_PRINT_MONITOR_IN_USE, "The specified print monitor is currently in use."},
    };
    auto it = texts.find(code);
    return it == texts.end() ? QString() : QString::fromLatin1(it->second);
}

bool Spooler::EnumMonitors(quint32 cbBuf, QStringList* names)
{
    if (ServiceDown())
        return false;
    const QStringList monitors = Store().Monitors();
    quint32 needed = 0;
    for (const QString& monitor : monitors)
        needed += kMonitorInfo1Size + static_cast<quint32>(monitor.size() + 1) * 2;
    if (needed > cbBuf)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    // A null `names` is allowed, so a caller can learn whether its buffer size suffices without
    // receiving the list.
    if (names != nullptr)
        *names = monitors;
    return true;
}

bool Spooler::AddMonitor(const MonitorInfo2& info)
{
    if (ServiceDown())
        return false;
    // The library file must exist before MonitorLoader is asked to load it; a monitor that fails
    // either test is refused with ERROR_MOD_NOT_FOUND.
    const auto loads = [](const QString& library) {
        return QFileInfo::exists(library) && Service::Instance().monitors.Load(library) != nullptr;
    };
    return !Failed(Store().AddMonitor(info, loads));
}

bool Spooler::DeleteMonitor(const QString& environment, const QString& name)
{
    if (ServiceDown())
        return false;
    // Monitor names are looked up without regard to the environment.
    Q_UNUSED(environment);
    return !Failed(Store().DeleteMonitor(name));
}

bool Spooler::OpenPrinter(const QString& name, PrinterHandle* handle, quint32 access)
{
    // The handle is zeroed first, so every failure below leaves 0 in it.
    if (handle != nullptr)
        *handle = 0;
    if (ServiceDown())
        return false;
    HandleTable::Entry entry;
    entry.access = access;
    if (name.startsWith(kXcvPrefix)) {
        // A channel's access is not checked against any printer here; XcvData checks it for
        // SERVER_ACCESS_ADMINISTER on each use.
        entry.xcv = true;
        entry.name = name.mid(kXcvPrefix.size());
        if (!Store().MonitorExists(entry.name))
            return Fail(ERROR_INVALID_PRINTER_NAME);
    } else {
        entry.name = name;
        if (Failed(Store().CheckAccess(name, access)))
            return false;
    }
    const PrinterHandle opened = Handles().Open(std::move(entry));
    if (handle != nullptr)
        *handle = opened;
    return true;
}

bool Spooler::ClosePrinter(PrinterHandle handle)
{
    // Works while the service is stopped, so open handles can still be released.
    return Handles().Close(handle) || Fail(ERROR_INVALID_HANDLE);
}

bool Spooler::XcvData(PrinterHandle xcv, const QString& dataName, const QByteArray& input,
                      quint32 cbOutput, QByteArray* output, quint32* status)
{
    if (ServiceDown())
        return false;
    const std::optional<HandleTable::Entry> channel = Handles().Find(xcv);
    // Only a handle opened with the ",XcvMonitor " prefix is accepted here; a printer handle is
    // refused.
    if (!channel || !channel->xcv)
        return Fail(ERROR_INVALID_HANDLE);
    if ((channel->access & SERVER_ACCESS_ADMINISTER) == 0)
        return Fail(ERROR_ACCESS_DENIED);
    // The output is always cbOutput zero bytes, since AddPort writes nothing into it.
    if (output != nullptr)
        output->fill('\0', static_cast<qsizetype>(cbOutput));
    quint32 result = ERROR_INVALID_PARAMETER;
    // AddPort is the only data name handled; any other leaves ERROR_INVALID_PARAMETER in `status`.
    if (dataName == QStringLiteral("AddPort")) {
        // The input is read as UTF-16 up to its first NUL; an odd last byte is dropped. For
        // example, "P1\0" is 6 bytes, gives 3 code units, and yields the port "P1".
        const QString port = QString::fromUtf16(
                                 reinterpret_cast<const char16_t*>(input.constData()),
                                 input.size() / 2)
                                 .section(QChar(u'\0'), 0, 0);
        result = Store().AddPort(channel->name, port);
    }
    if (status != nullptr)
        *status = result;
    // True means the channel took the call; the port's own outcome is only in `status`.
    return true;
}

bool Spooler::DeletePort(const QString& portName)
{
    if (ServiceDown())
        return false;
    return !Failed(Store().DeletePort(portName));
}

bool Spooler::GetPrinterDriverDirectory(const QString& environment, quint32 cbBuf, QString* folder)
{
    if (ServiceDown())
        return false;
    const QString sub = PrinterStore::EnvironmentFolder(environment);
    if (sub.isEmpty())
        return Fail(ERROR_INVALID_ENVIRONMENT);
    // The folder sits under the system folder's spool/drivers directory, named by
    // EnvironmentFolder.
    const QString path = SystemFolder() + QStringLiteral("/spool/drivers/") + sub;
    // cbBuf counts bytes of UTF-16 with a terminator, so a 40-character path needs 82 bytes.
    if (static_cast<quint32>(path.size() + 1) * 2 > cbBuf)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    // The folder is created if it is missing; a folder that cannot be made is reported as
    // ERROR_ACCESS_DENIED.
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
    // The fixed 1024 bytes allow a folder path of up to 511 characters. An unknown environment
    // fails here with ERROR_INVALID_ENVIRONMENT before any driver file is checked.
    if (!GetPrinterDriverDirectory(info.pEnvironment, 1024, &folder))
        return false;
    return !Failed(Store().AddPrinterDriver(info, folder));
}

bool Spooler::DeletePrinterDriver(const QString& environment, const QString& name)
{
    if (ServiceDown())
        return false;
    return !Failed(Store().DeletePrinterDriver(environment, name));
}

PrinterHandle Spooler::AddPrinter(const PrinterInfo2& info)
{
    if (ServiceDown() || Failed(Store().AddPrinter(info)))
        return 0;
    // Called for the new name only after the store has accepted the printer, as DeletePrinter does
    // for a printer it removes.
    Queue().ForgetFinished(info.pPrinterName);
    PrinterHandle handle = 0;
    // The new printer's handle has full access. If opening fails, 0 is returned even though the
    // printer stays added.
    OpenPrinter(info.pPrinterName, &handle, PRINTER_ALL_ACCESS);
    return handle;
}

bool Spooler::DeletePrinter(PrinterHandle handle)
{
    if (ServiceDown())
        return false;
    const std::optional<HandleTable::Entry> printer = AdministeredPrinter(handle);
    if (!printer)
        return false;
    // The printer's queued jobs are purged before its registry tree goes, so nothing despools to a
    // printer that no longer exists.
    Queue().Purge(printer->name);
    Queue().ForgetFinished(printer->name);
    return !Failed(Store().DeletePrinter(printer->name));
}

bool Spooler::GetPrinter(PrinterHandle handle, PrinterInfo2* info)
{
    if (ServiceDown())
        return false;
    const std::optional<HandleTable::Entry> printer = PrinterOf(handle);
    return printer && !Failed(Store().GetPrinter(printer->name, info));
}

bool Spooler::SetPrinter(PrinterHandle handle, const PrinterInfo2& info)
{
    if (ServiceDown())
        return false;
    const std::optional<HandleTable::Entry> printer = AdministeredPrinter(handle);
    return printer && !Failed(Store().SetPrinter(printer->name, info));
}

bool Spooler::SetPrinterCommand(PrinterHandle handle, quint32 command)
{
    if (ServiceDown())
        return false;
    const std::optional<HandleTable::Entry> printer = PrinterOf(handle);
    if (!printer)
        return false;
    // The command is checked before the access, so an unknown command gives
    // ERROR_INVALID_PARAMETER even on a handle opened without administration rights.
    if (command != PRINTER_CONTROL_PURGE)
        return Fail(ERROR_INVALID_PARAMETER);
    if ((printer->access & PRINTER_ACCESS_ADMINISTER) == 0)
        return Fail(ERROR_ACCESS_DENIED);
    Queue().Purge(printer->name);
    return true;
}

bool Spooler::GetDefaultPrinter(QString* name, quint32 cchBuf)
{
    if (ServiceDown())
        return false;
    QString current;
    if (Failed(Store().DefaultPrinter(&current)))
        return false;
    // cchBuf counts characters with the terminator, so a 6-character name needs 7.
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
    return !Failed(Store().SetDefaultPrinter(name));
}

quint32 Spooler::StartDocPrinter(PrinterHandle handle, const QString& docName,
                                 const QString& dataType)
{
    if (ServiceDown())
        return 0;
    Q_UNUSED(dataType);
    const std::optional<HandleTable::Entry> printer = PrinterOf(handle);
    if (!printer)
        return 0;
    // The printer may have been deleted since the handle was opened, so its existence is checked
    // again here.
    if (!Store().PrinterExists(printer->name)) {
        Fail(ERROR_INVALID_PRINTER_NAME);
        return 0;
    }
    SpooledJob job;
    job.id = g_nextJob++;
    job.printer = printer->name;
    job.docName = docName;
    // The printer's parameters are read once, here. A later SetPrinterParameters does not change a
    // job already started.
    job.parameters = Store().Parameters(printer->name);
    const quint32 id = job.id;
    if (!Handles().StartJob(handle, std::move(job))) {
        Fail(ERROR_INVALID_HANDLE);
        return 0;
    }
    return id;
}

bool Spooler::WritePrinter(PrinterHandle handle, const void* data, quint32 size, quint32* written)
{
    // `written` is zeroed first, so a failed write never reports bytes.
    if (written != nullptr)
        *written = 0;
    if (ServiceDown())
        return false;
    if (!Handles().AppendToJob(handle, static_cast<const char*>(data),
                               static_cast<qsizetype>(size)))
        return Fail(ERROR_INVALID_HANDLE);
    if (written != nullptr)
        *written = size;
    return true;
}

bool Spooler::EndDocPrinter(PrinterHandle handle)
{
    if (ServiceDown())
        return false;
    SpooledJob job;
    if (!Handles().TakeJob(handle, &job))
        return Fail(ERROR_INVALID_HANDLE);
    // A job for a printer without the direct attribute is queued and reported as done at once; its
    // later outcome shows only through EnumJobs.
    if (!Store().IsDirect(job.printer)) {
        Queue().Add(std::move(job));
        return true;
    }
    t_jobFailure.clear();
    QString failure;
    // A direct job despools on this thread before the call returns. Only a write fault keeps the
    // failure text, for LastJobFailure.
    const long error = Queue().DespoolNow(std::move(job), &failure);
    if (error == 0)
        return true;
    if (error == ERROR_WRITE_FAULT)
        t_jobFailure = failure;
    return Fail(error);
}

bool Spooler::SubmitJob(const QString& printerName, const QString& docName, const QByteArray& data,
                        const QString& parameters)
{
    PrinterHandle handle = 0;
    t_jobFailure.clear();
    if (!OpenPrinter(printerName, &handle, PRINTER_ACCESS_USE)) {
        ++t_failedJobs;
        return false;
    }
    quint32 written = 0;
    // The steps run in order and stop at the first failure. Parameters are attached only when
    // given; otherwise the job keeps those StartDocPrinter took from the printer.
    bool ok = StartDocPrinter(handle, docName) != 0
              && (parameters.isEmpty() || Handles().SetJobParameters(handle, parameters))
              && WritePrinter(handle, data.constData(), static_cast<quint32>(data.size()), &written)
              && EndDocPrinter(handle);
    if (!ok)
        ++t_failedJobs;
    // The error is saved before ClosePrinter, which could overwrite it. On success it is reset to
    // 0, so an earlier step's leftover error does not show.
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

// Lets a caller that fails a job outside the spooler count it with this thread's failures and give
// its reason.
void Spooler::FailJob(const QString& reason)
{
    ++t_failedJobs;
    t_jobFailure = reason;
}

void Spooler::SetServiceRunning(bool running)
{
    // Applies to every thread at once. Calls already past their ServiceDown check finish as if the
    // service were still running.
    g_serviceRunning.store(running);
}

bool Spooler::SetPrinterDeniedAccess(const QString& printerName, quint32 deniedAccess)
{
    // Skips the service check, so denied access can be set while the service is stopped.
    return !Failed(Store().SetDeniedAccess(printerName, deniedAccess));
}

void Spooler::WaitForQueuedJobs()
{
    Queue().WaitUntilIdle();
}

bool Spooler::SetPrinterParameters(PrinterHandle handle, const QString& parameters)
{
    if (ServiceDown())
        return false;
    const std::optional<HandleTable::Entry> printer = PrinterOf(handle);
    if (!printer)
        return false;
    Store().SetParameters(printer->name, parameters);
    return true;
}

bool Spooler::EnumJobs(PrinterHandle handle, std::vector<JobInfo2>* jobs, quint64* changes)
{
    if (ServiceDown())
        return false;
    const std::optional<HandleTable::Entry> printer = PrinterOf(handle);
    if (!printer)
        return false;
    // The count first: a change after it wakes the next wait.
    if (changes != nullptr)
        *changes = Queue().Changes();
    if (jobs != nullptr)
        *jobs = Queue().Jobs(printer->name);
    return true;
}

void Spooler::WaitForJobChange(quint64 changes, int timeoutMs)
{
    // Meant to take the count returned by EnumJobs, so a change made between listing and waiting
    // still ends the wait.
    Queue().WaitForChange(changes, timeoutMs);
}

int Spooler::DespoolJobs()
{
    // Re-reads the setting on each call, so a change to the value shows here without a restart.
    return CoresOrSetting();
}

QString Spooler::DespoolJobsKey()
{
    // The DespoolJobs value is read from this key under the local machine hive.
    return kPrintKey;
}

}  // namespace platform
