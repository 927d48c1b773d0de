#pragma once

#include <QLocale>
#include <QString>

namespace mailformat {

struct MailContent;

// The page a browser engine shows and prints for an item: its document HTML (as its MHT file
// holds it, MailHtml::DocumentHtml) with two additions.
//
// - The header fields become the program's own: they move into a shadow root of their own, so
//   that the mail's style sheets never reach them, and every property they would inherit from the
//   mail's body (a font size, a colour, a direction) starts again from its initial value.
// - A few rules keep the mail inside the page: preformatted text wraps at the page's edge, and a
//   word longer than the line breaks there unless the mail says otherwise (plain text's too; the
//   printer's page leaves that rule to the printer). Faces the machine lacks get stand-ins of
//   their kind (MailFaceStandIns).
//
// Pure text: nothing is fetched or parsed beyond finding the header's comments.
class MailPageHtml {
public:
    // Whether the page breaks words longer than their line (kLongWordsRule), or leaves that to
    // whoever prints it.
    enum class LongWords { Break, LeftToPrinter };

    // The page of an item.
    static QString Page(const MailContent& content, const QLocale& locale = QLocale(),
                        LongWords longWords = LongWords::Break);

    // The page of a document HTML: the header between MailHtml::kHeaderStart and kHeaderEnd,
    // right at the body's start where DocumentHtml put it, is isolated; a document without them
    // (an MHT file of another program) gets the page's rules only.
    static QString Page(const QString& documentHtml, LongWords longWords = LongWords::Break);

    // The element that holds the header's shadow root.
    static const QString kHeaderElement;

    // The rule that breaks a word longer than its line at the line's end, unless the mail's own
    // rules say otherwise. It changes the page only where a word would run past its box, but the
    // engine measures a page of long text with it (its narrowest width, which printing asks for
    // too) several times slower: a printer's page leaves it out, and the printer adds it where
    // something runs past its box without it.
    static const QString kLongWordsRule;
};

}  // namespace mailformat
