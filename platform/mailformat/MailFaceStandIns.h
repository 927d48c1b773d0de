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
class MailFaceStandIns {
public:
    // The `@font-face` rules, regular, bold, italic and bold italic for each face.
    static const QString& Rules();
};

}  // namespace mailformat
