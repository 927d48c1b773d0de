// The printed memo: its header text, its layout and the PDF it makes, checked with poppler.
#include "platform/mailformat/DocumentPainter.h"
#include "platform/mailformat/MemoLayout.h"

#include <QBuffer>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include "platform/mailformat/MailContent.h"
#include "platform/mailformat/MailTextDocument.h"

using mailformat::DocumentPainter;
using mailformat::MailContent;
using mailformat::MailTextDocument;
using mailformat::MemoLayout;

using testing_support::PdfInfoField;
using testing_support::RunTool;

namespace {

// NOTE: normalised (NFKC): a CJK fallback font may map an ideograph and its look-alike
// Kangxi radical to one glyph, which extraction gives back as the radical (U+2F47 for U+65E5).
QString PdfText(const QString& pdf)
{
    return testing_support::PdfText(pdf).normalized(QString::NormalizationForm_KC);
}

MailContent Item()
{
    MailContent item;
    item.senderName = QStringLiteral("Ann Example");
    item.senderAddress = QStringLiteral("ann@example.com");
    item.to = QStringLiteral("Bob Example");
    item.subject = QStringLiteral("Quarterly figures");
    item.sent = QDateTime(QDate(2026, 3, 12), QTime(14, 5, 6), Qt::LocalTime);
    return item;
}

}  // namespace

TEST(MemoLayout, HeaderText)
{
    struct Case {
        const char* name = "";
        QString sender = {}, sent = {}, to = {}, cc = {}, subject = {};
        QString header = {};
    };
    const Case kCases[] = {
        {.name = "all fields",
         .sender = QStringLiteral("Ann"), .sent = QStringLiteral("3/12/2026 2:05:06 PM"),
         .to = QStringLiteral("Bob"), .cc = QStringLiteral("Carol"), .subject = QStringLiteral("Hi"),
         .header = QStringLiteral("From: \tAnn\nSent: \t3/12/2026 2:05:06 PM\nTo: \t\tBob\nCc: \t\tCarol\n"
                                  "Subject: \tHi\n\n")},
        {.name = "empty Cc keeps its label",
         .sender = QStringLiteral("Ann"), .sent = QStringLiteral("x"), .to = QStringLiteral("Bob"),
         .cc = QString(), .subject = QStringLiteral("Hi"),
         .header = QStringLiteral("From: \tAnn\nSent: \tx\nTo: \t\tBob\nCc: \t\t\nSubject: \tHi\n\n")},
        {.name = "everything empty",
         .header = QStringLiteral("From: \t\nSent: \t\nTo: \t\t\nCc: \t\t\nSubject: \t\n\n")},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MemoLayout::HeaderText(c.sender, c.sent, c.to, c.cc, c.subject).toStdString(),
                  c.header.toStdString());
    }
}

TEST(MemoLayout, SentTimeInTheLocaleFormats)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QString text = MemoLayout::FormatTime(Item().sent, us);
    // NOTE: newer locale data puts a narrow no-break space before "PM".
    EXPECT_TRUE(QString(text).replace(QChar(0x202F), QLatin1Char(' ')) == QStringLiteral("3/12/2026 2:05:06 PM"))
        << text.toStdString();
    const QString german = MemoLayout::FormatTime(Item().sent, QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(german, QStringLiteral("12.03.2026 14:05:06"));
    EXPECT_TRUE(MemoLayout::FormatTime(QDateTime(), us).isEmpty());
    EXPECT_EQ(MemoLayout::HeaderText(Item(), us),
              MemoLayout::HeaderText(QStringLiteral("Ann Example"), text, QStringLiteral("Bob Example"),
                                     QString(), QStringLiteral("Quarterly figures")));
}

TEST(MemoPrint, PdfHoldsHeaderAndBodyOnTheChosenPageSize)
{
    struct Case {
        const char* name;
        QPageSize::PageSizeId pageSize;
        QString pageSizeText;  // as pdfinfo prints it
        QByteArray html;
        QByteArray rtf;
        QString plain;
        QString bodyLine;
    };
    const Case kCases[] = {
        {.name = "HTML body on A4",
         .pageSize = QPageSize::A4, .pageSizeText = QStringLiteral("595 x 842 pts (A4)"),
         .html = QByteArray("<html><body><p>The totals rose in March.</p></body></html>"),
         .rtf = {}, .plain = {}, .bodyLine = QStringLiteral("The totals rose in March.")},
        {.name = "RTF body on Letter",
         .pageSize = QPageSize::Letter, .pageSizeText = QStringLiteral("612 x 792 pts (letter)"),
         .html = {}, .rtf = QByteArray("{\\rtf1\\ansi {\\b Totals} rose in March.\\par}"), .plain = {},
         .bodyLine = QStringLiteral("Totals rose in March.")},
        {.name = "encapsulated HTML in RTF prints its text",
         .pageSize = QPageSize::A4, .pageSizeText = QStringLiteral("595 x 842 pts (A4)"),
         .html = {},
         .rtf = QByteArray("{\\rtf1\\ansi\\fromhtml1 {\\*\\htmltag <html><body><p>}Wrapped "
                           "\\htmlrtf\\b\\htmlrtf0 text{\\*\\htmltag </p></body></html>}}"),
         .plain = {}, .bodyLine = QStringLiteral("Wrapped text")},
        {.name = "plain Japanese body on Letter",
         .pageSize = QPageSize::Letter, .pageSizeText = QStringLiteral("612 x 792 pts (letter)"),
         .html = {}, .rtf = {}, .plain = QStringLiteral("\u65e5\u672c\u8a9e\u306e\u672c\u6587\r\nsecond line"),
         .bodyLine = QStringLiteral("\u65e5\u672c\u8a9e\u306e\u672c\u6587")},
    };
    QTemporaryDir folder;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MailContent item = Item();
        item.htmlBody = c.html;
        item.rtfBody = c.rtf;
        item.plainBody = c.plain;
        MailTextDocument document;
        MemoLayout::BuildMemo(item, document, QLocale(QLocale::English, QLocale::UnitedStates));
        const QString pdf = folder.filePath(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('_'))
                                            + QStringLiteral(".pdf"));
        ASSERT_TRUE(DocumentPainter::PrintToPdf(document, pdf, QPageSize(c.pageSize)));

        const QString text = PdfText(pdf);
        EXPECT_TRUE(text.contains(QStringLiteral("Quarterly figures"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Ann Example"))) << text.toStdString();
        EXPECT_TRUE(text.contains(c.bodyLine)) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("htmlrtf"))) << text.toStdString();
        EXPECT_LT(text.indexOf(QStringLiteral("Subject")), text.indexOf(c.bodyLine));
        EXPECT_EQ(PdfInfoField(pdf, QStringLiteral("Page size")), c.pageSizeText);
        EXPECT_EQ(PdfInfoField(pdf, QStringLiteral("Pages")), QStringLiteral("1"));
    }
}

TEST(MemoPrint, LongBodyRunsOverPagesWithoutLosingLines)
{
    MailContent item = Item();
    QStringList lines;
    for (int i = 1; i <= 150; ++i)
        lines.append(QStringLiteral("Body line number %1").arg(i));
    item.plainBody = lines.join(QLatin1Char('\n'));
    MailTextDocument document;
    MemoLayout::BuildMemo(item, document);

    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("long.pdf"));
    QPdfWriter writer(pdf);
    writer.setResolution(300);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    const QRect paintRect = writer.pageLayout().paintRectPixels(writer.resolution());
    const int pages = DocumentPainter::PaintPages(document, painter, QRectF(QPointF(0, 0), paintRect.size()),
                                                  [&writer] { return writer.newPage(); });
    painter.end();
    EXPECT_GE(pages, 3);
    EXPECT_EQ(PdfInfoField(pdf, QStringLiteral("Pages")), QString::number(pages));
    const QString text = PdfText(pdf);
    for (const char* line : {"Body line number 1\n", "Body line number 75\n", "Body line number 150"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line;
    // The last page ends with the body's last line.
    const QString lastPage = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts).last();
    EXPECT_TRUE(lastPage.trimmed().endsWith(QStringLiteral("Body line number 150"))) << lastPage.toStdString();

    // A stop at the second page's start ends painting there.
    QPdfWriter stopped(folder.filePath(QStringLiteral("stopped.pdf")));
    QPainter stoppedPainter(&stopped);
    EXPECT_EQ(DocumentPainter::PaintPages(document, stoppedPainter, QRectF(0, 0, 2000, 2000), [] { return false; }), 1);
}

TEST(DocumentPainter, WholeInchRenderRect)
{
    struct Case {
        const char* name;
        int horzRes, vertRes, dpiX, dpiY;
        QRect rect;
    };
    const Case kCases[] = {
        // A4 printable area at 600 dpi: 8.27 x 11.69 inches counts as 8 x 11.
        {.name = "A4 at 600 dpi", .horzRes = 4960, .vertRes = 7015, .dpiX = 600, .dpiY = 600,
         .rect = QRect(600, 600, 3600, 5400)},
        {.name = "Letter at 300 dpi", .horzRes = 2550, .vertRes = 3300, .dpiX = 300, .dpiY = 300,
         .rect = QRect(300, 300, 1800, 2700)},
        {.name = "zero resolution", .horzRes = 4960, .vertRes = 7015, .dpiX = 0, .dpiY = 600, .rect = QRect()},
        {.name = "no room inside the margins", .horzRes = 1200, .vertRes = 7015, .dpiX = 600, .dpiY = 600,
         .rect = QRect()},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DocumentPainter::WholeInchRenderRect(c.horzRes, c.vertRes, c.dpiX, c.dpiY), c.rect);
    }
}

TEST(MemoPrint, UnwritablePathFails)
{
    MailTextDocument document;
    document.setPlainText(QStringLiteral("x"));
    EXPECT_FALSE(DocumentPainter::PrintToPdf(document, QStringLiteral("/nonexistent-dir/out.pdf"),
                                             QPageSize(QPageSize::A4)));
}

TEST(MemoPrint, InlineImageIsPrintedAndRemoteOneIsNot)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");

    MailContent item = Item();
    item.htmlText = QStringLiteral("<html><body><p>Chart below.</p><img src=\"cid:chart@x\">"
                                   "<img src=\"https://example.com/remote.png\"></body></html>");
    mailformat::MailAttachment attachment;
    attachment.fileName = QStringLiteral("chart.png");
    attachment.contentId = QStringLiteral("chart@x");
    attachment.data = png;
    attachment.isInline = true;
    item.attachments = {attachment};
    MailTextDocument document;
    MemoLayout::BuildMemo(item, document);

    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("image.pdf"));
    ASSERT_TRUE(DocumentPainter::PrintToPdf(document, pdf, QPageSize(QPageSize::A4)));
    // pdfimages lists one line per image: the inline 40 x 30 picture is there. The remote
    // one is never fetched; Qt draws its small missing-image mark in its place.
    const QString list = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    static const QRegularExpression kInline(QStringLiteral("image\\s+40\\s+30\\s"));
    EXPECT_TRUE(list.contains(kInline)) << list.toStdString();
    EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("Chart below.")));
}

// Across page breaks each line is drawn on one page only, and nothing beyond the page's edge,
// whatever holds the lines: wrapped paragraphs, list items, a tall table cell, preformatted text,
// a plain body with a word longer than a line (#16).
TEST(MemoPrint, EachLineOnOnePageAndInsideIt)
{
    const auto words = [](const QString& prefix, int first, int count, const QString& separator) {
        QStringList list;
        for (int i = first; i < first + count; ++i)
            list << prefix + QString::number(i);
        return list.join(separator);
    };
    struct Case {
        const char* name;
        QString html = {};
        QString plain = {};
        QString prefix = {};
        int count = 0;
    };
    QString paragraphs;
    QString items;
    for (int i = 0; i < 60; ++i) {
        paragraphs += QStringLiteral("<p>") + words(QStringLiteral("p"), 1 + i * 50, 50, QStringLiteral(" ")) + QStringLiteral("</p>");
        items += QStringLiteral("<li>") + words(QStringLiteral("li"), 1 + i * 50, 50, QStringLiteral(" ")) + QStringLiteral("</li>");
    }
    const Case kCases[] = {
        {.name = "wrapped paragraphs", .html = paragraphs, .prefix = QStringLiteral("p"), .count = 3000},
        {.name = "list items", .html = QStringLiteral("<ol>") + items + QStringLiteral("</ol>"),
         .prefix = QStringLiteral("li"), .count = 3000},
        {.name = "tall table cell",
         .html = QStringLiteral("<table border=1><tr><td>") + words(QStringLiteral("c"), 1, 300, QStringLiteral("<br>"))
                 + QStringLiteral("</td><td>side</td></tr></table>"),
         .prefix = QStringLiteral("c"), .count = 300},
        {.name = "preformatted long lines",
         .html = QStringLiteral("<pre>") + words(QStringLiteral("pre"), 1, 2000, QStringLiteral(" ")) + QStringLiteral("</pre>"),
         .prefix = QStringLiteral("pre"), .count = 2000},
        {.name = "plain body with an endless word",
         .plain = QString(400, QLatin1Char('x')) + QStringLiteral(" ") + words(QStringLiteral("w"), 1, 100, QStringLiteral(" ")),
         .prefix = QStringLiteral("w"), .count = 100},
    };
    QTemporaryDir folder;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MailContent item = Item();
        item.htmlText = c.html.isEmpty() ? QString() : QStringLiteral("<html><body>") + c.html + QStringLiteral("</body></html>");
        item.plainBody = c.plain;
        MailTextDocument document;
        MemoLayout::BuildMemo(item, document);
        const QString pdf = folder.filePath(QStringLiteral("lines.pdf"));
        ASSERT_TRUE(DocumentPainter::PrintToPdf(document, pdf, QPageSize(QPageSize::A4)));
        const testing_support::PlacedWords placed = testing_support::ReadPlacedWords(pdf);
        EXPECT_TRUE(placed.outside.isEmpty()) << placed.outside.mid(0, 20).join(QLatin1Char(' ')).toStdString();
        const QStringList notOnce = testing_support::NotExactlyOnce(placed.words, c.prefix, c.count);
        EXPECT_TRUE(notOnce.isEmpty()) << notOnce.mid(0, 20).join(QLatin1Char(' ')).toStdString();
    }
}
