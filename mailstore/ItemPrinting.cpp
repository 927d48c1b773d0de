// Printing one item for a conversion and waiting for the printer's output: the library print,
// the rich-text route, and the header block of the rich-text route.
#include "mailstore/CZorlaOutlookHandler.h"

#include "mailstore/RichTextPrinter.h"
#include "mailstore/StoreRunState.h"
#include "pdfprinter/PrintJob.h"
#include "platform/dispatch/COleDispatchException.h"
#include "platform/dispatch/OleDate.h"
#include "platform/mailapi/DispatchIds.h"
#include "platform/mailformat/MemoLayout.h"
#include "platform/spooler/Spooler.h"
#include "platform/system/MessageBox.h"
#include "platform/system/SystemPaths.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <memory>
#include <thread>

using namespace platform::mailapi::dispid;

namespace {

constexpr int kOtherClassFlags = 528;
constexpr int kPollMs = 2000;
constexpr int kFallbackAfterPauses = 30;
constexpr int kClearAttempts = 4;
constexpr int kClearPauseMs = 500;
// An old output file that cannot be deleted is given up on after this many attempts.
constexpr int kDeleteAttempts = 1000;

constexpr unsigned kInformation = platform::MB_OK | platform::MB_ICONINFORMATION;
const QString kNotFound = QStringLiteral("mail item not found.");
const QString kRtfFileName = QStringLiteral("abc.rtf");
const QString kTxtFileName = QStringLiteral("abc.txt");
const QString kOldVersion = QStringLiteral("14.0");

// The message classes printed with the plain look-up flags; any other class gets 528.
struct ClassRule {
    const char* messageClass;
    bool prefix;  // the class begins with it, case kept; otherwise equal, case ignored
};
constexpr ClassRule kPlainLookupClasses[] = {
    {"IPM.Note", false},       {"IPM.Task", false},     {"IPM.Appointment", false},
    {"IPM.Contact", false},    {"IPM.Activity", false}, {"IPM.Post", true},
    {"IPM.StickyNote", false}, {"IPM.Document", true},
};

int PrintLookupFlags(const QString& messageClass)
{
    for (const ClassRule& rule : kPlainLookupClasses) {
        const QString name = QString::fromLatin1(rule.messageClass);
        const bool match = rule.prefix ? messageClass.startsWith(name, Qt::CaseSensitive)
                                       : messageClass.compare(name, Qt::CaseInsensitive) == 0;
        if (match)
            return kLookupFlags;
    }
    return kOtherClassFlags;
}

bool StopRequested(const mailstore::StoreRunState* run)
{
    return run != nullptr && run->ConversionStopRequested();
}

COleDispatchDriver LookUp(COleDispatchDriver store, const QString& entryId, int flags)
{
    COleDispatchDriver item;
    item = store.CallObject(kStoreLookup, {Variant::FromText(entryId), Variant::FromInt(flags)});
    return item;
}

// The item, or none after "mail item not found." when the look-up fails in any way.
COleDispatchDriver LookUpOrTell(COleDispatchDriver store, const QString& entryId,
                                const platform::MessageHandler& showMessage)
{
    COleDispatchDriver item;
    try {
        item = LookUp(std::move(store), entryId, kLookupFlags);
    } catch (const CException&) {
        item.ReleaseDispatch();
    }
    if (item.IsEmpty())
        platform::ShowMessage(showMessage, kNotFound, kInformation);
    return item;
}

// Deletes the previous output at once, again while it is still there. False when it stays.
bool DeleteOldOutput(const QString& output)
{
    for (int attempt = 0; attempt < kDeleteAttempts; ++attempt) {
        if (!QFileInfo::exists(output))
            return true;
        QFile::remove(output);
    }
    return !QFileInfo::exists(output);
}

// The output is complete when the five bytes that begin six bytes before its end are "%%EOF".
// A file shorter than six bytes is not complete.
bool OutputComplete(const QString& output)
{
    QFile file(output);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 length = file.size();
    if (length < 6 || !file.seek(length - 6))
        return false;
    return file.read(5) == "%%EOF";
}

// RTF holds every character: one that 8-bit text cannot hold becomes a \uN escape with "?" as
// its fallback (in a group of its own, so the reader skips exactly that one character).
QByteArray RtfFileBytes(const QString& rtf)
{
    QByteArray bytes;
    bytes.reserve(rtf.size());
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char16_t c = rtf.at(i).unicode();
        if (c <= 0xFF) {
            bytes += static_cast<char>(c);
            continue;
        }
        const auto value = static_cast<qint16>(c);  // RTF writes \uN as a signed 16-bit number
        bytes += "{\\uc1\\u" + QByteArray::number(value) + "?}";
    }
    return bytes;
}

// Every line ends with CR LF. The text is 8-bit when every character fits, else UTF-8 behind a
// byte-order mark, which the rich-text loader recognises.
QByteArray TextFileBytes(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    bool fits = true;
    for (const QChar c : text)
        fits = fits && c.unicode() <= 0xFF;
    return fits ? text.toLatin1() : QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

// True when a print job of this thread has failed since the count `before` was taken: the
// printer reported that it made no output (the converter failed, or found its PDF damaged).
// The converter's reason, when it gave one, becomes the run's reason for the status pane (#17).
bool JobFailedSince(mailstore::StoreRunState* run, quint64 before)
{
    if (platform::Spooler::FailedJobsOfThisThread() == before)
        return false;
    if (run != nullptr)
        run->KeepFirstFailure(platform::Spooler::LastJobFailure());
    return true;
}

bool WriteBodyFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

}  // namespace

int CZorlaOutlookHandler::PrintItem(const QString& entryId, quintptr parentWindow,
                                    const pdfprinter::PrintJob& job)
{
    const std::unique_ptr<pdfprinter::ItemJobs> jobs = pdfprinter::ItemJobs::RowJob(job);
    PendingPrint print = StartPrintItem(entryId, parentWindow, *jobs);
    return FinishPrintItem(print, *jobs);
}

void CZorlaOutlookHandler::Pause(int ms)
{
    if (m_options.pause)
        m_options.pause(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

CZorlaOutlookHandler::PendingPrint CZorlaOutlookHandler::StartPrintItem(const QString& entryId,
                                                                        quintptr parentWindow,
                                                                        pdfprinter::ItemJobs& jobs)
{
    PendingPrint print;
    print.entryId = entryId;
    COleDispatchDriver item = LookUpOrTell(Store(), entryId, m_options.showMessage);
    if (item.IsEmpty() || !PrepareJob(jobs, &print.job))
        return print;
    const QString& output = print.job.outputFile;
    // A stale output would be taken for this item's: give up on the item instead.
    if (!DeleteOldOutput(output))
        return print;
    // A job that the printer reports failed fails the item at once: no output will come, and
    // the wait would otherwise go on until the user stops the run (#16).
    print.failedJobs = platform::Spooler::FailedJobsOfThisThread();
    print.jobsBefore = pdfprinter::ItemJobs::LastJobNumber();
    const auto failedItem = [this] { return StopRequested(m_pRun) ? -1 : 0; };
    try {
        const QString messageClass = item.GetText(kItemClass);
        if (StopRequested(m_pRun)) {
            print.result = -1;
            return print;
        }
        if (OutlookVersion().contains(kOldVersion)) {
            PrintItemViaRichText(entryId, jobs, print.job);
        } else {
            try {
                // The row's paper goes with the print, after the parent window.
                const int paper = jobs.Job().g_strPaperSize == QLatin1String("Letter")
                                      ? platform::DMPAPER_LETTER
                                      : platform::DMPAPER_A4;
                COleDispatchDriver printed = LookUp(Store(), entryId,
                                                    PrintLookupFlags(messageClass));
                // The job's own argument file goes with it: several items are printed at once.
                printed.Call(kItemPrint,
                             {Variant::FromInt(static_cast<int>(parentWindow)),
                              Variant::FromInt(paper), Variant::FromText(print.job.argumentFile)});
            } catch (const COleDispatchException&) {
                // A stopped run's print ends with an error too: nothing is printed after it.
                if (StopRequested(m_pRun)) {
                    print.result = -1;
                    return print;
                }
                if (JobFailedSince(m_pRun, print.failedJobs)) {
                    print.result = failedItem();
                    return print;
                }
                // Waits up to 1.5 s for a partial output and deletes it, then prints the body.
                for (int attempt = 0; attempt < kClearAttempts; ++attempt) {
                    if (QFileInfo::exists(output) && QFile::remove(output))
                        break;
                    if (attempt + 1 < kClearAttempts)
                        Pause(kClearPauseMs);
                }
                PrintItemViaRichText(entryId, jobs, print.job);
            }
        }
    } catch (const CException&) {
        // Any other library failure fails the item; nothing escapes into the conversion worker.
        return print;
    }
    // The printer refused the job: it is known here, on the thread that printed.
    print.result = JobFailedSince(m_pRun, print.failedJobs) ? failedItem() : 1;
    return print;
}

int CZorlaOutlookHandler::WaitForPrintJob(const PendingPrint& print)
{
    // Looked at again as soon as a job changes, and at the latest after this long (the stop
    // request is set without a change of any job when nothing is queued).
    constexpr int kJobWaitMs = 250;
    for (;;) {
        QString reason;
        quint64 changes = 0;
        const pdfprinter::JobState state = pdfprinter::ItemJobs::StateOf(
            print.job, print.jobsBefore, &reason, &changes);
        if (state == pdfprinter::JobState::Ended)
            return 1;
        if (StopRequested(m_pRun))
            return -1;
        if (state == pdfprinter::JobState::Failed) {
            if (m_pRun != nullptr)
                m_pRun->KeepFirstFailure(reason);
            return 0;
        }
        pdfprinter::ItemJobs::WaitForChange(changes, kJobWaitMs);
    }
}

int CZorlaOutlookHandler::FinishPrintItem(PendingPrint& print, pdfprinter::ItemJobs& jobs)
{
    if (print.result != 1)
        return print.result;
    print.result = 0;
    const QString& output = print.job.outputFile;
    const auto failedItem = [this] { return StopRequested(m_pRun) ? -1 : 0; };
    if (StopRequested(m_pRun))
        return print.result = -1;
    // The job waits in the printer's queue, or is being converted: its end is known at once.
    if (const int waited = WaitForPrintJob(print); waited != 1)
        return print.result = waited < 0 ? -1 : failedItem();
    try {
        // Looks at once, then every 2 s, until the file ends with "%%EOF" or the run stops.
        for (int pauses = 0;;) {
            if (OutputComplete(output))
                return print.result = StopRequested(m_pRun) ? -1 : 1;
            if (StopRequested(m_pRun))
                return print.result = -1;
            Pause(kPollMs);
            ++pauses;
            if (pauses == kFallbackAfterPauses && !QFileInfo::exists(output)) {
                const quint64 failedJobs = platform::Spooler::FailedJobsOfThisThread();
                PrintItemViaRichText(print.entryId, jobs, print.job);
                if (JobFailedSince(m_pRun, failedJobs))
                    return print.result = failedItem();
                if (const int waited = WaitForPrintJob(print); waited != 1)
                    return print.result = waited < 0 ? -1 : failedItem();
            }
        }
    } catch (const CException&) {
        return print.result = 0;
    }
}

void CZorlaOutlookHandler::EndPrintItem(PendingPrint& print, pdfprinter::ItemJobs& jobs)
{
    // A job that was purged ends at once; one printed after the purge converts quickly (the
    // stopped run's view purges again meanwhile). Its files go only once no converter writes them.
    constexpr int kDropWaitMs = 30000;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kDropWaitMs) {
        quint64 changes = 0;
        if (pdfprinter::ItemJobs::StateOf(print.job, print.jobsBefore, nullptr, &changes)
            != pdfprinter::JobState::Waiting)
            break;
        pdfprinter::ItemJobs::WaitForChange(changes, kDropWaitMs);
    }
    jobs.Remove(print.job);
}

bool CZorlaOutlookHandler::PrepareJob(pdfprinter::ItemJobs& jobs, pdfprinter::JobFiles* job)
{
    std::lock_guard printing(m_printLock);
    return jobs.Prepare(job);
}

int CZorlaOutlookHandler::PrintItemViaRichText(const QString& entryId, pdfprinter::ItemJobs& jobs,
                                               const pdfprinter::JobFiles& job)
{
    // The rich-edit print goes to the job set up on the printer: from the job's selection to
    // the end of its print, no other print may reach the printer.
    std::lock_guard printing(m_printLock);
    jobs.Select(job);
    return PrintItemViaRichText(entryId, jobs.Job());
}

int CZorlaOutlookHandler::PrintItemViaRichText(const QString& entryId,
                                               const pdfprinter::PrintJob& job)
{
    SetPrintEntryId(entryId);
    COleDispatchDriver item = LookUpOrTell(Store(), entryId, m_options.showMessage);
    if (item.IsEmpty())
        return 0;
    const QString folder = platform::WorkingFolder();
    const QString rtf = item.GetText(kItemRtfBody);
    QString path;
    QByteArray bytes;
    int bRtf = 0;
    if (!rtf.isEmpty()) {
        path = folder + QLatin1Char('/') + kRtfFileName;
        {
            std::lock_guard lock(m_lock);
            m_strRtfFile = path;
        }
        bytes = RtfFileBytes(rtf);
        bRtf = 1;
    } else {
        path = folder + QLatin1Char('/') + kTxtFileName;
        {
            std::lock_guard lock(m_lock);
            m_strTxtFile = path;
        }
        bytes = TextFileBytes(item.GetText(kItemPlainBody));
    }
    // A body file that cannot be written is not printed; the output wait goes on as after a
    // failed print.
    if (WriteBodyFile(path, bytes)) {
        try {
            std::shared_ptr<mailstore::RichTextPrinter> printer;
            {
                std::lock_guard lock(m_lock);
                printer = m_pRichTextPrinter;
            }
            if (m_options.printRichText)
                m_options.printRichText(path, bRtf);
            else if (printer)
                printer->PrintBodyFile(*this, path, bRtf, job);
        } catch (...) {
            // The output wait notices a print that produced nothing.
        }
    }
    QFile::remove(path);
    return 1;
}

QString CZorlaOutlookHandler::BuildItemHeaderText()
{
    COleDispatchDriver item = LookUpOrTell(Store(), PrintEntryId(), m_options.showMessage);
    if (item.IsEmpty())
        return {};
    const QString sender = item.GetText(kItemSender);
    const DATE sent = item.GetDate(kItemSent);
    QString sentText;
    platform::dispatch::OleDateToText(sent, &sentText);
    const QString to = item.GetText(kItemTo);
    const QString cc = item.GetText(kItemCc);
    const QString subject = item.GetText(kItemSubject);
    return mailformat::MemoLayout::HeaderText(sender, sentText, to, cc, subject);
}
