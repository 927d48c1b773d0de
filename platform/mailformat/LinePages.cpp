#include "platform/mailformat/LinePages.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextList>

#include <algorithm>
#include <functional>

namespace mailformat {
namespace {

// Moves the break up to the top of every line that it would cut, until it cuts none that can
// move: a line starting at the page's top (taller than the page) stays cut.
qreal BreakBetweenLines(const QList<PageBand>& lines, qreal pageTop, qreal limit)
{
    // Lines starting at or above the page's top cannot move to the next page.
    const auto first = std::upper_bound(
        lines.cbegin(), lines.cend(), pageTop,
        [](qreal top, const PageBand& line) { return top < line.top; });
    qreal cut = limit;
    bool moved = true;
    while (moved) {
        moved = false;
        for (auto line = first; line != lines.cend(); ++line) {
            if (line->top >= cut)
                break;  // sorted by top: no later line reaches the cut from above
            if (line->bottom > cut) {
                cut = line->top;
                moved = true;
            }
        }
    }
    return cut > pageTop ? cut : limit;
}

// The index of the band that holds y.
qsizetype BandAt(const QList<PageBand>& bands, qreal y)
{
    const auto after = std::upper_bound(
        bands.cbegin(), bands.cend(), y,
        [](qreal top, const PageBand& band) { return top < band.top; });
    return std::max<qsizetype>(0, after - bands.cbegin() - 1);
}

void SplitBlockAt(QTextDocument& document, int position)
{
    QTextCursor cursor(&document);
    cursor.setPosition(position);
    // A forced line break (<br>) there becomes the paragraph break instead of an empty line.
    if (document.characterAt(position - 1) == QChar::LineSeparator) {
        cursor.setPosition(position - 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    QTextBlockFormat first = cursor.blockFormat();
    first.setBottomMargin(0);
    cursor.setBlockFormat(first);
    cursor.insertBlock();
    if (QTextList* list = cursor.block().textList())
        list->remove(cursor.block());  // keeps the indent, drops the bullet
    QTextBlockFormat second = cursor.blockFormat();
    second.setTopMargin(0);
    second.setTextIndent(0);
    cursor.setBlockFormat(second);
}

}  // namespace

int LinePages::SplitAtBands(QTextDocument& document, const QList<PageBand>& bands)
{
    QList<int> positions;
    const QAbstractTextDocumentLayout* layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* blockLayout = block.layout();
        if (blockLayout == nullptr || !block.isVisible() || blockLayout->lineCount() < 2)
            continue;
        const qreal blockTop = layout->blockBoundingRect(block).top();
        qsizetype band = BandAt(bands, blockTop + blockLayout->lineAt(0).y());
        for (int i = 1; i < blockLayout->lineCount(); ++i) {
            const QTextLine line = blockLayout->lineAt(i);
            const qsizetype lineBand = BandAt(bands, blockTop + line.y());
            if (lineBand != band)
                positions.append(block.position() + line.textStart());
            band = lineBand;
        }
    }
    // From the end, so that the positions still to split stay where they are.
    std::sort(positions.begin(), positions.end(), std::greater<>());
    for (const int position : positions)
        SplitBlockAt(document, position);
    return static_cast<int>(positions.size());
}

QList<PageBand> LinePages::Lines(const QTextDocument& document)
{
    QList<PageBand> lines;
    const QAbstractTextDocumentLayout* layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* blockLayout = block.layout();
        if (blockLayout == nullptr || !block.isVisible())
            continue;
        // The block's rectangle is in document coordinates, also inside tables and frames.
        const qreal blockTop = layout->blockBoundingRect(block).top();
        for (int i = 0; i < blockLayout->lineCount(); ++i) {
            const QTextLine line = blockLayout->lineAt(i);
            lines.append({blockTop + line.y(), blockTop + line.y() + line.height()});
        }
    }
    std::sort(lines.begin(), lines.end(),
              [](const PageBand& a, const PageBand& b) { return a.top < b.top; });
    return lines;
}

QList<PageBand> LinePages::Bands(const QTextDocument& document, qreal pageHeight)
{
    Q_ASSERT(pageHeight > 0);
    const QList<PageBand> lines = Lines(document);
    qreal end = 0;
    for (const PageBand& line : lines)
        end = std::max(end, line.bottom);
    QList<PageBand> bands;
    qreal top = 0;
    do {
        const qreal limit = top + pageHeight;
        const qreal bottom = limit >= end ? limit : BreakBetweenLines(lines, top, limit);
        bands.append({top, bottom});
        top = bottom;
    } while (top < end);
    return bands;
}

}  // namespace mailformat
