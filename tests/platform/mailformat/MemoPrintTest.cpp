// The memo's header text, and the pages of a text document painted into a PDF (the rich-edit
// print), checked with poppler.
#include "platform/mailformat/DocumentPainter.h"
#include "platform/mailformat/MemoLayout.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "common/LinesAcrossPages.h"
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
    // Only the extracted text is normalised; every string this file looks for is ASCII, which NFKC
    // leaves as it is.
    return testing_support::PdfText(pdf).normalized(QString::NormalizationForm_KC);
}

// The sent time is built in Qt::LocalTime, so formatting it gives back the same wall-clock time on
// any machine, whatever its zone. Cc and all bodies stay empty.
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
    // Every field defaults to empty, so a case can give only the fields it needs, as the last one
    // gives just the expected header.
    struct Case {
        const char* name = "";
        QString sender = {}, sent = {}, to = {}, cc = {}, subject = {};
        QString header = {};
    };
    // In the expected headers each label is followed by a tab, To and Cc by two. Five lines are
    // closed by one blank line.
    const Case kCases[] = {
        {.name = "all fields",
         .sender = QStringLiteral("Ann"),
         .sent = QStringLiteral("3/12/2026 2:05:06 PM"),
         .to = QStringLiteral("Bob"),
         .cc = QStringLiteral("Carol"),
         .subject = QStringLiteral("Hi"),
         .header = QStringLiteral("From: \tAnn\nSent: \t3/12/2026 2:05:06 PM\nTo: \t\tBob\nCc: \t\tCarol\n"
                                  "Subject: \tHi\n\n")},
        {.name = "empty Cc keeps its label",
         .sender = QStringLiteral("Ann"),
         .sent = QStringLiteral("x"),
         .to = QStringLiteral("Bob"),
         .cc = QString(),
         .subject = QStringLiteral("Hi"),
         .header = QStringLiteral("From: \tAnn\nSent: \tx\nTo: \t\tBob\nCc: \t\t\nSubject: \tHi\n\n")},
        {.name = "everything empty",
         .header = QStringLiteral("From: \t\nSent: \t\nTo: \t\t\nCc: \t\t\nSubject: \t\n\n")},
    };
    // Each case checks that a label stays even when its value is empty, as the second and third
    // cases expect.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MemoLayout::HeaderText(c.sender, c.sent, c.to, c.cc, c.subject).toStdString(),
                  c.header.toStdString());
    }
}

TEST(MemoLayout, SentTimeInTheLocaleFormats)
{
    // The US locale gives month/day/year with a 12-hour clock, and the German one gives
    // day.month.year with a 24-hour clock. Both keep the seconds.
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QString text = MemoLayout::FormatTime(Item().sent, us);
    // NOTE: newer locale data puts a narrow no-break space before "PM".
    EXPECT_TRUE(QString(text).replace(QChar(0x202F), QLatin1Char(' ')) == QStringLiteral("3/12/2026 2:05:06 PM"))
        << text.toStdString();
    const QString german = MemoLayout::FormatTime(Item().sent, QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(german, QStringLiteral("12.03.2026 14:05:06"));
    // An invalid QDateTime formats to an empty string, not a placeholder.
    EXPECT_TRUE(MemoLayout::FormatTime(QDateTime(), us).isEmpty());
    // HeaderText built from an item uses the sender's name without the address and the time in the
    // given locale. Cc is empty because Item sets none.
    EXPECT_EQ(MemoLayout::HeaderText(Item(), us),
              MemoLayout::HeaderText(QStringLiteral("Ann Example"), text, QStringLiteral("Bob Example"), QString(),
                                     QStringLiteral("Quarterly figures")));
}

TEST(DocumentPainter, LongBodyRunsOverPagesWithoutLosingLines)
{
    QStringList lines;
    // Two hundred lines are enough that the test expects at least three A4 pages, so painting must
    // run over page breaks.
    for (int i = 1; i <= 200; ++i)
        lines.append(QStringLiteral("Body line number %1").arg(i));
    MailTextDocument document;
    document.setPlainText(lines.join(QLatin1Char('\n')));

    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("long.pdf"));
    QPdfWriter writer(pdf);
    writer.setResolution(300);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    // This is the printable area in device pixels at the writer's resolution. It is placed at the
    // origin because a QPdfWriter painter's coordinates start at that area's corner.
    const QRect paintRect = writer.pageLayout().paintRectPixels(writer.resolution());
    // The lambda is asked for each new page. The returned page count must match the count poppler
    // reports for the PDF.
    const int pages = DocumentPainter::PaintPages(document, painter, QRectF(QPointF(0, 0), paintRect.size()),
                                                  [&writer] { return writer.newPage(); });
    // painter.end() finishes the PDF file, which must happen before poppler reads it.
    painter.end();
    EXPECT_GE(pages, 3);
    EXPECT_EQ(PdfInfoField(pdf, QStringLiteral("Pages")), QString::number(pages));
    const QString text = PdfText(pdf);
    for (const char* line : {"Body line number 1\n", "Body line number 100\n", "Body line number 200"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line;
    // The last page ends with the body's last line.
    const QString lastPage = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts).last();
    // Extracted pages are separated by form feeds. Skipping empty parts drops the piece after the
    // final one, so last() is the last page.
    EXPECT_TRUE(lastPage.trimmed().endsWith(QStringLiteral("Body line number 200"))) << lastPage.toStdString();

    // A stop at the second page's start ends painting there.
    QPdfWriter stopped(folder.filePath(QStringLiteral("stopped.pdf")));
    QPainter stoppedPainter(&stopped);
    // The callback refuses every new page, so painting stops once the first page is full and the
    // returned count is 1.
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
        {.name = "A4 at 600 dpi",
         .horzRes = 4960,
         .vertRes = 7015,
         .dpiX = 600,
         .dpiY = 600,
         .rect = QRect(600, 600, 3600, 5400)},
        {.name = "Letter at 300 dpi",
         .horzRes = 2550,
         .vertRes = 3300,
         .dpiX = 300,
         .dpiY = 300,
         .rect = QRect(300, 300, 1800, 2700)},
        {.name = "zero resolution", .horzRes = 4960, .vertRes = 7015, .dpiX = 0, .dpiY = 600, .rect = QRect()},
        {.name = "no room inside the margins",
         .horzRes = 1200,
         .vertRes = 7015,
         .dpiX = 600,
         .dpiY = 600,
         .rect = QRect()},
    };
    // Each expected rectangle starts one inch in and is two inches smaller than the whole inches.
    // For Letter at 300 dpi, 2550/300 = 8.5 counts as 8 and 3300/300 = 11; less two that gives 6 ×
    // 9 inches, or 1800 × 2700 pixels at (300, 300). For the narrow case, 1200/600 = 2 inches
    // leaves no width, so the result is an empty QRect, as it is for a zero resolution.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DocumentPainter::WholeInchRenderRect(c.horzRes, c.vertRes, c.dpiX, c.dpiY), c.rect);
    }
}

TEST(DocumentPainter, UnwritablePathFails)
{
    MailTextDocument document;
    document.setPlainText(QStringLiteral("x"));
    // The output folder does not exist, so PrintToPdf must report failure as false.
    EXPECT_FALSE(
        DocumentPainter::PrintToPdf(document, QStringLiteral("/nonexistent-dir/out.pdf"), QPageSize(QPageSize::A4)));
}

// Across page breaks each line of a document the rich-edit print paints is drawn on one page
// only, and nothing beyond the page's edge, whatever holds the lines: wrapped paragraphs, list
// items, a tall table cell, preformatted text, a plain body with a word longer than a line (#16).
TEST(DocumentPainter, EachLineOnOnePageAndInsideIt)
{
    // One temporary folder serves all cases. Each case writes the same lines.pdf, replacing the
    // one before.
    QTemporaryDir folder;
    for (const testing_support::LinesCase& c : testing_support::LinesAcrossPages()) {
        SCOPED_TRACE(c.name);
        MailTextDocument document;
        // A case with no HTML is a plain-text body. HTML cases are wrapped in a minimal html/body
        // pair before loading.
        if (c.html.isEmpty())
            document.setPlainText(c.plain);
        else
            document.setHtml(QStringLiteral("<html><body>") + c.html + QStringLiteral("</body></html>"));
        const QString pdf = folder.filePath(QStringLiteral("lines.pdf"));
        // ASSERT ends this test on a failed print, since there would be no PDF to read.
        ASSERT_TRUE(DocumentPainter::PrintToPdf(document, pdf, QPageSize(QPageSize::A4)));
        const testing_support::PlacedWords placed = testing_support::ReadPlacedWords(pdf);
        // Any word placed beyond the page's edge fails the case. At most 20 are printed to keep
        // the message short.
        EXPECT_TRUE(placed.outside.isEmpty()) << placed.outside.mid(0, 20).join(QLatin1Char(' ')).toStdString();
        // Words carrying the case's prefix are counted against the case's count. A listed word
        // breaks the one-page rule, for example a line drawn at the foot of one page and again at
        // the head of the next.
        const QStringList notOnce = testing_support::NotExactlyOnce(placed.words, c.prefix, c.count);
        EXPECT_TRUE(notOnce.isEmpty()) << notOnce.mid(0, 20).join(QLatin1Char(' ')).toStdString();
    }
}
