// The fallback print's loading and page layout: body files into the rich-text holder, the
// header in front, whole-inch pages with one-inch margins, checked on real PDFs with poppler.
#include "conversion/CRichEditCtrlCustom.h"
#include "conversion/RichEditPrint.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "common/TestSupport.h"

#include <gtest/gtest.h>

using testing_support::RunTool;

namespace {

// The page's lines with text, trimmed (pdftotext ends a page with a form feed).
QStringList TextLines(const QString& text)
{
    // Trims each line and drops the blank ones, so layout indentation, blank lines and the page's
    // closing form feed don't count; "  a\n\n b \f" gives ["a", "b"].
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    }
    return lines;
}

// Each test gets a fresh temporary directory and a fresh control, and every file a test writes is
// created inside that directory.
class RichEditTest : public ::testing::Test {
protected:
    // Truncating lets a loop rewrite abc.txt for every case and always load the newest bytes. A
    // failed open is only a nonfatal expectation, so the path is still returned.
    QString WriteBody(const QByteArray& bytes, const QString& name = QStringLiteral("abc.txt"))
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

    QString SavePdf(const QByteArray& pdf) { return WriteBody(pdf, QStringLiteral("pages.pdf")); }

    // Passing the same number to -f and -l limits the output to that one page, written to standard
    // output ("-") as UTF-8. -layout keeps columns, which TextLines later trims away.
    QString PageText(const QString& pdf, int page)
    {
        const QString number = QString::number(page);
        return RunTool(QStringLiteral("pdftotext"),
                       {QStringLiteral("-layout"), QStringLiteral("-f"), number, QStringLiteral("-l"), number,
                        QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    }

    // Loads a text body and puts `header` in front, as the fallback print does.
    void LoadWithHeader(const QByteArray& body, const QString& header, int bRtf = 0)
    {
        // bRtf == 1 picks the .rtf name and any other value picks .txt; the same bRtf is then
        // handed on to LoadFileIntoControl.
        LoadFileIntoControl(m_control,
                            WriteBody(body, bRtf == 1 ? QStringLiteral("abc.rtf") : QStringLiteral("abc.txt")), bRtf);
        // Collapsing the selection to position 0 makes ReplaceSel an insertion in front of the
        // body rather than a replacement of any of it.
        m_control.SetSel(0, 0);
        m_control.ReplaceSel(header);
    }

    QTemporaryDir m_dir;
    CRichEditCtrlCustom m_control;
};

// Five labelled lines and a blank one. The tests expect "From:" as the first text line and the
// subject as the fifth, so the order matters; the Cc line keeps its label even with no value.
const QString kHeader = QStringLiteral(
    "From: \tAnn Example\nSent: \t3/12/2026 2:05:06 PM\nTo: \t\tBob\nCc: \t\t\nSubject: \tWeekly report\n\n");

}  // namespace

TEST_F(RichEditTest, LoadsTextFiles)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
    };
    // The return value must equal the loaded text's length. For example, "one\r\ntwo" loads as
    // "one\ntwo\n", which is 8, and the empty file gives 0.
    const Case kCases[] = {
        {.name = "three lines", .bytes = "one\r\ntwo\r\nthree\r\n", .text = QStringLiteral("one\ntwo\nthree\n")},
        {.name = "last line without an end", .bytes = "one\r\ntwo", .text = QStringLiteral("one\ntwo\n")},
        {.name = "line feeds only", .bytes = "one\n\ntwo\n", .text = QStringLiteral("one\n\ntwo\n")},
        {.name = "8-bit characters", .bytes = "Caf\xE9 cr\xE8me\r\n", .text = QStringLiteral("Caf\u00e9 cr\u00e8me\n")},
        {.name = "UTF-8 behind a byte-order mark",
         .bytes = "\xEF\xBB\xBF\xD0\x9F\xD1\x80\xD0\xB8 \xE2\x82\xAC\r\n",
         .text = QStringLiteral("\u041f\u0440\u0438 \u20ac\n")},
        {.name = "empty file", .bytes = "", .text = QString()},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Every case loads into the same control, so matching the whole text also shows that a
        // load replaces the earlier content instead of appending to it.
        EXPECT_EQ(LoadFileIntoControl(m_control, WriteBody(c.bytes), 0), c.text.size());
        EXPECT_EQ(m_control.GetWindowText(), c.text);
    }
}

TEST_F(RichEditTest, MissingFileKeepsTheContent)
{
    LoadFileIntoControl(m_control, WriteBody("kept\r\n"), 0);
    // A missing file returns 0 in both text and RTF mode and leaves the earlier "kept\n" in place.
    EXPECT_EQ(LoadFileIntoControl(m_control, m_dir.filePath(QStringLiteral("missing.txt")), 0), 0);
    EXPECT_EQ(LoadFileIntoControl(m_control, m_dir.filePath(QStringLiteral("missing.rtf")), 1), 0);
    EXPECT_EQ(m_control.GetWindowText(), QStringLiteral("kept\n"));
}

TEST_F(RichEditTest, LoadsRtfWithItsFormatting)
{
    // The result is trimmed before comparison, so a trailing paragraph end from the import doesn't
    // matter. The \'e9 escape must still arrive as the character shown.
    const int loaded = LoadFileIntoControl(
        m_control,
        WriteBody("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}\\f0 Hello {\\b bold} caf\\'e9\\par World}",
                  QStringLiteral("abc.rtf")),
        1);
    EXPECT_EQ(m_control.GetWindowText().trimmed(), QStringLiteral("Hello bold caf\u00e9\nWorld"));
    EXPECT_EQ(loaded, m_control.GetTextLength());
    // Finding "bold" and reading its weight checks that the {\b ...} group kept its formatting.
    const QTextCursor found = m_control.Document().find(QStringLiteral("bold"));
    ASSERT_FALSE(found.isNull());
    EXPECT_EQ(found.charFormat().fontWeight(), QFont::Bold);
}

TEST_F(RichEditTest, EncapsulatedHtmlPrintsItsTextNotControlWords)
{
    // Encapsulated HTML: tags sit in \*\htmltag groups and \htmlrtf toggles mark RTF-only runs.
    // Only the text "Hello from HTML" and the header may reach the page.
    const QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\n"
        "{\\*\\htmltag19 <html>}{\\*\\htmltag34 <body>}\n"
        "{\\*\\htmltag64 <p>}\\htmlrtf {\\htmlrtf0 Hello from HTML\n"
        "{\\*\\htmltag244 <o:p>}{\\*\\htmltag252 </o:p>}\\htmlrtf \\par\n}\\htmlrtf0\n"
        "{\\*\\htmltag72 </p>}{\\*\\htmltag58 </body>}{\\*\\htmltag27 </html>}}";
    LoadWithHeader(rtf, kHeader, 1);
    int pages = 0;
    // The PDF bytes are returned and the page count comes back through the pointer; the bytes are
    // saved so the poppler tools can read them.
    const QString pdf = SavePdf(conversion::RenderRichEditPages(m_control, QPageSize::A4, &pages));
    ASSERT_EQ(pages, 1);
    const QString text = PageText(pdf, 1);
    EXPECT_TRUE(text.contains(QStringLiteral("Hello from HTML"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Weekly report")));
    for (const char* word : {"htmltag", "htmlrtf", "fromhtml", "fonttbl", "\\par", "<p>"})
        EXPECT_FALSE(text.contains(QLatin1String(word))) << word;
}

TEST_F(RichEditTest, HeaderIsTheFirstTextOfPageOne)
{
    // The header is inserted in front of a one-line body. With blank lines dropped, the body must
    // be the page's last text line.
    LoadWithHeader("Numbers attached.\r\n", kHeader);
    EXPECT_TRUE(m_control.GetWindowText().startsWith(kHeader));
    int pages = 0;
    const QString pdf = SavePdf(conversion::RenderRichEditPages(m_control, QPageSize::A4, &pages));
    EXPECT_EQ(pages, 1);
    const QStringList lines = TextLines(PageText(pdf, 1));
    ASSERT_GE(lines.size(), 6);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("From:"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[4].contains(QStringLiteral("Weekly report")));
    EXPECT_EQ(lines.last(), QStringLiteral("Numbers attached."));
}

TEST_F(RichEditTest, LongBodyRunsOverPagesToItsLastCharacter)
{
    QByteArray body;
    // 300 numbered lines on Letter fill more than two pages, so page breaks are crossed at least
    // twice.
    for (int line = 1; line <= 300; ++line)
        body += "Body line " + QByteArray::number(line) + "\r\n";
    LoadWithHeader(body, kHeader);
    int pages = 0;
    const QString pdf = SavePdf(conversion::RenderRichEditPages(m_control, QPageSize::Letter, &pages));
    ASSERT_GT(pages, 2);
    // pdfinfo's page count must agree with the count reported by RenderRichEditPages.
    EXPECT_EQ(testing_support::PdfInfoField(pdf, QStringLiteral("Pages")).toInt(), pages);
    const QStringList last = TextLines(PageText(pdf, pages));
    ASSERT_FALSE(last.isEmpty());
    EXPECT_EQ(last.last(), QStringLiteral("Body line 300"));
    // No line is lost or doubled between pages.
    QString all;
    for (int page = 1; page <= pages; ++page)
        all += PageText(pdf, page);
    for (int line = 1; line <= 300; ++line)
        EXPECT_EQ(all.count(QRegularExpression(QStringLiteral("Body line %1\\b").arg(line))), 1) << line;
}

TEST_F(RichEditTest, TextStaysInsideWholeInchMargins)
{
    // A4's 8.27 in become 8 in: the text runs from 1 in to at most 7 in from the sheet's left.
    QByteArray body;
    // 400 copies of "margin " form one paragraph that has to wrap. The empty header leaves only
    // the body on the page.
    for (int word = 0; word < 400; ++word)
        body += "margin ";
    LoadWithHeader(body + "\r\n", QString());
    const QString pdf = SavePdf(conversion::RenderRichEditPages(m_control, QPageSize::A4));
    // -bbox reports every word's box in points (72 per inch). The loop keeps the smallest xMin and
    // yMin and the largest xMax over all pages.
    const QString boxes = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    const QRegularExpression word(
        QStringLiteral("xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\""));
    double left = 1e9;
    double right = 0;
    double top = 1e9;
    for (auto it = word.globalMatch(boxes); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        left = std::min(left, m.captured(1).toDouble());
        top = std::min(top, m.captured(2).toDouble());
        right = std::max(right, m.captured(3).toDouble());
    }
    // 71 is one inch less one point of tolerance, and 7 * 72 + 1 allows one point past 7 in.
    // Requiring more than 6 in shows the wrapped lines use the available width.
    EXPECT_GE(left, 71.0);
    EXPECT_GE(top, 71.0);
    EXPECT_LE(right, 7 * 72.0 + 1);
    EXPECT_GT(right, 6 * 72.0) << "the lines use the width they have";
}

TEST_F(RichEditTest, EmptyBodyPrintsTheHeaderAlone)
{
    // An empty body still gives one page, carrying only the header.
    LoadWithHeader("", kHeader);
    int pages = 0;
    const QString pdf = SavePdf(conversion::RenderRichEditPages(m_control, QPageSize::A4, &pages));
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(PageText(pdf, 1).contains(QStringLiteral("Weekly report")));
}

TEST(RichEditPages, NothingFitsInsideTheMargins)
{
    // This test builds its own control without the fixture. PaintRichEditPages takes the page
    // rectangle in device pixels, the dpi, a callback that starts a page and returns its painter,
    // and a callback that ends a page; it returns the page count.
    CRichEditCtrlCustom control;
    control.SetWindowText(QStringLiteral("text\n"));
    int started = 0;
    // Two inches wide at 600 dpi: nothing is left inside one-inch margins.
    EXPECT_EQ(conversion::PaintRichEditPages(
                  control, QRect(0, 0, 1200, 6600), 600,
                  [&]() -> QPainter* {
                      ++started;
                      return nullptr;
                  },
                  [] {}),
              0);
    // A dpi of 0 on an 8.5-inch-wide page (5100 pixels at 600 dpi) also yields no pages.
    EXPECT_EQ(conversion::PaintRichEditPages(
                  control, QRect(0, 0, 5100, 6600), 0,
                  [&]() -> QPainter* {
                      ++started;
                      return nullptr;
                  },
                  [] {}),
              0);
    // started counts calls to the page-start callback, so 0 shows that neither call began a page.
    EXPECT_EQ(started, 0);
}

TEST_F(RichEditTest, TextBodyBeyondEightBitsKeepsItsCharacters)
{
    // The handler writes such a body as UTF-8 behind a byte-order mark.
    LoadWithHeader(QByteArray("\xEF\xBB\xBF") + QStringLiteral("Добрый день €\r\nΓειά σου\r\n").toUtf8(), kHeader);
    int pages = 0;
    const QString pdf = SavePdf(conversion::RenderRichEditPages(m_control, QPageSize::A4, &pages));
    ASSERT_EQ(pages, 1);
    const QStringList lines = TextLines(PageText(pdf, 1));
    ASSERT_GE(lines.size(), 2);
    // The two body lines are the page's last two text lines, after the header, each with its
    // characters intact.
    EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("Добрый день €"));
    EXPECT_EQ(lines.last(), QStringLiteral("Γειά σου"));
}
