// The spooler stand-in with the real port monitor library: objects, errors, jobs and the device
// context.
#include "common/TestSupport.h"

#include "platform/registry/Registry.h"
#include "platform/spooler/PrinterDC.h"
#include "platform/spooler/Spooler.h"
#include "platform/system/SystemPaths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace platform;

namespace {

// One environment name serves the monitor, the driver directory and the driver, so all of them
// must agree on it.
const QString kEnv = QStringLiteral("Windows x64");
// Each port's key is this prefix plus the port name; AddPort stores the port's Command and Delay
// there.
const QString kPortKey = QStringLiteral("SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Trevin\\Ports\\");

class SpoolerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A test may leave the service stopped; SetUp and TearDown both start it again.
        Spooler::SetServiceRunning(true);
        // The monitor library is loaded from the build's bin folder; a missing library fails with
        // ERROR_MOD_NOT_FOUND, as ObjectsReportTheirErrors shows.
        ASSERT_TRUE(Spooler::AddMonitor(
            {QStringLiteral("Trevin"), kEnv, testing_support::ProgramBinFolder() + QStringLiteral("/quisk64.so")}));
        // P1:'s command pipes each job through tee into this file, which Output() then reads.
        output = root.Path() + QStringLiteral("/job.out");
        AddPort(QStringLiteral("P1:"), QStringLiteral("/usr/bin/tee ") + output);
        QString folder;
        ASSERT_TRUE(Spooler::GetPrinterDriverDirectory(kEnv, 1024, &folder));
        // AddPrinterDriver needs the named files in the driver directory ("driver files missing"
        // fails with ERROR_FILE_NOT_FOUND); empty files are enough here.
        for (const char* file : {"drv.dll", "data.ppd", "ui.dll"}) {
            QFile f(folder + QLatin1Char('/') + QString::fromLatin1(file));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        DriverInfo3 driver;
        driver.pName = QStringLiteral("Drv");
        driver.pEnvironment = kEnv;
        driver.pDriverPath = QStringLiteral("DRV.DLL");  // names compare without case
        driver.pDataFile = QStringLiteral("data.ppd");
        driver.pConfigFile = QStringLiteral("ui.dll");
        ASSERT_TRUE(Spooler::AddPrinterDriver(driver));
    }
    void TearDown() override { Spooler::SetServiceRunning(true); }

    void AddPort(const QString& port, const QString& command, quint32 delay = 30)
    {
        PrinterHandle xcv = 0;
        // Ports are added through the monitor's Xcv channel, which needs administer access.
        ASSERT_TRUE(Spooler::OpenPrinter(QStringLiteral(",XcvMonitor Trevin"), &xcv, SERVER_ACCESS_ADMINISTER));
        // The port name is sent as NUL-terminated UTF-16: "P1:" is 3 characters plus the
        // terminator, so 4 × 2 = 8 bytes.
        QByteArray name(reinterpret_cast<const char*>(port.utf16()), (port.size() + 1) * 2);
        // Starting from 99 means a call that never writes the status fails the check below.
        quint32 status = 99;
        ASSERT_TRUE(Spooler::XcvData(xcv, QStringLiteral("AddPort"), name, 260, nullptr, &status));
        EXPECT_EQ(status, 0u);
        Spooler::ClosePrinter(xcv);
        // Command and Delay are written only after the port exists.
        Registry::SetString(RegHive::LocalMachine, kPortKey + port, QStringLiteral("Command"), command);
        Registry::SetDword(RegHive::LocalMachine, kPortKey + port, QStringLiteral("Delay"), delay);
    }
    // The defaults make a direct printer on P1:; 0 is returned when the printer cannot be added.
    PrinterHandle AddPrinter(const QString& name, quint32 attributes = PRINTER_ATTRIBUTE_DIRECT,
                             const QString& port = QStringLiteral("P1:"))
    {
        PrinterInfo2 info;
        info.pPrinterName = name;
        info.pPortName = port;
        info.pDriverName = QStringLiteral("Drv");
        info.Attributes = attributes;
        return Spooler::AddPrinter(info);
    }
    QByteArray Output() const
    {
        QFile file(output);
        // A missing output file reads as empty bytes, so WaitForOutput keeps polling until the
        // command has written it.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A port whose command keeps the job it read and then runs on until it is ended.
    void AddEndlessPort(const QString& port)
    {
        // The command copies the job into the output file and then sleeps for 60 seconds, so the
        // job is still running when the test purges it.
        AddPort(port, QStringLiteral("/bin/sh -c \"cat > '%1'; exec sleep 60\"").arg(output), 120);
    }
    // True once the port's command has written `bytes` (waits at most 30 seconds).
    bool WaitForOutput(const QByteArray& bytes) const
    {
        // The output is polled every 20 ms; the final comparison, not the deadline, decides the
        // result.
        const QDeadlineTimer deadline(30000);
        while (Output() != bytes && !deadline.hasExpired())
            QThread::msleep(20);
        return Output() == bytes;
    }
    // A purge goes through SetPrinterCommand, so it needs a handle with administer access (see
    // StoppedServiceAndDeniedAccess).
    static bool Purge(PrinterHandle printer) { return Spooler::SetPrinterCommand(printer, PRINTER_CONTROL_PURGE); }
    // Starts a process and waits for it, as the printer set-up does when it asks Ghostscript for
    // its version; a purge on this thread must still hand its locks over to the job's thread.
    static void RunAProcess()
    {
        QProcess process;
        process.start(QStringLiteral("/bin/true"), {});
        ASSERT_TRUE(process.waitForFinished(30000));
    }

    // Each test gets a fresh root, so printers, ports, the registry and the output file start
    // empty.
    testing_support::TempSystemRoot root;
    QString output;
};

TEST_F(SpoolerTest, DirectPrinterDespoolsBeforeThePrintCallReturns)
{
    const PrinterHandle printer = AddPrinter(QStringLiteral("Direct"));
    ASSERT_NE(printer, 0u);
    Spooler::ClosePrinter(printer);
    // For a direct printer, SubmitJob returns only after the port's command has run, so the output
    // can be read without waiting.
    ASSERT_TRUE(Spooler::SubmitJob(QStringLiteral("Direct"), QStringLiteral("doc"), "job bytes\n"));
    EXPECT_EQ(Output(), QByteArray("job bytes\n"));
}

TEST_F(SpoolerTest, QueuedPrinterDespoolsOnItsOwnThread)
{
    // Attributes of 0 make a queued printer, whose SubmitJob can return before the port runs;
    // WaitForQueuedJobs must come before the output is read.
    Spooler::ClosePrinter(AddPrinter(QStringLiteral("Queued"), 0));
    ASSERT_TRUE(Spooler::SubmitJob(QStringLiteral("Queued"), QStringLiteral("doc"), "queued\n"));
    Spooler::WaitForQueuedJobs();
    EXPECT_EQ(Output(), QByteArray("queued\n"));
}

TEST_F(SpoolerTest, PurgeEndsTheRunningDirectJob)
{
    RunAProcess();
    AddEndlessPort(QStringLiteral("Endless:"));
    const PrinterHandle printer = AddPrinter(QStringLiteral("Direct"), PRINTER_ATTRIBUTE_DIRECT,
                                             QStringLiteral("Endless:"));
    ASSERT_NE(printer, 0u);
    bool printed = true;
    long error = 0;
    // A direct job blocks SubmitJob until the job ends, so it runs on its own thread while this
    // thread purges; LastError is read on that same thread, right after the call.
    std::thread job([&] {
        printed = Spooler::SubmitJob(QStringLiteral("Direct"), QStringLiteral("doc"), "long job\n");
        error = Spooler::LastError();
    });
    // The purge waits until the command has read the job, so it ends a running job rather than one
    // that has not started yet.
    const bool running = WaitForOutput("long job\n");
    EXPECT_TRUE(Purge(printer));
    job.join();
    // The ASSERT comes after join(), so the thread is always joined before the test can return.
    ASSERT_TRUE(running);
    EXPECT_FALSE(printed);
    // A purged direct job makes SubmitJob fail with ERROR_PRINT_CANCELLED.
    EXPECT_EQ(error, long{ERROR_PRINT_CANCELLED});
    Spooler::ClosePrinter(printer);
}

TEST_F(SpoolerTest, PurgeEndsTheRunningQueuedJobAndDropsTheWaitingOnes)
{
    // One job at a time, so that the second one waits.
    ASSERT_EQ(Registry::SetDword(RegHive::LocalMachine, Spooler::DespoolJobsKey(), Spooler::kDespoolJobsValue, 1), 0);
    RunAProcess();
    AddEndlessPort(QStringLiteral("Endless:"));
    const PrinterHandle printer = AddPrinter(QStringLiteral("Queued"), 0, QStringLiteral("Endless:"));
    ASSERT_NE(printer, 0u);
    ASSERT_TRUE(Spooler::SubmitJob(QStringLiteral("Queued"), QStringLiteral("one"), "first\n"));
    ASSERT_TRUE(Spooler::SubmitJob(QStringLiteral("Queued"), QStringLiteral("two"), "second\n"));
    // As above, the purge comes only once the first job is running and the second is waiting
    // behind it.
    const bool running = WaitForOutput("first\n");
    EXPECT_TRUE(Purge(printer));
    Spooler::WaitForQueuedJobs();
    ASSERT_TRUE(running);
    // Only the first job's bytes reached the port; the purge dropped the waiting job.
    EXPECT_EQ(Output(), QByteArray("first\n")) << "the waiting job never reached the port";
    Spooler::ClosePrinter(printer);
}

// The queue converts up to DespoolJobs() jobs at once, each by a command of its own; the
// others wait their turn, in order.
TEST_F(SpoolerTest, QueuedJobsRunSeveralAtOnce)
{
    ASSERT_EQ(Registry::SetDword(RegHive::LocalMachine, Spooler::DespoolJobsKey(), Spooler::kDespoolJobsValue, 3), 0);
    // DespoolJobs() reads back the value that was just stored.
    EXPECT_EQ(Spooler::DespoolJobs(), 3);
    const QString folder = root.Path();
    // Each command appends its process id to "started", waits until "go" exists, and then writes
    // its job to out.<pid>. Every job therefore has a process of its own, and none can finish
    // before "go".
    AddPort(QStringLiteral("Wait:"),
            QStringLiteral("/bin/sh -c \"echo $$ >> '%1/started'; while [ ! -e '%1/go' ]; do sleep 0.02; done; "
                           "cat > '%1/out.'$$\"")
                .arg(folder));
    const PrinterHandle printer = AddPrinter(QStringLiteral("Queued"), PRINTER_ATTRIBUTE_QUEUED,
                                             QStringLiteral("Wait:"));
    ASSERT_NE(printer, 0u);
    // Four jobs, one more than the limit of three.
    for (const char* job : {"one", "two", "three", "four"})
        ASSERT_TRUE(Spooler::SubmitJob(QStringLiteral("Queued"), QString::fromLatin1(job), job));
    // The number of lines in "started" is the number of commands that have begun.
    const auto started = [&] {
        QFile file(folder + QStringLiteral("/started"));
        return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
    };
    const QDeadlineTimer deadline(30000);
    while (started() < 3 && !deadline.hasExpired())
        QThread::msleep(10);
    // Exactly three: the fourth command must not have started.
    ASSERT_EQ(started(), 3);
    // None can end before "go": the fourth job waits, the first three run.
    std::vector<JobInfo2> jobs;
    ASSERT_TRUE(Spooler::EnumJobs(printer, &jobs));
    ASSERT_EQ(jobs.size(), 4u);
    // The waiting fourth job is listed first with status 0; the three others are printing.
    EXPECT_EQ(jobs[0].pDocument, QStringLiteral("four"));
    EXPECT_EQ(jobs[0].Status, 0u);
    for (std::size_t i = 1; i < jobs.size(); ++i)
        EXPECT_EQ(jobs[i].Status, quint32{JOB_STATUS_PRINTING}) << jobs[i].pDocument.toStdString();
    // Creating "go" releases the three running commands; the fourth starts when a slot frees and
    // finds "go" already there.
    QFile(folder + QStringLiteral("/go")).open(QIODevice::WriteOnly);
    Spooler::WaitForQueuedJobs();
    ASSERT_TRUE(Spooler::EnumJobs(printer, &jobs));
    for (const JobInfo2& job : jobs)
        EXPECT_EQ(job.Status, quint32{JOB_STATUS_PRINTED}) << job.pDocument.toStdString();
    // Four out.<pid> files show that each job ran its own command.
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("out.*")}, QDir::Files).size(), 4);
    Spooler::ClosePrinter(printer);
}

// Each job takes the printer's parameters of its start to its port, or its own when it was given
// them, and keeps how it ended: printed, failed with its command's reason, or purged.
TEST_F(SpoolerTest, JobsCarryTheirParametersAndKeepHowTheyEnded)
{
    const QString folder = root.Path();
    // The command writes PAGEVANE_JOB_PARAMETERS to parameters.<pid> and the job to out.<pid>, and
    // exits 1 with a line on standard error when the job contains "fail".
    AddPort(
        QStringLiteral("Check:"),
        QStringLiteral("/bin/sh -c \"printf %s $PAGEVANE_JOB_PARAMETERS > '%1/parameters.'$$; "
                       "cat > '%1/out.'$$; if grep -q fail '%1/out.'$$; then echo the job was bad >&2; exit 1; fi\"")
            .arg(folder));
    const PrinterHandle printer = AddPrinter(QStringLiteral("Queued"), PRINTER_ATTRIBUTE_QUEUED,
                                             QStringLiteral("Check:"));
    ASSERT_NE(printer, 0u);
    // The printer's parameters change between submissions, so each job must keep the ones in force
    // when it was given to the printer; the third job's own parameters win over the printer's
    // "-2".
    ASSERT_TRUE(Spooler::SetPrinterParameters(printer, QStringLiteral("/w/pdfwrite-1.txt")));
    ASSERT_TRUE(Spooler::SubmitJob(QStringLiteral("Queued"), QStringLiteral("good"), "good job"));
    ASSERT_TRUE(Spooler::SetPrinterParameters(printer, QStringLiteral("/w/pdfwrite-2.txt")));
    ASSERT_TRUE(Spooler::SubmitJob(QStringLiteral("Queued"), QStringLiteral("bad"), "fail"));
    ASSERT_TRUE(Spooler::SubmitJob(QStringLiteral("Queued"), QStringLiteral("own"), "own job",
                                   QStringLiteral("/w/pdfwrite-3.txt")));
    Spooler::WaitForQueuedJobs();
    std::vector<JobInfo2> jobs;
    // The change counter is kept so that the later purge can be shown to raise it.
    quint64 changes = 0;
    ASSERT_TRUE(Spooler::EnumJobs(printer, &jobs, &changes));
    ASSERT_EQ(jobs.size(), 3u);
    // Sorting by JobId puts the jobs back in submission order, whatever order EnumJobs returns
    // them in.
    std::sort(jobs.begin(), jobs.end(), [](const JobInfo2& a, const JobInfo2& b) { return a.JobId < b.JobId; });
    EXPECT_EQ(jobs[0].pParameters, QStringLiteral("/w/pdfwrite-1.txt"));
    EXPECT_EQ(jobs[0].Status, quint32{JOB_STATUS_PRINTED});
    EXPECT_EQ(jobs[1].pParameters, QStringLiteral("/w/pdfwrite-2.txt"));
    EXPECT_EQ(jobs[1].Status, quint32{JOB_STATUS_ERROR});
    // The failed job's status text is its command's standard-error line, without the newline.
    EXPECT_EQ(jobs[1].pStatus, QStringLiteral("the job was bad"));
    EXPECT_EQ(jobs[2].pParameters, QStringLiteral("/w/pdfwrite-3.txt"));
    EXPECT_EQ(jobs[2].Status, quint32{JOB_STATUS_PRINTED});
    QStringList seen;
    // The parameters also reached each command's environment, one file per process.
    for (const QString& name : QDir(folder).entryList({QStringLiteral("parameters.*")}, QDir::Files)) {
        QFile file(folder + QLatin1Char('/') + name);
        if (file.open(QIODevice::ReadOnly))
            seen << QString::fromUtf8(file.readAll());
    }
    seen.sort();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("/w/pdfwrite-1.txt"), QStringLiteral("/w/pdfwrite-2.txt"),
                                 QStringLiteral("/w/pdfwrite-3.txt")}));

    AddEndlessPort(QStringLiteral("Endless:"));
    const PrinterHandle endless = AddPrinter(QStringLiteral("Endless"), PRINTER_ATTRIBUTE_QUEUED,
                                             QStringLiteral("Endless:"));
    ASSERT_TRUE(Spooler::SubmitJob(QStringLiteral("Endless"), QStringLiteral("running"), "running\n"));
    // The second job is submitted only once the first is running, so the purge meets one running
    // and one waiting job, and both end as deleted.
    ASSERT_TRUE(WaitForOutput("running\n"));
    ASSERT_TRUE(Spooler::SubmitJob(QStringLiteral("Endless"), QStringLiteral("waiting"), "waiting\n"));
    EXPECT_TRUE(Purge(endless));
    Spooler::WaitForQueuedJobs();
    quint64 later = 0;
    ASSERT_TRUE(Spooler::EnumJobs(endless, &jobs, &later));
    EXPECT_GT(later, changes);
    ASSERT_EQ(jobs.size(), 2u);
    for (const JobInfo2& job : jobs)
        EXPECT_EQ(job.Status, quint32{JOB_STATUS_DELETED}) << job.pDocument.toStdString();
    Spooler::ClosePrinter(endless);
    Spooler::ClosePrinter(printer);
}

TEST_F(SpoolerTest, ObjectsReportTheirErrors)
{
    const PrinterHandle printer = AddPrinter(QStringLiteral("Direct"));
    ASSERT_NE(printer, 0u);
    struct Case {
        const char* name;
        std::function<bool()> call;
        long error;
    };
    // Each call must fail and set the matching LastError. "trevin" and "direct" are lowercase
    // forms of existing names, so names compare without case.
    const Case cases[] = {
        {"monitor added twice",
         [] {
             return Spooler::AddMonitor({QStringLiteral("trevin"), kEnv, QStringLiteral("/x")});
         },
         ERROR_PRINT_MONITOR_ALREADY_INSTALLED},
        {"monitor library missing",
         [] {
             return Spooler::AddMonitor({QStringLiteral("Other"), kEnv, QStringLiteral("/no/such.so")});
         },
         ERROR_MOD_NOT_FOUND},
        {"monitor in use", [] { return Spooler::DeleteMonitor(kEnv, QStringLiteral("Trevin")); },
         ERROR_PRINT_MONITOR_IN_USE},
        {"port in use", [] { return Spooler::DeletePort(QStringLiteral("P1:")); }, ERROR_BUSY},
        {"unknown port", [] { return Spooler::DeletePort(QStringLiteral("Nope:")); }, ERROR_UNKNOWN_PORT},
        {"driver in use", [] { return Spooler::DeletePrinterDriver(kEnv, QStringLiteral("Drv")); },
         ERROR_PRINTER_DRIVER_IN_USE},
        {"unknown printer",
         [] {
             PrinterHandle h = 0;
             return Spooler::OpenPrinter(QStringLiteral("Nope"), &h, PRINTER_READ);
         },
         ERROR_INVALID_PRINTER_NAME},
        {"printer added twice", [this] { return AddPrinter(QStringLiteral("direct")) != 0; },
         ERROR_PRINTER_ALREADY_EXISTS},
        {"printer on unknown port", [this] { return AddPrinter(QStringLiteral("X"), 0, QStringLiteral("Q:")) != 0; },
         ERROR_UNKNOWN_PORT},
        {"monitor list too small",
         [] {
             QStringList n;
             // A buffer of 10 is too small even with only the one monitor from SetUp.
             return Spooler::EnumMonitors(10, &n);
         },
         ERROR_INSUFFICIENT_BUFFER},
        {"default printer name too long",
         [] {
             QString n;
             // A size of 6 is refused for "Direct", the default because it is the first printer
             // added, even though the name has six characters.
             return Spooler::GetDefaultPrinter(&n, 6);
         },
         ERROR_INSUFFICIENT_BUFFER},
        {"driver files missing",
         [] {
             DriverInfo3 d;
             d.pName = QStringLiteral("D2");
             d.pEnvironment = kEnv;
             d.pDriverPath = QStringLiteral("missing.dll");
             return Spooler::AddPrinterDriver(d);
         },
         ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(Spooler::LastError(), c.error);
    }
    Spooler::ClosePrinter(printer);
}

TEST_F(SpoolerTest, ExistingPortAnswersAlreadyExistsThroughTheChannel)
{
    PrinterHandle xcv = 0;
    ASSERT_TRUE(Spooler::OpenPrinter(QStringLiteral(",XcvMonitor Trevin"), &xcv, SERVER_ACCESS_ADMINISTER));
    const QString port = QStringLiteral("P1:");
    // P1: already exists from SetUp, so the channel call itself succeeds and the error comes back
    // in `status`.
    QByteArray name(reinterpret_cast<const char*>(port.utf16()), (port.size() + 1) * 2);
    quint32 status = 0;
    EXPECT_TRUE(Spooler::XcvData(xcv, QStringLiteral("AddPort"), name, 260, nullptr, &status));
    EXPECT_EQ(status, quint32{ERROR_ALREADY_EXISTS});
    Spooler::ClosePrinter(xcv);
}

TEST_F(SpoolerTest, RemovalInOrderAndDefaultPrinter)
{
    const PrinterHandle printer = AddPrinter(QStringLiteral("Direct"));
    QString current;
    ASSERT_TRUE(Spooler::GetDefaultPrinter(&current, 260));
    // The default is cleared when its printer is deleted, so the later GetDefaultPrinter fails.
    EXPECT_EQ(current, QStringLiteral("Direct")) << "the first printer becomes the default";
    EXPECT_FALSE(Spooler::SetDefaultPrinter(QStringLiteral("Nope")));
    // Deletion succeeds while the handle is still open; the handle is closed afterwards.
    EXPECT_TRUE(Spooler::DeletePrinter(printer));
    Spooler::ClosePrinter(printer);
    EXPECT_FALSE(Spooler::GetDefaultPrinter(&current, 260));
    // Removal runs from the printer down to the driver, the port and the monitor, each one freed
    // only after whatever used it is gone; in the other order these calls fail as "in use".
    EXPECT_TRUE(Spooler::DeletePrinterDriver(kEnv, QStringLiteral("Drv")));
    EXPECT_TRUE(Spooler::DeletePort(QStringLiteral("P1:")));
    EXPECT_TRUE(Spooler::DeleteMonitor(kEnv, QStringLiteral("Trevin")));
    QStringList monitors;
    ASSERT_TRUE(Spooler::EnumMonitors(8192, &monitors));
    EXPECT_TRUE(monitors.isEmpty());
}

TEST_F(SpoolerTest, StoppedServiceAndDeniedAccess)
{
    Spooler::ClosePrinter(AddPrinter(QStringLiteral("Direct")));
    // Administer access is denied, so a full-access open fails, a read-only open works, and a
    // purge through that read handle is refused.
    ASSERT_TRUE(Spooler::SetPrinterDeniedAccess(QStringLiteral("Direct"), PRINTER_ACCESS_ADMINISTER));
    PrinterHandle handle = 0;
    EXPECT_FALSE(Spooler::OpenPrinter(QStringLiteral("Direct"), &handle, PRINTER_ALL_ACCESS));
    EXPECT_EQ(Spooler::LastError(), long{ERROR_ACCESS_DENIED});
    EXPECT_TRUE(Spooler::OpenPrinter(QStringLiteral("Direct"), &handle, PRINTER_READ));
    EXPECT_FALSE(Spooler::SetPrinterCommand(handle, PRINTER_CONTROL_PURGE));
    EXPECT_EQ(Spooler::LastError(), long{ERROR_ACCESS_DENIED});
    Spooler::ClosePrinter(handle);
    // Once the service is stopped, even a read-only open fails with RPC_S_SERVER_UNAVAILABLE;
    // TearDown starts it again.
    Spooler::SetServiceRunning(false);
    EXPECT_FALSE(Spooler::OpenPrinter(QStringLiteral("Direct"), &handle, PRINTER_READ));
    EXPECT_EQ(Spooler::LastError(), long{RPC_S_SERVER_UNAVAILABLE});
}

TEST_F(SpoolerTest, DeviceContextPrintsPagesOfThePrintersPaper)
{
    const PrinterHandle printer = AddPrinter(QStringLiteral("Direct"));
    PrinterInfo2 info;
    ASSERT_TRUE(Spooler::GetPrinter(printer, &info));
    // The paper size is changed through the devMode of a GetPrinter/SetPrinter round trip, and the
    // device context opened afterwards takes it up.
    info.devMode.dmPaperSize = DMPAPER_LETTER;
    ASSERT_TRUE(Spooler::SetPrinter(printer, info));
    Spooler::ClosePrinter(printer);

    PrinterDC dc(QStringLiteral("Direct"));
    ASSERT_TRUE(dc.IsValid());
    EXPECT_EQ(dc.PageSize().id(), QPageSize::Letter);
    // StartDoc is expected to return 1 for this first document.
    ASSERT_EQ(dc.StartDoc(QStringLiteral("(Untitled)")), 1);
    for (int page = 1; page <= 2; ++page) {
        QPainter* painter = dc.StartPage();
        ASSERT_NE(painter, nullptr);
        painter->drawText(QPointF(600, 600), QStringLiteral("Device page %1").arg(page));
        ASSERT_TRUE(dc.EndPage());
    }
    ASSERT_TRUE(dc.EndDoc());
    // The job reaches P1:, whose tee writes it to `output`; that file must be a two-page PDF on
    // Letter paper.
    EXPECT_EQ(testing_support::PdfInfoField(output, QStringLiteral("Pages")), QStringLiteral("2"));
    EXPECT_TRUE(
        testing_support::PdfInfoField(output, QStringLiteral("Page size")).endsWith(QStringLiteral("(letter)")));
    // A device context for an unknown printer is invalid.
    EXPECT_FALSE(PrinterDC(QStringLiteral("Nope")).IsValid());
}

}  // namespace
