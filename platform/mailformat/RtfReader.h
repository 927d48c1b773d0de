#pragma once

#include <QByteArray>
#include <QString>

class QTextCursor;
class QTextDocument;

namespace mailformat {

// Reads RTF mail bodies. Mail clients often store an HTML body inside RTF ("\fromhtml1",
// with the markup in \*\htmltag groups and RTF-only text marked by \htmlrtf): such a body is
// unwrapped to its HTML. Any other RTF is read into a QTextDocument: text, paragraphs and
// alignment, \uN characters (with the \ucN fallback skipped), \'hh bytes in the document's
// or the font's code page, fonts, sizes, bold, italic, underline, strike-out, colours,
// \line and \tab, simple tables (\trowd ... \cell ... \row) with their cells' widths (\cellx),
// and pictures in PNG or JPEG (RtfPicture). Pictures of other kinds, objects, field
// instructions and other ignorable destinations are skipped. Malformed input never throws:
// reading stops at the end of the bytes, unbalanced groups included.
class RtfReader {
public:
    // True when the RTF carries an encapsulated HTML body (\fromhtml in its header).
    static bool IsEncapsulatedHtml(const QByteArray& rtf);

    // The encapsulated HTML; empty when the RTF holds none.
    static QString ExtractHtml(const QByteArray& rtf);

    // The RTF's visible content inserted at the cursor. An encapsulated HTML body is
    // inserted as HTML. The cursor ends after the inserted content.
    static void ReadInto(const QByteArray& rtf, QTextCursor& cursor);

    // Replaces the document's content with the RTF's content.
    static void ReadInto(const QByteArray& rtf, QTextDocument& document);

    // The body as HTML: the encapsulated HTML when present, else the RTF read into a
    // document and written out as HTML.
    static QString ToHtml(const QByteArray& rtf);

    // The body as plain text (paragraphs separated by "\n").
    static QString ToPlainText(const QByteArray& rtf);
};

}  // namespace mailformat
