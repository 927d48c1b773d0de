#pragma once
// The print jobs of one conversion row, as the mail-store side prints the row's items: each job
// has an argument file and an output file, the printer sends the jobs printed next by the job
// set up last, and the spooler tells what became of them.
//
// Two kinds. The row's own job (InitParams and PrintPdfAuto wrote its files: "pdfwrite.txt" and
// the job's g_strGsOutputFile) serves one item at a time. Jobs of their own give every item its own
// argument file and output file ("pdfwrite-<n>.txt", "temp-<n>", mode 0600 in the working
// folder), so that several items are in flight at once while the spooler despools them on
// several companions; each job's files go once its item has been saved, and whatever is left
// goes at the end of the run (RemoveJobFiles).
//
// The job values are those of the row's PrintJob set up by InitParams; they are taken when the
// object is made. All calls run on the conversion worker thread.
#include "pdfprinter/PrintJob.h"

#include <QString>

#include <memory>
#include <utility>

namespace pdfprinter {

// The files of one job: the argument file the companion reads and Ghostscript's output file.
struct JobFiles {
    QString argumentFile;
    QString outputFile;
};

// What became of the jobs printed by a job's files.
enum class JobState {
    Waiting,  // one is queued or being converted
    Ended,    // none is left: printed, or none was printed through the spooler
    Failed,   // the last one failed (the reason is given) and none other printed
};

class ItemJobs {
public:
    // The row's own job: the row's argument file and the g_strGsOutputFile of `job`.
    static std::unique_ptr<ItemJobs> RowJob(const PrintJob& job);
    // Jobs of their own, with the values of `job` (a row set up by InitParams), and how many of
    // them may be in flight: twice as many as the spooler despools at once (one converting, one
    // waiting behind it), never so many that the spooler forgets how a job ended before its item
    // is finished.
    static std::unique_ptr<ItemJobs> OwnJobs(const PrintJob& job);
    static int OwnJobsCapacity();

    virtual ~ItemJobs() = default;

    // The job values the jobs print with (their paper size goes with each item's print).
    const PrintJob& Job() const { return m_job; }

    // How many jobs may be in flight at once.
    virtual int Capacity() const = 0;
    // Sets up the next job and has the printer send the jobs printed from now on by it. False
    // when its argument file cannot be written (after "Cannot write arguments." or the refusal
    // of a value); nothing of the job is left then.
    virtual bool Prepare(JobFiles* job) = 0;
    // Has the printer send the jobs printed from now on by `job` again (the same item printed
    // another way).
    virtual void Select(const JobFiles& job) = 0;
    // Removes what the job left once its item has been saved or given up.
    virtual void Remove(const JobFiles& job) = 0;

    // What became of the jobs printed by `job` after the job numbered `after` (the row's own job
    // serves many items); `reason` gets a failed job's reason. `changes` gets the spooler's count
    // of job changes, taken before the look (see WaitForChange).
    static JobState StateOf(const JobFiles& job, quint32 after, QString* reason, quint64* changes);
    // The number of the printer's last job: the jobs printed next have higher ones.
    static quint32 LastJobNumber();
    // Returns once a job has changed since `changes`, or after `ms`.
    static void WaitForChange(quint64 changes, int ms);
    // Selects the job on the virtual printer.
    static void SelectOnPrinter(const JobFiles& job);

protected:
    explicit ItemJobs(PrintJob job) : m_job(std::move(job)) {}

private:
    const PrintJob m_job;
};

}  // namespace pdfprinter
