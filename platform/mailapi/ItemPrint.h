#pragma once
// The mail library's print of an item (the item's print call): the item laid out as the preview
// shows it (the program's own header block with sender, sent time, recipients, subject and
// attachment names, then the body: HTML where the item has it, else the RTF body, else the plain
// text) by the browser engine, printed to PDF on the print paper size, and submitted to the
// spooler's default printer. Nothing is loaded but the item's own parts.
//
// Each item is laid out within the limits the registry stand-in sets (ItemPrintLimits): one
// that runs past them fails with its reason, as a job that the printer could not print, and the
// next item gets a fresh render process.
//
// Threads: any thread but the GUI thread for a print within a run (the engine lives on the GUI
// thread, which keeps answering while a worker waits); a call on the GUI thread waits in a local
// event loop. The paper size and the job sink are process-wide and thread-safe.
#include <QByteArray>
#include <QPageSize>
#include <QString>

#include <functional>

namespace mailformat {
struct MailContent;
}

namespace platform::webpage {
struct MailPageLimits;
}

namespace platform::mailapi {

// The paper every following item print is laid out on (A4 until set). The library's print call
// takes no paper size, so whoever sets up the print job (the printer engine, per job) sets it
// here, as a printer's current paper would be set.
void SetPrintPaperSize(QPageSize::PageSizeId paper);
QPageSize::PageSizeId PrintPaperSize();

// The item as PDF bytes on `paper`, with 20 mm margins, or why it could not be made.
struct ItemPdf {
    QByteArray pdf;
    QString failure;
    bool stopped = false;  // ended by CancelItemPrints
};
ItemPdf RenderItemMemo(const mailformat::MailContent& content, QPageSize::PageSizeId paper);

// Prints the item on the default printer as one job named after the subject, on
// PrintPaperSize(). Throws platform::dispatch::DispatchFailure with a description when there is
// no default printer, the printer refuses the job, or the item could not be laid out (then
// counted, with its reason, as a failed job of the calling thread: Spooler::FailJob, unless the
// print was cancelled).
void PrintItemMemo(const mailformat::MailContent& content);

// Ends every item print waiting or running now (a stopped run); each fails as "Stopped.".
void CancelItemPrints();

// The limits of one item's layout: "ItemTimeLimit" (seconds, default 60) and "ItemMemoryLimit"
// (megabytes of the engine's render process, default 2048) under kPrintSettingsKey of
// HKEY_CURRENT_USER in the registry stand-in.
webpage::MailPageLimits ItemPrintLimits();
inline const QString kPrintSettingsKey = QStringLiteral("Software\\Pagevane\\Print");
inline const QString kItemTimeLimitValue = QStringLiteral("ItemTimeLimit");
inline const QString kItemMemoryLimitValue = QStringLiteral("ItemMemoryLimit");

// Where a finished job goes: (document name, PDF bytes); throws DispatchFailure on failure.
// By default the spooler's default printer. Tests put a sink that stands in for the printer's
// output where the real pipeline cannot produce the case; an empty sink restores the default.
// Returns the sink it replaced.
using PrintJobSink = std::function<void(const QString& docName, const QByteArray& job)>;
PrintJobSink SetPrintJobSink(PrintJobSink sink);

}  // namespace platform::mailapi
