#include "platform/mailapi/ItemPrint.h"

#include "platform/dispatch/DispatchFailure.h"
#include "platform/mailformat/DocumentPainter.h"
#include "platform/mailformat/MailContent.h"
#include "platform/mailformat/MailTextDocument.h"
#include "platform/mailformat/MemoLayout.h"
#include "platform/spooler/PdfJobMender.h"
#include "platform/spooler/Spooler.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

#include <atomic>
#include <mutex>

namespace platform::mailapi {
namespace {

constexpr int kPrintResolution = 600;
constexpr qreal kMarginMm = 20;
constexpr quint32 kPrinterNameChars = 260;

std::atomic<int> g_paper{QPageSize::A4};

std::mutex g_sinkLock;
PrintJobSink g_sink;

void SubmitToDefaultPrinter(const QString& docName, const QByteArray& job)
{
    QString printer;
    if (!Spooler::GetDefaultPrinter(&printer, kPrinterNameChars))
        throw dispatch::DispatchFailure(QStringLiteral("There is no default printer."));
    if (!Spooler::SubmitJob(printer, docName, job))
        throw dispatch::DispatchFailure(QStringLiteral("The printer \"%1\" did not print the item: %2")
                                            .arg(printer, Spooler::ErrorMessage(Spooler::LastError())));
}

PrintJobSink CurrentSink()
{
    std::lock_guard lock(g_sinkLock);
    return g_sink;
}

}  // namespace

void SetPrintPaperSize(QPageSize::PageSizeId paper)
{
    g_paper.store(paper);
}

QPageSize::PageSizeId PrintPaperSize()
{
    return static_cast<QPageSize::PageSizeId>(g_paper.load());
}

QByteArray RenderItemMemo(const mailformat::MailContent& content, QPageSize::PageSizeId paper)
{
    mailformat::MailTextDocument document;
    mailformat::MemoLayout::BuildMemo(content, document);

    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(kPrintResolution);
        writer.setTitle(PdfJobMender::SafeTitle(content.subject));
        writer.setCreator(QStringLiteral("Pagevane"));
        writer.setPageLayout(QPageLayout(QPageSize(paper), QPageLayout::Portrait,
                                         QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                         QPageLayout::Millimeter));
        QPainter painter;
        if (!painter.begin(&writer))
            return {};
        const QRect paintRect = writer.pageLayout().paintRectPixels(writer.resolution());
        mailformat::DocumentPainter::PaintPages(document, painter,
                                                QRectF(0, 0, paintRect.width(), paintRect.height()),
                                                [&writer] { return writer.newPage(); });
        if (!painter.end())
            return {};
    }
    return PdfJobMender::Mend(pdf, content.subject, document.toPlainText());
}

void PrintItemMemo(const mailformat::MailContent& content)
{
    const QByteArray job = RenderItemMemo(content, PrintPaperSize());
    if (job.isEmpty())
        throw dispatch::DispatchFailure(QStringLiteral("The item could not be laid out for printing."));
    const QString docName = content.subject.isEmpty() ? QStringLiteral("(Untitled)") : content.subject;
    if (const PrintJobSink sink = CurrentSink())
        sink(docName, job);
    else
        SubmitToDefaultPrinter(docName, job);
}

PrintJobSink SetPrintJobSink(PrintJobSink sink)
{
    std::lock_guard lock(g_sinkLock);
    PrintJobSink previous = std::move(g_sink);
    g_sink = std::move(sink);
    return previous;
}

}  // namespace platform::mailapi
