/*
 * Lays out a mail item as PDF with one process-wide engine page printer, then hands the bytes to a
 * job sink or to the spooler's default printer. PrintItemMemo calls RenderItemMemo, which builds
 * the page source and a portrait layout. It then creates the printer on the application object's
 * thread if it does not exist yet, and prints within limits read from the registry under
 * kPrintSettingsKey. A process-wide cancel counter, raised by CancelItemPrints, is sampled before
 * the printer is reached, so a Stop in that window still ends the render. Failures come back in
 * ItemPdf and are rethrown as DispatchFailure.
 */
#include "platform/mailapi/ItemPrint.h"

#include "platform/dispatch/DispatchFailure.h"
#include "platform/mailformat/MailContent.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/PdfJobMender.h"
#include "platform/spooler/Spooler.h"
#include "platform/system/GuiThreadCall.h"
#include "platform/webpage/MailPagePrinter.h"
#include "platform/webpage/MailPageSource.h"

#include <QCoreApplication>
#include <QPageLayout>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace platform::mailapi {
namespace {

// Used for all four margins, in millimetres.
constexpr qreal kMarginMm = 20;
constexpr quint32 kPrinterNameChars = 260;

// The engine's printer of items: made on the GUI thread at the first print, deleted when the
// application ends (before the engine, whose own clean-up comes after). One per process, as the
// browser engine it drives is.
std::atomic<webpage::MailPagePrinter*> g_pagePrinter{nullptr};
// How many times CancelItemPrints was called: a Stop ends every item print of the process, as
// the one engine printer it cancels serves them all.
std::atomic<quint64> g_cancels{0};

void DeletePagePrinter()
{
    delete g_pagePrinter.exchange(nullptr);
}

webpage::MailPagePrinter& PagePrinter()
{
    static std::once_flag once;
    // Only the first caller creates the printer; callers racing on the first print block until it
    // is stored.
    std::call_once(once, [] {
        webpage::MailPagePrinter* printer = platform::CallOnThreadOf(
            QCoreApplication::instance(), [] {
                auto* made = new webpage::MailPagePrinter(ItemLayouts());
                // Ties the printer's deletion to application shutdown through Qt's post routines.
                qAddPostRoutine(DeletePagePrinter);
                return made;
            });
        g_pagePrinter.store(printer);
    });
    return *g_pagePrinter.load();
}

void SubmitToDefaultPrinter(const QString& docName, const QByteArray& job,
                            const QString& parameters)
{
    QString printer;
    if (!Spooler::GetDefaultPrinter(&printer, kPrinterNameChars))
        throw dispatch::DispatchFailure(QStringLiteral("There is no default printer."));
    if (!Spooler::SubmitJob(printer, docName, job, parameters))
        throw dispatch::DispatchFailure(
            QStringLiteral("The printer \"%1\" did not print the item: %2")
                .arg(printer, Spooler::ErrorMessage(Spooler::LastError())));
}

quint32 PrintSetting(const QString& name, quint32 fallback)
{
    quint32 value = 0;
    // A missing value, a failed read and a stored 0 all give the fallback, so 0 cannot switch a
    // limit off.
    if (Registry::QueryDword(RegHive::CurrentUser, kPrintSettingsKey, name, &value) != ERROR_SUCCESS
        || value == 0)
        return fallback;
    return value;
}

}  // namespace

webpage::MailPageLimits ItemPrintLimits()
{
    const webpage::MailPageLimits defaults;
    webpage::MailPageLimits limits;
    const quint32 seconds = PrintSetting(kItemTimeLimitValue,
                                         static_cast<quint32>(defaults.timeLimitMs / 1000));
    const quint32 megabytes = PrintSetting(
        kItemMemoryLimitValue, static_cast<quint32>(defaults.memoryLimitBytes / (1024 * 1024)));
    // Seconds are capped at one day before multiplying, so the int cannot overflow: a stored
    // 100000 becomes 86400 s, or 86,400,000 ms.
    limits.timeLimitMs = static_cast<int>(std::min<quint32>(seconds, 24 * 3600) * 1000);
    // Widened to 64 bits first, so a stored 4096 gives 4,294,967,296 bytes without wrapping.
    limits.memoryLimitBytes = qint64{megabytes} * 1024 * 1024;
    return limits;
}

int ItemLayouts()
{
    // With 8 cores this gives 2, with 2 cores it gives 0, clamped to 1, and with 32 cores it gives
    // 8, clamped to kMostItemLayouts (4).
    const int byCores = std::clamp(QThread::idealThreadCount() / 4, 1, kMostItemLayouts);
    // A stored value overrides the core-based count but is capped at 16.
    return static_cast<int>(
        std::min<quint32>(PrintSetting(kItemLayoutsValue, static_cast<quint32>(byCores)), 16));
}

ItemPdf RenderItemMemo(const mailformat::MailContent& content, QPageSize::PageSizeId paper)
{
    // A Stop while the page is made (or the engine starts) still ends this print.
    const quint64 cancels = g_cancels.load();
    const std::shared_ptr<const webpage::MailPageSource> source =
        webpage::MailPageSource::FromContent(content);
    const QPageLayout layout(QPageSize(paper), QPageLayout::Portrait,
                             QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                             QPageLayout::Millimeter);
    webpage::MailPagePrinter& printer = PagePrinter();
    const quint64 printerCancels = printer.Cancels();
    // A Stop since the render began ends it here, marked stopped, so PrintItemMemo does not report
    // it to the spooler.
    if (g_cancels.load() != cancels)
        return {{}, QStringLiteral("Stopped."), true};
    const webpage::PrintedPage printed = printer.Print(source, layout, ItemPrintLimits(),
                                                       printerCancels);
    // The stopped flag is passed on, so a cancelled render is told apart from a failed one.
    if (!printed.failure.isEmpty())
        return {{}, printed.failure, printed.stopped};
    // The page's text, and the HTML for the header's, which its shadow root keeps from it.
    return {PdfJobMender::MendEngineJob(printed.pdf, content.subject, printed.text + source->html),
            {}};
}

void PrintItemMemo(const mailformat::MailContent& content, const ItemPrintJob& job)
{
    const ItemPdf printed = RenderItemMemo(content, job.paper);
    if (!printed.failure.isEmpty()) {
        if (!printed.stopped)
            Spooler::FailJob(printed.failure);
        throw dispatch::DispatchFailure(printed.failure);
    }
    const QString docName = content.subject.isEmpty() ? QStringLiteral("(Untitled)")
                                                      : content.subject;
    // With a sink, the spooler is not used and job.parameters is ignored.
    if (job.sink)
        job.sink(docName, printed.pdf);
    else
        SubmitToDefaultPrinter(docName, printed.pdf, job.parameters);
}

void CancelItemPrints()
{
    // Raised before CancelAll, so a render that has not reached the printer yet also sees the Stop
    // at its check.
    ++g_cancels;
    if (webpage::MailPagePrinter* printer = g_pagePrinter.load())
        printer->CancelAll();
}

int TakeMostItemLayoutsAtOnce()
{
    webpage::MailPagePrinter* printer = g_pagePrinter.load();
    // 0 until the first print creates the printer, and again after shutdown deletes it.
    return printer != nullptr ? printer->TakeMostAtOnce() : 0;
}

}  // namespace platform::mailapi
