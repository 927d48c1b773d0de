#pragma once
// Mends what PDF writers get wrong in a print job before the job goes to a printer, for the
// printer's Ghostscript to keep. The printer device context (Qt's PDF writer) and the mail
// library's print of an item (the browser engine) use it.
//
// - The title: Qt writes the document title's UTF-16 bytes unescaped, so a byte 0x0D (a CR,
//   or the low byte of 名 U+540D) turns into 0x0A on reading ("件名" reads "件吊"); and
//   Ghostscript's pdfwrite writes a damaged file (a broken cross-reference table) when the title
//   holds a character above U+FFFF. The mended title is written properly escaped, without those
//   characters and without control characters.
// - The text layer: Qt builds each font's ToUnicode map from the font's character map, taking
//   the lowest code point of a glyph that serves two (so 日 U+65E5 and ⽇ U+2F47, the Kangxi
//   radical, both extract as the radical), and gives no entry to glyphs of characters above
//   U+FFFF (emoji, rarer ideographs), which then extract as nothing. The mended maps give back
//   the characters that the document's text used.
// - The browser engine maps glyphs the same way (radicals, and the positional forms of shaped
//   Arabic letters), for its OpenType fonts in Type3 fonts; and it writes ranges of characters
//   (bfrange), which Ghostscript reads wrong past U+00FF ("λ" becomes "»"). Every mended map is
//   written as single entries.
//
// Threads: any; no shared state.
#include <QByteArray>
#include <QString>

namespace platform {

class PdfJobMender {
public:
    // The title as Ghostscript keeps the file sound: characters above U+FFFF left out (with
    // the variation selectors and joiners that went with them), control characters and line
    // breaks turned into spaces, runs of white space collapsed, ends trimmed.
    static QString SafeTitle(const QString& title);

    // The code point that a glyph mapped to `mapped` most likely stands for, given the code
    // points the document's text uses: the unified ideograph of a CJK radical (unless the text
    // uses the radical and not the ideograph), and the compatibility form's plain character
    // when only that one is used (µ U+00B5 and μ U+03BC). Else `mapped`.
    static char32_t PreferredCodePoint(char32_t mapped, const QString& usedText);

    // The PDF made by Qt with the title set to SafeTitle(title) and its ToUnicode maps mended
    // for `text`, the document's text in reading order. Characters above U+FFFF that a font can
    // draw are matched to the glyphs that have no entry by order of first use, and only when
    // their counts agree. Needs a QGuiApplication (fonts).
    // The input unchanged when it cannot be read.
    static QByteArray Mend(const QByteArray& pdf, const QString& title, const QString& text);

    // The same for a PDF of the browser engine, which gives every glyph its text: the title, and
    // the maps of its Type0 and Type3 fonts mended for the characters of `usedText` (in any order).
    static QByteArray MendEngineJob(const QByteArray& pdf, const QString& title,
                                    const QString& usedText);

private:
    static QByteArray MendJob(const QByteArray& pdf, const QString& title, const QString& text,
                              bool textForAstralGlyphs);
};

}  // namespace platform
