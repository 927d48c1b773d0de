#pragma once
// The mail library's print of an item (the item's print call): the item laid out as a printed
// memo (a header block with sender, sent time, recipients, subject and attachment names, then the
// body: HTML where the item has it, else the RTF body, else the plain text), painted into a PDF
// job on the print paper size, and submitted to the spooler's default printer. Remote content
// is never fetched: images come only from the item's own parts.
//
// Threads: any thread (a QGuiApplication must exist for fonts). The paper size and the job sink
// are process-wide and thread-safe.
#include <QByteArray>
#include <QPageSize>
#include <QString>

#include <functional>

namespace mailformat {
struct MailContent;
}

namespace platform::mailapi {

// The paper every following item print is laid out on (A4 until set). The library's print call
// takes no paper size, so whoever sets up the print job (the printer engine, per job) sets it
// here, as a printer's current paper would be set.
void SetPrintPaperSize(QPageSize::PageSizeId paper);
QPageSize::PageSizeId PrintPaperSize();

// The memo as PDF bytes on `paper`, with 20 mm margins. The PDF's title is the subject as far
// as Ghostscript keeps the file sound, and its text extracts as the item's own characters
// (PdfJobMender).
QByteArray RenderItemMemo(const mailformat::MailContent& content, QPageSize::PageSizeId paper);

// Prints the memo on the default printer as one job named after the subject, on
// PrintPaperSize(). Throws platform::dispatch::DispatchFailure with a description when there is
// no default printer or the printer refuses the job.
void PrintItemMemo(const mailformat::MailContent& content);

// Where a finished job goes: (document name, PDF bytes); throws DispatchFailure on failure.
// By default the spooler's default printer. Tests put a sink that stands in for the printer's
// output where the real pipeline cannot produce the case; an empty sink restores the default.
// Returns the sink it replaced.
using PrintJobSink = std::function<void(const QString& docName, const QByteArray& job)>;
PrintJobSink SetPrintJobSink(PrintJobSink sink);

}  // namespace platform::mailapi
