#include "platform/mailformat/MailFaceStandIns.h"

#include <QRegularExpression>
#include <QSet>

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
    const char* word;  // the word of its name that a page naming it holds, in lower case
    const Cuts* cuts;
};

// Families the engine has no face of the same widths for. Only TrueType faces stand in: the
// engine prints the others' letters as drawings, which makes larger files. The serifs (Georgia,
// Palatino, Book Antiqua, Garamond) are left to the default serif, which is of their kind.
constexpr StandIn kStandIns[] = {
    {"Verdana", "verdana", &kDejaVuSans},
    {"Geneva", "geneva", &kDejaVuSans},
    {"Lucida Grande", "lucida", &kDejaVuSans},
    {"Lucida Sans Unicode", "lucida", &kDejaVuSans},
    {"Lucida Sans", "lucida", &kDejaVuSans},
    {"Century Gothic", "century", &kDejaVuSans},
    {"Tahoma", "tahoma", &kDejaVuSansCondensed},
    {"Trebuchet MS", "trebuchet", &kDejaVuSansCondensed},
    {"Arial Narrow", "narrow", &kDejaVuSansCondensed},
    {"Segoe UI", "segoe", &kNotoSans},
    {"Helvetica Neue", "helvetica", &kLiberationSans},
    {"Consolas", "consolas", &kDejaVuSansMono},
    {"Lucida Console", "lucida", &kDejaVuSansMono},
    {"Monaco", "monaco", &kDejaVuSansMono},
    {"Menlo", "menlo", &kDejaVuSansMono},
};

// The words of the faces' names, and what links (a link whose relation is a style sheet) or
// imports a style sheet, in one expression: one pass over the page.
const QRegularExpression& NamesAndSheets()
{
    static const QRegularExpression expression = [] {
        QSet<QString> words;
        for (const StandIn& standIn : kStandIns)
            words.insert(QLatin1String(standIn.word));
        QStringList alternatives(words.begin(), words.end());
        alternatives << QStringLiteral("<link[^<>]*stylesheet") << QStringLiteral("@import");
        QRegularExpression built(alternatives.join(QLatin1Char('|')),
                                 QRegularExpression::CaseInsensitiveOption);
        built.optimize();
        return built;
    }();
    return expression;
}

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

QString FamilyRules(const StandIn& standIn)
{
    const QString family = QLatin1String(standIn.family);
    const Cuts& cuts = *standIn.cuts;
    return FaceRule(family, "", "normal", "normal", cuts.regular)
           + FaceRule(family, " Bold", "bold", "normal", cuts.bold)
           + FaceRule(family, " Italic", "normal", "italic", cuts.italic)
           + FaceRule(family, " Bold Italic", "bold", "italic", cuts.boldItalic);
}

const QString kSheet = QStringLiteral("@import");

// The words of NamesAndSheets that `html` holds, in lower case; a link to a style sheet counts
// as kSheet.
QSet<QString> WordsFound(const QString& html)
{
    QSet<QString> found;
    for (QRegularExpressionMatchIterator match = NamesAndSheets().globalMatch(html);
         match.hasNext();) {
        const QString word = match.next().captured().toLower();
        found.insert(word.startsWith(QLatin1Char('<')) ? kSheet : word);
    }
    return found;
}

}  // namespace

QString MailFaceStandIns::RulesFor(const QString& html)
{
    const QSet<QString> found = WordsFound(html);
    const bool all = found.contains(kSheet);
    QString rules;
    for (const StandIn& standIn : kStandIns) {
        if (all || found.contains(QLatin1String(standIn.word)))
            rules += FamilyRules(standIn);
    }
    return rules;
}

}  // namespace mailformat
