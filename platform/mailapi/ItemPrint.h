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
// event loop. The paper and the job sink are the print's own (ItemPrintJob).
#include "platform/mailapi/MailLibraryOptions.h"

#include <QByteArray>
#include <QPageSize>
#include <QString>

namespace mailformat {
struct MailContent;
}

namespace platform::webpage {
struct MailPageLimits;
}

namespace platform::mailapi {

// The item as PDF bytes on `paper`, with 20 mm margins, or why it could not be made.
struct ItemPdf {
    QByteArray pdf;
    QString failure;
    bool stopped = false;  // ended by CancelItemPrints
};
ItemPdf RenderItemMemo(const mailformat::MailContent& content, QPageSize::PageSizeId paper);

// What one item print is given by whoever sets up its job: the paper it is laid out on, and
// where the finished job goes (none: the spooler's default printer).
struct ItemPrintJob {
    QPageSize::PageSizeId paper = QPageSize::A4;
    PrintJobSink sink;
    // The parameters the job carries to the printer's port; empty: the printer's own.
    QString parameters;
};

// Prints the item as one job named after the subject, on `job.paper`, to `job.sink` or else the
// default printer. Throws platform::dispatch::DispatchFailure with a description when there is
// no default printer, the printer refuses the job, or the item could not be laid out (then
// counted, with its reason, as a failed job of the calling thread: Spooler::FailJob, unless the
// print was cancelled).
void PrintItemMemo(const mailformat::MailContent& content, const ItemPrintJob& job);

// Ends every item print waiting or running now (a stopped run); each fails as "Stopped.".
void CancelItemPrints();

// The most items that were laid out at once since the last call (0 before the first print).
int TakeMostItemLayoutsAtOnce();

// The limits of one item's layout: "ItemTimeLimit" (seconds, default 60) and "ItemMemoryLimit"
// (megabytes of the engine's render process, default 2048) under kPrintSettingsKey of
// HKEY_CURRENT_USER in the registry stand-in.
webpage::MailPageLimits ItemPrintLimits();
inline const QString kPrintSettingsKey = QStringLiteral("Software\\Pagevane\\Print");
// How many items are laid out at once, each by a render process of its own: "ItemLayouts" under
// kPrintSettingsKey (1 to 16); without it a quarter of the machine's cores (the companions
// convert beside them), at least 1 and at most kMostItemLayouts.
int ItemLayouts();
constexpr int kMostItemLayouts = 4;
inline const QString kItemLayoutsValue = QStringLiteral("ItemLayouts");
inline const QString kItemTimeLimitValue = QStringLiteral("ItemTimeLimit");
inline const QString kItemMemoryLimitValue = QStringLiteral("ItemMemoryLimit");

}  // namespace platform::mailapi
