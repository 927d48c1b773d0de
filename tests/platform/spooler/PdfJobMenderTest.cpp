// The print job mender's rules: which title Ghostscript keeps sound, which code point a glyph
// shared by two stands for, and a job that cannot be read.
#include "platform/spooler/PdfJobMender.h"

#include <gtest/gtest.h>

using platform::PdfJobMender;

TEST(PdfJobMender, SafeTitle)
{
    struct Case {
        const char* name;
        QString title;
        QString safe;
    };
    // The titles show what SafeTitle keeps. Accented letters, ideographs, parentheses and
    // backslashes stay. Emoji and characters beyond U+FFFF are dropped, ideographs included, and
    // so is the space next to a dropped emoji, e.g. "Launch 🚀 today 📎" becomes "Launch today". A
    // heart with its variation selector stays, but a joined family sequence goes. CR LF and tab
    // each become a single space, and a title of only emoji becomes empty.
    const Case kCases[] = {
        {.name = "plain text stays",
         .title = QStringLiteral("Quarterly figures (draft) \\ v2"),
         .safe = QStringLiteral("Quarterly figures (draft) \\ v2")},
        {.name = "ideographs and accents stay",
         .title = QStringLiteral("件名 Zoë"),
         .safe = QStringLiteral("件名 Zoë")},
        {.name = "emoji left out", .title = QStringLiteral("Launch 🚀 today 📎"), .safe = QStringLiteral("Launch today")},
        {.name = "emoji with variation selector and joiner",
         .title = QStringLiteral("Love ❤️ 👨‍👩‍👧 us"),
         .safe = QStringLiteral("Love ❤️ us")},
        {.name = "ideograph beyond U+FFFF", .title = QStringLiteral("𠮷野家"), .safe = QStringLiteral("野家")},
        {.name = "carriage return and tab",
         .title = QStringLiteral("件名\r\n報告\tQ3"),
         .safe = QStringLiteral("件名 報告 Q3")},
        {.name = "only emoji", .title = QStringLiteral("🎉🎉"), .safe = QString()},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Comparing as std::string makes gtest print both sides as readable UTF-8 when they
        // differ.
        EXPECT_EQ(PdfJobMender::SafeTitle(c.title).toStdString(), c.safe.toStdString());
    }
}

TEST(PdfJobMender, PreferredCodePoint)
{
    struct Case {
        const char* name;
        char32_t mapped;
        QString text;
        char32_t preferred;
    };
    // A mapped radical gives way to its ideograph, whether the text is empty, holds the ideograph,
    // or holds both. It stays only when the text uses the radical alone. The micro sign turns into
    // Greek mu unless the text itself uses the micro sign, and a plain letter maps to itself.
    const Case kCases[] = {
        {.name = "Kangxi radical sun gives the ideograph",
         .mapped = 0x2F47,
         .text = QStringLiteral("日本"),
         .preferred = 0x65E5},
        {.name = "Kangxi radical with no text known", .mapped = 0x2F2D, .text = QString(), .preferred = 0x5C71},
        {.name = "radical that the text uses alone stays",
         .mapped = 0x2F47,
         .text = QStringLiteral("\u2F47"),
         .preferred = 0x2F47},
        {.name = "both used: the ideograph",
         .mapped = 0x2F47,
         .text = QStringLiteral("\u2F47 日"),
         .preferred = 0x65E5},
        {.name = "supplement radical long", .mapped = 0x2ED1, .text = QStringLiteral("長"), .preferred = 0x9577},
        {.name = "supplement radical beyond U+FFFF", .mapped = 0x2E87, .text = QString(), .preferred = 0x20628},
        {.name = "micro sign for Greek mu", .mapped = 0x00B5, .text = QStringLiteral("μm"), .preferred = 0x03BC},
        {.name = "micro sign that the text uses",
         .mapped = 0x00B5,
         .text = QStringLiteral("µm μ"),
         .preferred = 0x00B5},
        {.name = "plain letter", .mapped = U'A', .text = QStringLiteral("A"), .preferred = U'A'},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PdfJobMender::PreferredCodePoint(c.mapped, c.text), c.preferred);
    }
}

TEST(PdfJobMender, UnreadableJobStaysAsItIs)
{
    // PostScript, not PDF, so Mend must return the job's bytes exactly as given.
    const QByteArray notPdf("%!PS-Adobe-3.0\nshowpage\n");
    EXPECT_EQ(PdfJobMender::Mend(notPdf, QStringLiteral("x"), QStringLiteral("x")), notPdf);
}
