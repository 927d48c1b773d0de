#include "platform/mailformat/MailFaceStandIns.h"

namespace mailformat {
namespace {

// The local faces (by PostScript name) that stand in for a family: regular, bold, italic, bold
// italic.
struct Cuts {
    const char* regular;
    const char* bold;
    const char* italic;
    const char* boldItalic;
};

constexpr Cuts kDejaVuSans{"DejaVuSans", "DejaVuSans-Bold", "DejaVuSans-Oblique",
                           "DejaVuSans-BoldOblique"};
constexpr Cuts kDejaVuSansCondensed{"DejaVuSansCondensed", "DejaVuSansCondensed-Bold",
                                    "DejaVuSansCondensed-Oblique",
                                    "DejaVuSansCondensed-BoldOblique"};
constexpr Cuts kNotoSans{"NotoSans-Regular", "NotoSans-Bold", "NotoSans-Italic",
                         "NotoSans-BoldItalic"};
constexpr Cuts kLiberationSans{"LiberationSans", "LiberationSans-Bold", "LiberationSans-Italic",
                               "LiberationSans-BoldItalic"};
constexpr Cuts kDejaVuSansMono{"DejaVuSansMono", "DejaVuSansMono-Bold", "DejaVuSansMono-Oblique",
                               "DejaVuSansMono-BoldOblique"};

struct StandIn {
    const char* family;
    const Cuts* cuts;
};

// Families the engine has no face of the same widths for. Only TrueType faces stand in: the
// engine prints the others' letters as drawings, which makes larger files. The serifs (Georgia,
// Palatino, Book Antiqua, Garamond) are left to the default serif, which is of their kind.
constexpr StandIn kStandIns[] = {
    {"Verdana", &kDejaVuSans},
    {"Geneva", &kDejaVuSans},
    {"Lucida Grande", &kDejaVuSans},
    {"Lucida Sans Unicode", &kDejaVuSans},
    {"Lucida Sans", &kDejaVuSans},
    {"Century Gothic", &kDejaVuSans},
    {"Tahoma", &kDejaVuSansCondensed},
    {"Trebuchet MS", &kDejaVuSansCondensed},
    {"Arial Narrow", &kDejaVuSansCondensed},
    {"Segoe UI", &kNotoSans},
    {"Helvetica Neue", &kLiberationSans},
    {"Consolas", &kDejaVuSansMono},
    {"Lucida Console", &kDejaVuSansMono},
    {"Monaco", &kDejaVuSansMono},
    {"Menlo", &kDejaVuSansMono},
};

// One `@font-face` rule: the family's own face of that cut where the machine has it (by its full
// name, "Verdana Bold"), else the stand-in.
QString FaceRule(const QString& family, const char* cut, const char* weight, const char* style,
                 const char* standIn)
{
    const QString suffix = QLatin1String(cut);
    return QStringLiteral(
               "@font-face{font-family:\"%1\";font-weight:%2;font-style:%3;"
               "src:local(\"%1%4\"),local(\"%5\")}")
        .arg(family, QLatin1String(weight), QLatin1String(style), suffix, QLatin1String(standIn));
}

QString BuildRules()
{
    QString rules;
    for (const StandIn& standIn : kStandIns) {
        const QString family = QLatin1String(standIn.family);
        const Cuts& cuts = *standIn.cuts;
        rules += FaceRule(family, "", "normal", "normal", cuts.regular);
        rules += FaceRule(family, " Bold", "bold", "normal", cuts.bold);
        rules += FaceRule(family, " Italic", "normal", "italic", cuts.italic);
        rules += FaceRule(family, " Bold Italic", "bold", "italic", cuts.boldItalic);
    }
    return rules;
}

}  // namespace

const QString& MailFaceStandIns::Rules()
{
    static const QString rules = BuildRules();
    return rules;
}

}  // namespace mailformat
