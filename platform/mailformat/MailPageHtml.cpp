#include "platform/mailformat/MailPageHtml.h"

#include "platform/mailformat/MailFaceStandIns.h"
#include "platform/mailformat/MailHtml.h"

namespace mailformat {
namespace {

// The mail's own rules come later in the page and win over kLongWordsRule (where the page has it);
// these hold whatever the mail says: no preformatted line runs off the page, letters are never
// joined into one ligature glyph ("fi" as "ﬁ"), which the PDF's text would then give as that one
// sign, so that a search for "final" or "office" would not find the word, and nothing goes on a
// page of its own name (Outlook's "div.WordSection1 {page:WordSection1}"), which would start a new
// page after the header block. Faces the machine lacks get stand-ins of their kind.
const QString kPageRules = QStringLiteral(
    "pre,xmp,listing,plaintext{white-space:pre-wrap!important;overflow-wrap:anywhere!important}"
    "*{font-variant-ligatures:no-common-ligatures!important;page:auto!important}");

// Plain text in the page: its long words follow kLongWordsRule, like the rest of the body.
const QString kPagePlainTextStart = QStringLiteral("<div style=\"white-space:pre-wrap\">");

// The page's style element: the stand-ins of the faces the mail's document names, then our rules.
QString PageRules(const QString& documentHtml, MailPageHtml::LongWords longWords)
{
    const QString longWordsRule = longWords == MailPageHtml::LongWords::Break
                                      ? MailPageHtml::kLongWordsRule
                                      : QString();
    return QStringLiteral("<style>") + MailFaceStandIns::RulesFor(documentHtml) + kPageRules
           + longWordsRule + QStringLiteral("</style>");
}

// The header's look. `all: initial` cuts every inherited property off from the mail's body;
// the mail's style sheets do not reach into the shadow root at all. The host's inline style,
// marked important, is the one thing there a mail's rule cannot override.
const QString kHeaderOpen = QStringLiteral(
    "<pagevane-header style=\"all:initial!important;display:block!important;"
    "margin:0 0 10pt 0!important\">"
    "<template shadowroot=\"open\" shadowrootmode=\"open\"><style>"
    ".memo{all:initial;display:block;direction:ltr;unicode-bidi:isolate;text-align:left;"
    "font-family:sans-serif;font-size:10pt;line-height:1.35;color:#000;background:#fff;"
    "font-variant-ligatures:no-common-ligatures}"
    ".memo table{border-collapse:collapse;font:inherit;color:inherit}"
    ".memo td{padding:1px 12px 1px 0;vertical-align:top;font:inherit;color:inherit;"
    "white-space:nowrap}"
    ".memo td+td{padding-right:0;white-space:normal;overflow-wrap:anywhere}"
    ".memo b{font-weight:bold}"
    ".memo hr{border:0;border-top:1px solid #808080;height:0;margin:6pt 0 0 0}"
    "</style><div class=\"memo\">");
const QString kHeaderClose = QStringLiteral("</div></template></pagevane-header>");

}  // namespace

const QString MailPageHtml::kHeaderElement = QStringLiteral("pagevane-header");
const QString MailPageHtml::kLongWordsRule = QStringLiteral(
    ":where(body){overflow-wrap:break-word}");

QString MailPageHtml::Page(const MailContent& content, const QLocale& locale, LongWords longWords)
{
    return Page(MailHtml::DocumentHtml(content, locale), longWords);
}

QString MailPageHtml::Page(const QString& documentHtml, LongWords longWords)
{
    const qsizetype bodyStart = MailHtml::BodyStart(documentHtml);
    const qsizetype start = documentHtml.indexOf(MailHtml::kHeaderStart, bodyStart);
    const qsizetype end = start != bodyStart ? -1
                                             : documentHtml.indexOf(MailHtml::kHeaderEnd, start);
    QString page;
    if (end < 0) {
        page = MailHtml::InsertAtBodyStart(documentHtml, PageRules(documentHtml, longWords));
    } else {
        const qsizetype headerFrom = start + MailHtml::kHeaderStart.size();
        const QString header = documentHtml.mid(headerFrom, end - headerFrom);
        page = documentHtml;
        page.replace(start, end + MailHtml::kHeaderEnd.size() - start,
                     PageRules(documentHtml, longWords) + kHeaderOpen + header + kHeaderClose);
    }
    return page.replace(MailHtml::kPlainTextStart, kPagePlainTextStart);
}

}  // namespace mailformat
