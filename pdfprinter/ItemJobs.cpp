/*
 * Implements the two kinds of ItemJobs and the spooler queries they share. RowFiles hands out the
 * row's fixed pair of files for every item, so it allows one job at a time and deletes nothing.
 * OwnFiles writes a freshly numbered argument file for each item and deletes both of its files
 * when the item is done. Prepare points the printer at the argument file, so every job printed
 * afterwards carries that path as its parameters. StateOf later finds those jobs by that parameter
 * and by a job number above the one LastJobNumber gave before printing.
 */
#include "pdfprinter/ItemJobs.h"

#include "pdfprinter/EngineNames.h"
#include "pdfprinter/EngineTexts.h"
#include "pdfprinter/PrintJob.h"
#include "platform/spooler/Spooler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>

using platform::Spooler;

namespace pdfprinter {
namespace {

constexpr int kInFlightPerDespool = 2;
constexpr int kMostInFlight = 128;

// The numbers of the jobs of this process: never two jobs with the same files.
std::atomic<quint64> g_nextJob{1};

class RowFiles : public ItemJobs {
public:
    RowFiles(PrintJob job, JobFiles files) : ItemJobs(std::move(job)), m_files(std::move(files)) {}

    int Capacity() const override { return 1; }
    bool Prepare(JobFiles* job) override
    {
        *job = m_files;
        // Nothing is written here: the row's argument file was written by PrintPdfAuto's set-up,
        // and the printer is only pointed at it again.
        Select(*job);
        return true;
    }
    void Select(const JobFiles& job) override { SelectOnPrinter(job); }
    // The row's output stays until the next print removes it, as it always has.
    void Remove(const JobFiles&) override {}

private:
    const JobFiles m_files;
};

class OwnFiles : public ItemJobs {
public:
    // The capacity is taken once, so a later change in how many jobs the spooler despools does not
    // alter this object. The Ghostscript paths are also read once; if the settings file does not
    // open, they stay empty.
    explicit OwnFiles(PrintJob job) : ItemJobs(std::move(job)), m_capacity(OwnJobsCapacity())
    {
        ReadGhostscriptPaths(&m_gsPath, &m_gsLib, Job().showMessage);
    }

    int Capacity() const override { return m_capacity; }

    bool Prepare(JobFiles* job) override
    {
        // For example, job 7 gives the argument file "<folder>/<prefix>7.txt" and the output file
        // "<folder>/<output name>-7", both beside the row's own argument file.
        const QString folder = QFileInfo(GetArgFilePath()).path() + QLatin1Char('/');
        const QString number = QString::number(g_nextJob++);
        JobFiles made{folder + kArgFilePrefix + number + QStringLiteral(".txt"),
                      folder + kOutputFileName + QLatin1Char('-') + number};
        if (!WriteArgumentFile(made.argumentFile, made.outputFile, m_gsPath, m_gsLib, Job())) {
            // A failed write may already have created or truncated the file, so it is deleted to
            // leave nothing of the job.
            QFile::remove(made.argumentFile);
            return false;
        }
        Select(made);
        *job = made;
        return true;
    }

    void Select(const JobFiles& job) override { SelectOnPrinter(job); }

    void Remove(const JobFiles& job) override
    {
        QFile::remove(job.argumentFile);
        // This also deletes the sibling files named "<output>.<anything>".
        RemoveOutputFiles(job.outputFile);
    }

private:
    int m_capacity;
    QString m_gsPath;
    QString m_gsLib;
};

}  // namespace

std::unique_ptr<ItemJobs> ItemJobs::RowJob(const PrintJob& job)
{
    return std::make_unique<RowFiles>(job, JobFiles{GetArgFilePath(), job.g_strGsOutputFile});
}

std::unique_ptr<ItemJobs> ItemJobs::OwnJobs(const PrintJob& job)
{
    return std::make_unique<OwnFiles>(job);
}

int ItemJobs::OwnJobsCapacity()
{
    // A despool count of 0 or 1 gives 2, a count of 3 gives 6, and a count of 100 is cut to 128.
    return std::min(kMostInFlight, std::max(1, Spooler::DespoolJobs()) * kInFlightPerDespool);
}

void ItemJobs::SelectOnPrinter(const JobFiles& job)
{
    platform::PrinterHandle printer = 0;
    // If the printer does not open, the selection is silently left as it was.
    if (!Spooler::OpenPrinter(kPrinterName, &printer, platform::PRINTER_ACCESS_USE))
        return;
    Spooler::SetPrinterParameters(printer, job.argumentFile);
    Spooler::ClosePrinter(printer);
}

namespace {

// Returns an empty list when the printer does not open, and `changes` is then not set here.
std::vector<platform::JobInfo2> PrinterJobs(quint64* changes)
{
    platform::PrinterHandle printer = 0;
    std::vector<platform::JobInfo2> jobs;
    if (Spooler::OpenPrinter(kPrinterName, &printer, platform::PRINTER_ACCESS_USE)) {
        Spooler::EnumJobs(printer, &jobs, changes);
        Spooler::ClosePrinter(printer);
    }
    return jobs;
}

}  // namespace

quint32 ItemJobs::LastJobNumber()
{
    quint32 last = 0;
    // Returns 0 when the printer has no jobs or cannot be opened.
    for (const platform::JobInfo2& one : PrinterJobs(nullptr))
        last = std::max(last, one.JobId);
    return last;
}

JobState ItemJobs::StateOf(const JobFiles& job, quint32 after, QString* reason, quint64* changes)
{
    bool printed = false;
    bool failed = false;
    for (const platform::JobInfo2& one : PrinterJobs(changes)) {
        // Only jobs numbered after `after` that were printed with this argument file count.
        if (one.JobId <= after || one.pParameters != job.argumentFile)
            continue;
        // A job that is neither printed, failed nor deleted is still active, so the answer is
        // Waiting at once and the rest are not looked at.
        if ((one.Status
             & (platform::JOB_STATUS_PRINTED | platform::JOB_STATUS_ERROR
                | platform::JOB_STATUS_DELETED))
            == 0)
            return JobState::Waiting;
        printed = printed || (one.Status & platform::JOB_STATUS_PRINTED) != 0;
        // Any ended job without the printed bit counts as a failure, and `reason` keeps the status
        // text of the last such job.
        if ((one.Status & platform::JOB_STATUS_PRINTED) == 0) {
            failed = true;
            if (reason != nullptr)
                *reason = one.pStatus;
        }
    }
    // For example, job 5 printed and job 6 failed gives Ended, while job 6 failed alone gives
    // Failed. With no matching job, the result is Ended.
    return failed && !printed ? JobState::Failed : JobState::Ended;
}

void ItemJobs::WaitForChange(quint64 changes, int ms)
{
    Spooler::WaitForJobChange(changes, ms);
}

}  // namespace pdfprinter
