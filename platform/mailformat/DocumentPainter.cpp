#include "platform/mailformat/DocumentPainter.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "platform/mailformat/LinePages.h"

namespace mailformat {
namespace {

// Lines that only touch a band's edge are left to the neighbouring page; the margin is
// well above the layout's 1/64 unit rounding and far below a line's height.
constexpr qreal kEdge = 1.0;
constexpr int kSplitRounds = 8;

void PaintBand(QTextDocument& document, QPainter& painter, const QRectF& renderRect,
               const PageBand& band, qreal scale)
{
    painter.save();
    painter.translate(renderRect.topLeft());
    painter.scale(scale, scale);
    painter.translate(0, -band.top);
    const qreal width = renderRect.width() / scale;
    painter.setClipRect(QRectF(0, band.top, width, band.bottom - band.top));
    document.drawContents(&painter,
                          QRectF(0, band.top + kEdge, width, band.bottom - band.top - 2 * kEdge));
    painter.restore();
}

}  // namespace

void DocumentPainter::PrepareForPrint(QTextDocument& document)
{
    // Ligatures would turn "fi" into one glyph that text extraction gives back as U+FB01,
    // so a search of the printed file for the subject would miss it.
    QFont font = document.defaultFont();
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    document.setDefaultFont(font);
    // Preformatted text and long words wrap at the page's edge instead of running off it (#16).
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    QTextCursor cursor(&document);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (!block.blockFormat().nonBreakableLines())
            continue;
        QTextBlockFormat format;
        format.setNonBreakableLines(false);
        cursor.setPosition(block.position());
        cursor.mergeBlockFormat(format);
    }
}

int DocumentPainter::PaintPages(QTextDocument& document, QPainter& painter,
                                const QRectF& renderRect, const std::function<bool()>& newPage)
{
    if (renderRect.isEmpty() || painter.device() == nullptr)
        return 0;
    PrepareForPrint(document);
    document.documentLayout()->setPaintDevice(painter.device());
    // One tall page: the pages are cut between lines below, not by the layout.
    document.setPageSize(QSizeF(renderRect.width(), -1));
    // What still does not fit the width (a wide image or table) is drawn smaller (#16).
    const qreal contentWidth = document.documentLayout()->documentSize().width();
    const qreal scale = contentWidth > renderRect.width() ? renderRect.width() / contentWidth : 1.0;
    const qreal pageHeight = renderRect.height() / scale;
    QList<PageBand> bands = LinePages::Bands(document, pageHeight);
    // Splitting moves no line by more than rounding, so a few rounds settle every break.
    for (int round = 0; round < kSplitRounds && LinePages::SplitAtBands(document, bands) > 0;
         ++round)
        bands = LinePages::Bands(document, pageHeight);
    int painted = 0;
    for (const PageBand& band : bands) {
        if (painted > 0 && !newPage())
            break;
        PaintBand(document, painter, renderRect, band, scale);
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
    writer.setPageLayout(
        QPageLayout(pageSize, QPageLayout::Portrait, marginsMm, QPageLayout::Millimeter));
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
