#pragma once

#include <QString>

namespace mailformat {

// Faces that mail often names without a generic family after them ("Tahoma" in a reply's
// header, "Verdana" in a newsletter, "Consolas" for code), which this machine lacks and which the
// browser engine does not replace: it takes a face in place of another only when the two have
// the same widths (Arial and Liberation Sans), and otherwise prints the page's default serif.
// Each such face gets a stand-in of its kind, by CSS `@font-face` rules whose sources are local
// faces: the face itself where it is installed, else a sans-serif of about its widths (DejaVu
// Sans for Verdana, its condensed cut for Tahoma, Noto Sans for Segoe UI), or a monospaced face
// for a monospaced one (DejaVu Sans Mono for Consolas).
//
// A page gets the rules of the faces its HTML names, not all of them: the engine reads each rule
// of every page (the sixty rules took about a tenth of laying out a short mail). A page that links
// or imports a style sheet (which may name any face) gets them all.
class MailFaceStandIns {
public:
    // The `@font-face` rules, regular, bold, italic and bold italic for each face `html` names
    // (a word of the face's name, in any case: "tahoma", "Segoe"), or for every face when it
    // links or imports a style sheet.
    static QString RulesFor(const QString& html);
};

}  // namespace mailformat
