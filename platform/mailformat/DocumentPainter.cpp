#include "platform/mailformat/DocumentPainter.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

namespace mailformat {

int DocumentPainter::PaintPages(QTextDocument& document, QPainter& painter,
                                const QRectF& renderRect, const std::function<bool()>& newPage)
{
    if (renderRect.isEmpty() || painter.device() == nullptr)
        return 0;
    // Ligatures would turn "fi" into one glyph that text extraction gives back as U+FB01,
    // so a search of the printed file for the subject would miss it.
    QFont font = document.defaultFont();
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    document.setDefaultFont(font);
    document.documentLayout()->setPaintDevice(painter.device());
    document.setPageSize(renderRect.size());
    const int pageCount = document.pageCount();
    const double pageHeight = renderRect.height();
    int painted = 0;
    for (int page = 0; page < pageCount; ++page) {
        if (page > 0 && !newPage())
            break;
        painter.save();
        painter.translate(renderRect.left(), renderRect.top() - page * pageHeight);
        const QRectF visible(0, page * pageHeight, renderRect.width(), pageHeight);
        painter.setClipRect(visible);
        document.drawContents(&painter, visible);
        painter.restore();
        ++painted;
    }
    return painted;
}

bool DocumentPainter::PrintToPdf(QTextDocument& document, const QString& path,
                                 const QPageSize& pageSize, const QMarginsF& marginsMm,
                                 const QString& title)
{
    QPdfWriter writer(path);
    writer.setResolution(600);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Pagevane"));
    writer.setPageLayout(QPageLayout(pageSize, QPageLayout::Portrait, marginsMm,
                                     QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    // The painter's origin is the top left corner inside the margins.
    const QRect paintRect = writer.pageLayout().paintRectPixels(writer.resolution());
    PaintPages(document, painter, QRectF(0, 0, paintRect.width(), paintRect.height()),
               [&writer] { return writer.newPage(); });
    return painter.end();
}

QRect DocumentPainter::WholeInchRenderRect(int horzRes, int vertRes, int dpiX, int dpiY)
{
    if (dpiX <= 0 || dpiY <= 0)
        return {};
    const int inchesWide = horzRes / dpiX;
    const int inchesHigh = vertRes / dpiY;
    if (inchesWide <= 2 || inchesHigh <= 2)
        return {};
    return QRect(QPoint(dpiX, dpiY),
                 QPoint((inchesWide - 1) * dpiX - 1, (inchesHigh - 1) * dpiY - 1));
}

}  // namespace mailformat
