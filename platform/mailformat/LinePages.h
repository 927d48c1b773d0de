#pragma once

#include <QList>
#include <QtGlobal>

class QTextDocument;

namespace mailformat {

// One printed page of a laid-out document: the band [top, bottom) of the document's
// coordinates that the page shows.
struct PageBand {
    qreal top = 0;
    qreal bottom = 0;
};

// Cuts a document laid out without pages (one tall page) into bands of at most pageHeight,
// breaking between text lines: a line that would cross a page's bottom starts the next
// page, so every line is drawn on exactly one page. Only a line taller than a whole page
// is cut. Lines side by side (table cells) are kept whole together.
class LinePages {
public:
    // The bands, top to bottom, covering the document's lines; one band for an empty
    // document. pageHeight must be positive.
    static QList<PageBand> Bands(const QTextDocument& document, qreal pageHeight);

    // The text lines of the document as [top, bottom) in document coordinates, by top.
    static QList<PageBand> Lines(const QTextDocument& document);

    // Splits every paragraph whose lines fall on two bands into two paragraphs at the line
    // that starts the later band, so that a page draws whole paragraphs only (the layout
    // draws a paragraph with all its lines wherever any of them is visible). The second
    // part keeps the paragraph's look: no space above it, no first-line indent, no new list
    // bullet. Returns the number of splits; the document must be laid out again after any.
    static int SplitAtBands(QTextDocument& document, const QList<PageBand>& bands);
};

}  // namespace mailformat
