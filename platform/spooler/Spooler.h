#pragma once
// The print spooler stand-in: port monitors, ports, printer drivers, printers, the default
// printer, purging a queue, and print jobs. In-process and thread-safe; its objects outlive the
// program, kept in the registry stand-in under these keys:
//   HKLM SYSTEM\CurrentControlSet\Control\Print\Monitors\<monitor>         ("Driver",
//   "Environment") HKLM ...\Print\Monitors\<monitor>\Ports\<port>                          (the
//   port and its settings) HKLM ...\Print\Environments\<env>\Drivers\Version-3\<driver> HKLM
//   ...\Print\Printers\<printer> HKCU Software\Microsoft\Windows NT\CurrentVersion\Windows "Device"
//   (the default printer)
// Driver files live in "<system folder>/spool/drivers/<x64|w32x86>".
//
// Every call returns false (or 0) on failure and leaves the reason in LastError() of the calling
// thread, as one of the ERROR_ numbers below (ERROR_INVALID_PRINTER_NAME and the like).
//
// Jobs: StartDocPrinter, WritePrinter, EndDocPrinter. A printer with PRINTER_ATTRIBUTE_DIRECT
// hands the job to its port's monitor inside EndDocPrinter, which returns when the monitor is
// done; other printers queue the job, and the queue despools up to DespoolJobs() jobs at once,
// each through a port of its own. Each job carries to its port the parameters its printer had
// when the job started (SetPrinterParameters). Purging a printer drops its queued jobs and ends
// the running ones through the monitor. EnumJobs tells what became of the jobs.
//
// The parts: the objects (PrinterStore), the open handles (HandleTable), the monitor libraries
// (MonitorLoader) and the jobs (DespoolQueue), in platform::spooler.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace platform {

using PrinterHandle = quintptr;  // 0 is no handle

// Error numbers the spooler reports (besides the registry's 2 and 5).
enum SpoolError : long {
    ERROR_INVALID_HANDLE = 6,
    ERROR_PRINT_CANCELLED = 63,
    ERROR_INSUFFICIENT_BUFFER = 122,
    ERROR_MOD_NOT_FOUND = 126,
    ERROR_BUSY = 170,
    ERROR_ALREADY_EXISTS = 183,
    ERROR_UNKNOWN_PORT = 1796,
    ERROR_UNKNOWN_PRINTER_DRIVER = 1797,
    ERROR_INVALID_PRINTER_NAME = 1801,
    ERROR_PRINTER_ALREADY_EXISTS = 1802,
    RPC_S_SERVER_UNAVAILABLE = 1722,
    ERROR_PRINTER_DRIVER_IN_USE = 3001,
    ERROR_PRINT_MONITOR_ALREADY_INSTALLED = 3006,
    ERROR_PRINT_MONITOR_IN_USE = 3008,
    ERROR_WRITE_FAULT = 29,
};

// Access rights.
enum PrinterAccess : quint32 {
    SERVER_ACCESS_ADMINISTER = 0x1,
    PRINTER_ACCESS_ADMINISTER = 0x4,
    PRINTER_ACCESS_USE = 0x8,
    PRINTER_READ = 0x00020008,
    PRINTER_ALL_ACCESS = 0x000F000C,
};

enum PrinterControl : quint32 { PRINTER_CONTROL_PURGE = 3 };
enum PrinterAttribute : quint32 { PRINTER_ATTRIBUTE_QUEUED = 1, PRINTER_ATTRIBUTE_DIRECT = 2 };
// A job's state (JobInfo2::Status): 0 while it waits.
enum JobStatus : quint32 {
    JOB_STATUS_ERROR = 0x2,
    JOB_STATUS_PRINTING = 0x10,
    JOB_STATUS_PRINTED = 0x80,
    JOB_STATUS_DELETED = 0x100,
};
enum PaperSize : qint16 { DMPAPER_LETTER = 1, DMPAPER_A4 = 9, DMPAPER_USER = 256 };

// The part of a device mode the program uses.
struct DevMode {
    QString dmDeviceName;
    quint16 dmSize = 220;
    quint16 dmDriverExtra = 0;
    qint16 dmOrientation = 1;  // portrait
    qint16 dmPaperSize = DMPAPER_A4;
};

struct MonitorInfo2 {
    QString pName;
    QString pEnvironment;
    QString pDLLName;  // full path of the monitor library
};

struct DriverInfo3 {
    quint32 cVersion = 3;
    QString pName;
    QString pEnvironment;
    QString pDriverPath;
    QString pDataFile;
    QString pConfigFile;
    QString pHelpFile;
    QStringList pDependentFiles;
    QString pMonitorName;
    QString pDefaultDataType;
};

struct PrinterInfo2 {
    QString pPrinterName;
    QString pPortName;
    QString pDriverName;
    QString pPrintProcessor;
    QString pDatatype;
    quint32 Attributes = 0;
    quint32 Priority = 0;
    quint32 DefaultPriority = 0;
    bool hasDevMode = false;
    DevMode devMode;
};

struct JobInfo2 {
    quint32 JobId = 0;
    QString pPrinterName;
    QString pDocument;
    QString pParameters;
    quint32 Status = 0;
    QString pStatus;  // why the job failed: its port's words, or the spooler's
};

class Spooler {
public:
    static long LastError();
    static void SetLastError(long code);
    // The system's text for an error number ("" when it has none).
    static QString ErrorMessage(long code);

    // Monitors.
    static bool EnumMonitors(quint32 cbBuf, QStringList* names);
    static bool AddMonitor(const MonitorInfo2& info);
    static bool DeleteMonitor(const QString& environment, const QString& name);

    // Printers, and the configuration channel of a monitor (",XcvMonitor <name>").
    static bool OpenPrinter(const QString& name, PrinterHandle* handle, quint32 access);
    static bool ClosePrinter(PrinterHandle handle);
    // The configuration channel's requests; "AddPort" takes the port name as UTF-16 with its
    // terminator and answers status 0, or ERROR_ALREADY_EXISTS for a port that exists.
    static bool XcvData(PrinterHandle xcv, const QString& dataName, const QByteArray& input,
                        quint32 cbOutput, QByteArray* output, quint32* status);
    static bool DeletePort(const QString& portName);

    // Drivers.
    static bool GetPrinterDriverDirectory(const QString& environment, quint32 cbBuf,
                                          QString* folder);
    static bool AddPrinterDriver(const DriverInfo3& info);
    static bool DeletePrinterDriver(const QString& environment, const QString& name);

    // The new printer, opened with full access; it becomes the default printer when there is none.
    static PrinterHandle AddPrinter(const PrinterInfo2& info);
    static bool DeletePrinter(PrinterHandle handle);
    static bool GetPrinter(PrinterHandle handle, PrinterInfo2* info);
    static bool SetPrinter(PrinterHandle handle, const PrinterInfo2& info);
    static bool SetPrinterCommand(PrinterHandle handle, quint32 command);

    // The user's default printer; cchBuf counts the terminating NUL.
    static bool GetDefaultPrinter(QString* name, quint32 cchBuf);
    static bool SetDefaultPrinter(const QString& name);

    // Jobs. StartDocPrinter gives the job id (0 on failure).
    static quint32 StartDocPrinter(PrinterHandle handle, const QString& docName,
                                   const QString& dataType = QStringLiteral("RAW"));
    static bool WritePrinter(PrinterHandle handle, const void* data, quint32 size,
                             quint32* written);
    static bool EndDocPrinter(PrinterHandle handle);
    // Opens the printer, prints `data` as one job and closes it. The job carries `parameters`
    // to its port when they are given (as a job's own parameters set while it spools), else
    // the printer's.
    static bool SubmitJob(const QString& printerName, const QString& docName,
                          const QByteArray& data, const QString& parameters = {});
    // How many SubmitJob calls of the calling thread have failed so far (the printer refused
    // the job, or a direct printer's monitor reported that it could not turn the job into its
    // output). The mail library's print and the rich-edit print report no more than an
    // exception or nothing, so a caller that waits for a printer's output compares this count
    // before and after its print to know that no output will come (#16).
    static quint64 FailedJobsOfThisThread();
    // Why the last job that this thread handed to a port failed there, in the words of the
    // port's consumer (the converter's own, "zirir: ... is not a Ghostscript library"); empty
    // when it said nothing or the job did not reach a port.
    static QString LastJobFailure();
    // Counts a job of the calling thread that could not even be made (its document could not be
    // laid out) as failed there, for `reason`: its caller then fails the item as for a job the
    // printer could not print.
    static void FailJob(const QString& reason);

    // Stand-in switches for the failures a test cannot make otherwise: a stopped spooler
    // service (every call fails with RPC_S_SERVER_UNAVAILABLE), and access rights a printer
    // refuses to this user.
    static void SetServiceRunning(bool running);
    static bool SetPrinterDeniedAccess(const QString& printerName, quint32 deniedAccess);
    // Waits for the jobs queued so far (non-direct printers) to be despooled.
    static void WaitForQueuedJobs();

    // The parameters the printer's jobs started from now on carry to their port (a job's print
    // processor parameters; the redirect port hands them to its command). Kept while the
    // process runs. Needs PRINTER_ACCESS_USE.
    static bool SetPrinterParameters(PrinterHandle handle, const QString& parameters);
    // The printer's jobs: those waiting (in order), those being despooled, and the last ones
    // finished (JOB_STATUS_PRINTED, JOB_STATUS_ERROR or JOB_STATUS_DELETED). `changes` gets a
    // count that grows with every change of any job's state.
    static bool EnumJobs(PrinterHandle handle, std::vector<JobInfo2>* jobs,
                         quint64* changes = nullptr);
    // Returns once a job's state has changed since the count `changes` (as EnumJobs gave it),
    // or after `timeoutMs`.
    static void WaitForJobChange(quint64 changes, int timeoutMs);
    // How many jobs the queue despools at once: the value "DespoolJobs" of the key
    // HKLM SYSTEM\CurrentControlSet\Control\Print when it is 1 or more, else the number of
    // the machine's cores.
    static int DespoolJobs();
    static QString DespoolJobsKey();
    static inline const QString kDespoolJobsValue = QStringLiteral("DespoolJobs");
};

}  // namespace platform
