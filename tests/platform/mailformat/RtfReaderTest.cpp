// The RTF reader on small bodies of the kinds mail stores hold.
#include "platform/mailformat/RtfReader.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextTable>

#include <gtest/gtest.h>

#include "common/TestSupport.h"

using mailformat::RtfReader;

namespace {

// An encapsulated HTML body as mail clients write it: markup in \*\htmltag groups, the
// RTF-only rendering of the same text between \htmlrtf and \htmlrtf0.
const char kEncapsulated[] =
    "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\r\n"
    "{\\*\\htmltag19 <html>}{\\*\\htmltag34 <head>}"
    "{\\*\\htmltag41 <meta charset=\"windows-1252\">}{\\*\\htmltag1 }"
    "{\\*\\htmltag50 <body>}\\htmlrtf \\lang1033 \\htmlrtf0 \r\n"
    "{\\*\\htmltag64 <p>}\\htmlrtf {\\htmlrtf0 Caf\\'e9 \\{ok\\} "
    "{\\*\\htmltag84 <b>}\\htmlrtf \\b \\htmlrtf0 bold{\\*\\htmltag92 </b>}\\htmlrtf \\b0 \\htmlrtf0  "
    "\\u26085?\\u26412?\\htmlrtf\\par\\htmlrtf0 }"
    "{\\*\\htmltag72 </p>}\\par "
    "{\\*\\htmltag58 </body>}{\\*\\htmltag27 </html>}}";

QString PlainText(const char* rtf)
{
    // Converts straight from the bytes of a literal RTF string.
    return RtfReader::ToPlainText(QByteArray(rtf));
}

// The character format of the first fragment holding the text.
QTextCharFormat FormatOf(const QTextDocument& document, const QString& text)
{
    // Walks every block, table cells included, and each fragment in order, so the first match
    // wins. The tests pick words that occur once.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().text().contains(text))
                return it.fragment().charFormat();
        }
    }
    // ADD_FAILURE records a non-fatal failure. The default format returned then makes the caller's
    // own checks fail as well.
    ADD_FAILURE() << "no fragment holds " << text.toStdString();
    return {};
}

}  // namespace

TEST(RtfReader, EncapsulatedHtmlGivesTheHtmlNotControlWords)
{
    const QByteArray rtf(kEncapsulated);
    // The sample carries \fromhtml1, the marker IsEncapsulatedHtml looks for.
    ASSERT_TRUE(RtfReader::IsEncapsulatedHtml(rtf));
    const QString html = RtfReader::ExtractHtml(rtf);
    EXPECT_TRUE(html.contains(QStringLiteral("<p>Caf\u00e9 {ok} <b>bold</b> \u65e5\u672c"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("</p>")));
    // None of the RTF-only content may leak into the HTML: no control words, no font table, no
    // font name.
    for (const char* word : {"htmlrtf", "\\par", "\\b", "fonttbl", "Arial", "lang1033"})
        EXPECT_FALSE(html.contains(QLatin1String(word))) << word << " in " << html.toStdString();

    // The plain text of the same RTF holds the words without the tags.
    const QString text = RtfReader::ToPlainText(rtf);
    EXPECT_TRUE(text.contains(QStringLiteral("Caf\u00e9 {ok} bold \u65e5\u672c"))) << text.toStdString();
}

TEST(RtfReader, PlainRtfIsNotEncapsulated)
{
    EXPECT_FALSE(RtfReader::IsEncapsulatedHtml("{\\rtf1\\ansi Hello\\par}"));
    // For RTF that is not encapsulated, ExtractHtml gives an empty string rather than a
    // conversion.
    EXPECT_TRUE(RtfReader::ExtractHtml("{\\rtf1\\ansi Hello\\par}").isEmpty());
    // An escaped backslash before the word is text, not the marker.
    EXPECT_FALSE(RtfReader::IsEncapsulatedHtml("{\\rtf1\\ansi see \\\\fromhtml1 here}"));
}

TEST(RtfReader, TextCases)
{
    // Each case gives RTF bytes and the exact plain text expected. A \par ends a line with '\n',
    // and \tab gives a tab.
    struct Case {
        const char* name;
        const char* rtf;
        QString text;
    };
    const Case kCases[] = {
        {.name = "paragraphs and tab",
         .rtf = "{\\rtf1\\ansi First line\\par Second\\tab end\\par}",
         .text = QStringLiteral("First line\nSecond\tend\n")},
        {.name = "unicode with one fallback byte each",
         .rtf = "{\\rtf1\\ansi\\uc1 \\u26085?\\u26412?\\u-30050?\\par}",
         .text = QStringLiteral("\u65e5\u672c\u8a9e\n")},
        {.name = "unicode with a two-byte fallback",
         .rtf = "{\\rtf1\\ansi\\uc2 \\u12354\\'82\\'a0 x}",
         .text = QStringLiteral("\u3042 x")},
        {.name = "emoji as a surrogate pair",
         .rtf = "{\\rtf1\\ansi\\uc1 Hi \\u-10179?\\u-8704?!}",
         .text = QStringLiteral("Hi \U0001F600!")},
        {.name = "ansi code page bytes",
         .rtf = "{\\rtf1\\ansi\\ansicpg1252 \\'93quoted\\'94 \\'80 caf\\'e9}",
         .text = QStringLiteral("\u201cquoted\u201d \u20ac caf\u00e9")},
        {.name = "Cyrillic code page",
         .rtf = "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}",
         .text = QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442")},
        {.name = "Shift_JIS bytes of a font with charset 128",
         .rtf = "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset128 MS Gothic;}}"
                "\\f1 \\'82\\'a0\\'82\\'a2\\f0  ok}",
         .text = QStringLiteral("\u3042\u3044 ok")},
        {.name = "ignorable destinations skipped",
         .rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}{\\colortbl;\\red255\\green0\\blue0;}"
                "{\\stylesheet{\\s0 Normal;}}{\\info{\\title Secret title}}"
                "{\\*\\generator Writer;}{\\*\\unknownthing hidden}"
                "{\\pict\\pngblip 89504e47}Visible}",
         .text = QStringLiteral("Visible")},
        {.name = "field result shown, instruction skipped",
         .rtf = "{\\rtf1\\ansi {\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt link}}}",
         .text = QStringLiteral("link")},
        // NOTE: "\\~" is a no-break space, which plain text writes as a space.
        {.name = "escaped characters and special words",
         .rtf = "{\\rtf1\\ansi a\\\\b \\{c\\} \\emdash\\~\\bullet}",
         .text = QStringLiteral("a\\b {c} \u2014 \u2022")},
        {.name = "binary data skipped",
         .rtf = "{\\rtf1\\ansi A{\\*\\objdata \\bin4 {}}\\}B}",
         .text = QStringLiteral("AB")},
        // NOTE: unbalanced input still gives what was read.
        {.name = "missing closing braces", .rtf = "{\\rtf1\\ansi {\\b open", .text = QStringLiteral("open")},
        {.name = "extra closing braces", .rtf = "{\\rtf1 a}}}b", .text = QStringLiteral("ab")},
        {.name = "not RTF at all", .rtf = "plain words", .text = QStringLiteral("plain words")},
        {.name = "empty", .rtf = "", .text = QString()},
    };
    // In the binary case the four raw bytes "{}}\" after \bin4's space are skipped unread, so the
    // next '}' closes the objdata group and B is text. A font with \fcharset128 decodes its bytes
    // as Shift_JIS whatever \ansicpg says.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The ignorable destinations (font and colour tables, stylesheet, info, \pict and any \*
        // group) add no text. A \field shows only its \fldrslt.
        EXPECT_EQ(PlainText(c.rtf).toStdString(), c.text.toStdString());
    }
}

TEST(RtfReader, CharacterFormatRuns)
{
    QTextDocument document;
    // \fs counts half-points, so \fs24 is 12 pt. \cf1 picks the first colour after colortbl's
    // empty auto entry. \b and \i outside a group last until \b0 and \i0.
    RtfReader::ReadInto(QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}"
                                   "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
                                   "\\f0\\fs24 plain {\\b bold} {\\i italic} {\\ul under}\\ulnone  "
                                   "{\\cf1 red} {\\f1 mono} \\b both\\i  bi\\b0\\i0  after}"),
                        document);
    EXPECT_EQ(document.toPlainText(), QStringLiteral("plain bold italic under red mono both bi after"));
    EXPECT_EQ(FormatOf(document, QStringLiteral("plain")).fontWeight(), QFont::Normal);
    EXPECT_EQ(FormatOf(document, QStringLiteral("plain")).fontPointSize(), 12.0);
    EXPECT_EQ(FormatOf(document, QStringLiteral("bold")).fontWeight(), QFont::Bold);
    EXPECT_FALSE(FormatOf(document, QStringLiteral("bold")).fontItalic());
    EXPECT_TRUE(FormatOf(document, QStringLiteral("italic")).fontItalic());
    EXPECT_EQ(FormatOf(document, QStringLiteral("italic")).fontWeight(), QFont::Normal);
    EXPECT_TRUE(FormatOf(document, QStringLiteral("under")).fontUnderline());
    EXPECT_EQ(FormatOf(document, QStringLiteral("red")).foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(FormatOf(document, QStringLiteral("mono")).fontFamilies().toStringList(),
              QStringList{QStringLiteral("Courier New")});
    EXPECT_EQ(FormatOf(document, QStringLiteral("bi")).fontWeight(), QFont::Bold);
    EXPECT_TRUE(FormatOf(document, QStringLiteral("bi")).fontItalic());
    EXPECT_EQ(FormatOf(document, QStringLiteral("after")).fontWeight(), QFont::Normal);
    EXPECT_FALSE(FormatOf(document, QStringLiteral("after")).fontItalic());
}

TEST(RtfReader, ParagraphAlignment)
{
    QTextDocument document;
    // \pard resets paragraph formatting, so "Left" loses the centring of the paragraph before.
    RtfReader::ReadInto(QByteArray("{\\rtf1\\ansi\\pard\\qc Centre\\par\\pard Left\\par}"), document);
    EXPECT_EQ(document.findBlockByNumber(0).text(), QStringLiteral("Centre"));
    // Only the horizontal bits are compared, since a block's alignment may carry other flags.
    EXPECT_EQ(document.findBlockByNumber(0).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(document.findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
}

TEST(RtfReader, SimpleTable)
{
    QTextDocument document;
    // \trowd starts each row, \cellx gives each cell's right edge in twips, \intbl marks
    // paragraphs as table text, \cell ends a cell and \row ends the row.
    RtfReader::ReadInto(QByteArray("{\\rtf1\\ansi Before\\par"
                                   "\\trowd\\cellx2000\\cellx4000\\pard\\intbl Name\\cell Value\\cell\\row"
                                   "\\trowd\\cellx2000\\cellx4000\\pard\\intbl {\\b Alpha}\\cell 1\\cell\\row"
                                   "\\pard After\\par}"),
                        document);
    QTextTable* table = nullptr;
    // The table is a child frame of the root frame. qobject_cast picks the first such frame that
    // is a QTextTable.
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        if ((table = qobject_cast<QTextTable*>(frame)))
            break;
    }
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 2);
    // Selects from the cell's first to its last position to read its text without the cell
    // boundaries.
    const auto cellText = [&](int row, int column) {
        const QTextTableCell cell = table->cellAt(row, column);
        QTextCursor cursor = cell.firstCursorPosition();
        cursor.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
        return cursor.selectedText();
    };
    EXPECT_EQ(cellText(0, 0), QStringLiteral("Name"));
    EXPECT_EQ(cellText(0, 1), QStringLiteral("Value"));
    EXPECT_EQ(cellText(1, 0), QStringLiteral("Alpha"));
    EXPECT_EQ(cellText(1, 1), QStringLiteral("1"));
    // A bold group inside a cell keeps its format.
    EXPECT_EQ(FormatOf(document, QStringLiteral("Alpha")).fontWeight(), QFont::Bold);
    const QString text = document.toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Before"))) << text.toStdString();
    EXPECT_TRUE(text.trimmed().endsWith(QStringLiteral("After"))) << text.toStdString();
    // "After" follows the table rather than landing in a cell.
    EXPECT_GT(document.find(QStringLiteral("After")).position(), table->lastPosition());
    // The cells are as wide as their right edges (\cellx, in twips) say: 2000 twips is 133 px.
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    // The second column is 4000 − 2000 = 2000 twips too, so both widths are 2000/15 = 133.33 px.
    ASSERT_EQ(widths.size(), 2);
    for (const QTextLength& width : widths) {
        EXPECT_EQ(width.type(), QTextLength::FixedLength);
        EXPECT_NEAR(width.rawValue(), 133.33, 0.01);
    }
}

TEST(RtfReader, TableCellWidthsFromTheRowsEdges)
{
    struct Case {
        const char* name;
        const char* rows;
        std::vector<const char*> widths;  // of each <td>, in pixels; empty: none given
    };
    // First case: \trleft-150 puts the row's left edge at −150, so 1350 − (−150) = 1500 twips =
    // 100 px. The second edge, 1350, is not right of the first, so its cell gets no width, and
    // 4350 − 1350 = 3000 twips = 200 px. Second case: the later row's edges give 1500 twips = 100
    // px and 6000 − 1500 = 4500 twips = 300 px, both written on the first row's cells.
    const Case cases[] = {
        {"a row starting left of the margin, and an edge not right of the one before it",
         "\\trowd\\trleft-150\\cellx1350\\cellx1350\\cellx4350\\pard\\intbl a\\cell b\\cell c\\cell\\row",
         {"100", "", "200"}},
        // The widths are the columns', given on the first row's cells.
        {"a later row with one more cell widens the table to its widths",
         "\\trowd\\cellx3000\\pard\\intbl a\\cell\\row"
         "\\trowd\\cellx1500\\cellx6000\\pard\\intbl b\\cell c\\cell\\row",
         {"100", "300", "", ""}},
    };
    // Group 2 captures the width. A <td> without the attribute captures nothing and adds an empty
    // string, which matches an empty expected entry.
    static const QRegularExpression kCell(QStringLiteral("<td( width=\"([0-9.]+)\")?"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows are wrapped in a minimal RTF group before conversion to HTML.
        const QString html = RtfReader::ToHtml(QByteArray("{\\rtf1\\ansi ") + c.rows + "}");
        QStringList widths;
        for (auto it = kCell.globalMatch(html); it.hasNext();)
            widths.append(it.next().captured(2));
        QStringList expected;
        for (const char* width : c.widths)
            expected.append(QLatin1String(width));
        EXPECT_EQ(widths, expected) << html.toStdString();
    }
}

TEST(RtfReader, ReadsAtACursorAfterExistingText)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("Header\n"));
    // ReadInto with a cursor inserts at its position after the existing text, adding no blank line
    // before "Body".
    RtfReader::ReadInto(QByteArray("{\\rtf1\\ansi {\\b Body}}"), cursor);
    EXPECT_EQ(document.toPlainText(), QStringLiteral("Header\nBody"));
}

namespace {

// The images of the document, in order.
QList<QTextImageFormat> Images(const QTextDocument& document)
{
    // Collects every image-format fragment, in block order.
    QList<QTextImageFormat> images;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat())
                images.append(it.fragment().charFormat().toImageFormat());
        }
    }
    return images;
}

}  // namespace

// Word and Outlook write a picture as a PNG or JPEG in \*\shppict with a metafile copy in
// \nonshppict; older writers put \pict straight in the text, as hex digits or \bin bytes.
TEST(RtfReader, PicturesInPngOrJpegAreShownAtTheSizeAsked)
{
    // Real PNG and JPEG bytes of known pixel size, so the decoded data and the scaled sizes can be
    // checked. wmf is hex given to the \wmetafile8 groups.
    const QByteArray png = testing_support::PictureBytes(Qt::darkCyan, {160, 90}, "PNG");
    const QByteArray jpeg = testing_support::PictureBytes(Qt::darkCyan, {64, 48}, "JPEG");
    const QByteArray wmf = "010009000003" + QByteArray(40, '0');
    struct Case {
        const char* name;
        QByteArray picture;
        QByteArray mimeType;  // empty: no picture shown
        QByteArray bytes;
        QSizeF size;
    };
    // Expected sizes are in pixels. \picwgoal1200 and \pichgoal675 are twips, so 1200/15 = 80 and
    // 675/15 = 45. With no goal, the JPEG's own 64 × 48 at \picscalex50 gives 32 × 24. For the
    // \bin PNG, \picwgoal300 and \pichgoal150 give 20 × 10.
    const Case cases[] = {
        {"Word's pair: the PNG, not the metafile",
         "{\\*\\shppict{\\pict{\\*\\picprop\\shplid1025{\\sp{\\sn shapeType}{\\sv 75}}}"
         "\\picscalex100\\picscaley100\\picw4233\\pich2381\\picwgoal1200\\pichgoal675\\pngblip"
         "\\bliptag255{\\*\\blipuid 0123456789abcdef0123456789abcdef}"
             + png.toHex() + "}}{\\nonshppict{\\pict\\picw4233\\pich2381\\wmetafile8 " + wmf + "}}",
         "image/png",
         png,
         {80, 45}},
        {"a JPEG in the text at half its size, hex broken over lines",
         "{\\pict\\jpegblip\\picscalex50\\picscaley50\r\n" + jpeg.toHex().insert(64, "\r\n") + "}",
         "image/jpeg",
         jpeg,
         {32, 24}},
        {"a PNG as \\bin bytes",
         "{\\pict\\pngblip\\picwgoal300\\pichgoal150\\bin" + QByteArray::number(png.size()) + " " + png + "}",
         "image/png",
         png,
         {20, 10}},
        {"a metafile only", "{\\pict\\wmetafile8\\picw100\\pich100 " + wmf + "}", {}, {}, {}},
        {"a PNG whose data is not one", "{\\pict\\pngblip 0123456789abcdef}", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Text on both sides of the picture checks that no picture data leaks into the text.
        const QByteArray rtf = "{\\rtf1\\ansi Before " + c.picture + " after\\par}";
        QTextDocument document;
        RtfReader::ReadInto(rtf, document);
        // The image stands in the text as an object replacement character, which is removed before
        // comparing.
        EXPECT_EQ(document.toPlainText().remove(QChar::ObjectReplacementCharacter).simplified(),
                  QStringLiteral("Before after"));
        const QList<QTextImageFormat> images = Images(document);
        // A metafile, or a PNG whose bytes do not decode, gives neither an image nor an <img> in
        // the HTML.
        if (c.mimeType.isEmpty()) {
            EXPECT_TRUE(images.isEmpty());
            EXPECT_FALSE(RtfReader::ToHtml(rtf).contains(QLatin1String("<img")));
            continue;
        }
        ASSERT_EQ(images.size(), 1);
        // The image name is a data URL holding the picture's own bytes in base64, so nothing
        // outside the document is needed to show it.
        const QString prefix = QStringLiteral("data:%1;base64,").arg(QLatin1String(c.mimeType));
        ASSERT_TRUE(images[0].name().startsWith(prefix));
        EXPECT_EQ(QByteArray::fromBase64(images[0].name().mid(prefix.size()).toLatin1()), c.bytes);
        EXPECT_NEAR(images[0].width(), c.size.width(), 0.01);
        EXPECT_NEAR(images[0].height(), c.size.height(), 0.01);
        // The document shows it, and its HTML carries it.
        const QVariant shown = document.resource(QTextDocument::ImageResource, QUrl(images[0].name()));
        EXPECT_FALSE(shown.isNull());
        EXPECT_TRUE(RtfReader::ToHtml(rtf).contains(QStringLiteral("<img src=\"") + prefix));
    }
}
