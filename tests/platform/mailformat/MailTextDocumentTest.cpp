// What a mail's text document gives for the names its HTML uses (#14): the mail's own parts and
// its "data:" images, decoded within bounds; for anything else no image, an empty style sheet,
// and the missing-image picture where an image is drawn.
#include "platform/mailformat/MailTextDocument.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include "common/TestSupport.h"

using mailformat::MailResources;
using mailformat::MailTextDocument;

namespace {

// Picture bytes in dark cyan of `size`, encoded in `format`; the size is what each case expects
// the decoded image to have.
QByteArray Encoded(const QSize& size, const char* format)
{
    return testing_support::PictureBytes(Qt::darkCyan, size, format);
}

// A one-bit picture of `side` by `side` pixels: small as a file, large in pixels.
QByteArray LargePng(int side)
{
    // One bit a pixel, all pixels the same, so the PNG stays small as a file while its pixel count
    // is side times side.
    QImage image(side, side, QImage::Format_Mono);
    image.fill(0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// One resource name tried on the document: `url` is what the HTML would name, `shown` the size of
// the image expected back.
struct Case {
    const char* name;
    QString url;
    QSize shown;  // an empty size: no image
};

}  // namespace

TEST(MailTextDocument, ImageResources)
{
    QTemporaryDir folder;
    // A real PNG on disk; the local path, file URL and relative path cases name it and must all
    // give no image, so no image is taken from the file system.
    const QString local = folder.filePath(QStringLiteral("local.png"));
    QFile file(local);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Encoded(QSize(9, 9), "PNG"));
    file.close();
    const QString png = QString::fromLatin1(Encoded(QSize(5, 3), "PNG").toBase64());
    QString lines = png;
    // Breaks the base64 text with a line break and a blank every eight characters, working from
    // the end so earlier insert positions stay valid; a 20-character text gets breaks at positions
    // 12 and 4.
    for (qsizetype at = lines.size() - 8; at > 0; at -= 8)
        lines.insert(at, QStringLiteral("\r\n "));
    // One byte past kMaxDataUrlBytes before base64 encoding, so the data is past the limit whether
    // it is measured encoded or decoded.
    const QByteArray tooLarge(MailResources::kMaxDataUrlBytes + 1, 'A');

    const Case kCases[] = {
        {.name = "own part by content id", .url = QStringLiteral("cid:chart@x"), .shown = QSize(7, 2)},
        {.name = "own part by content id in another case", .url = QStringLiteral("cid:Chart@X"), .shown = QSize(7, 2)},
        {.name = "own part by location", .url = QStringLiteral("images/chart.gif"), .shown = QSize(4, 6)},
        {.name = "data image", .url = QStringLiteral("data:image/png;base64,") + png, .shown = QSize(5, 3)},
        {.name = "data image in lines", .url = QStringLiteral("data:image/png;base64,") + lines, .shown = QSize(5, 3)},
        {.name = "data image percent-encoded",
         .url = QStringLiteral("data:image/bmp,")
                + QString::fromLatin1(Encoded(QSize(2, 8), "BMP").toPercentEncoding()),
         .shown = QSize(2, 8)},
        {.name = "data that is no image", .url = QStringLiteral("data:image/png;base64,aGVsbG8="), .shown = {}},
        {.name = "data past the limit",
         .url = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(tooLarge.toBase64()),
         .shown = {}},
        // NOTE: 4200 x 4200 pixels are more than a mail needs (about 17.6 million, the limit 16.8).
        {.name = "image larger than a mail needs",
         .url = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(LargePng(4200).toBase64()),
         .shown = {}},
        {.name = "large image within the limit",
         .url = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(LargePng(4000).toBase64()),
         .shown = QSize(4000, 4000)},
        {.name = "unknown content id", .url = QStringLiteral("cid:other@x"), .shown = {}},
        {.name = "local path", .url = local, .shown = {}},
        {.name = "file URL", .url = QUrl::fromLocalFile(local).toString(), .shown = {}},
        {.name = "relative path", .url = QDir::current().relativeFilePath(local), .shown = {}},
        {.name = "web address", .url = QStringLiteral("https://example.com/x.png"), .shown = {}},
    };

    MailResources resources;
    // Registered with angle brackets; cid:chart@x and cid:Chart@X both find it.
    resources.Add(QStringLiteral("<chart@x>"), {}, Encoded(QSize(7, 2), "PNG"));
    // Only a location; its bytes are BMP while the name ends in .gif, and the expected 4 x 6 shows
    // the image is decoded from its bytes.
    resources.Add({}, QStringLiteral("images/chart.gif"), Encoded(QSize(4, 6), "BMP"));
    MailTextDocument document;
    document.SetResources(resources);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QImage image = document.resource(QTextDocument::ImageResource, QUrl(c.url)).value<QImage>();
        // A null image is compared as an empty size, so the cases that expect no image give {}.
        EXPECT_EQ(image.isNull() ? QSize() : image.size(), c.shown);
    }
    // A style sheet named by a local file gives an empty text even though the file exists, while a
    // data: style sheet is percent-decoded into its text.
    EXPECT_TRUE(document.resource(QTextDocument::StyleSheetResource, QUrl::fromLocalFile(local)).toString().isEmpty());
    EXPECT_EQ(
        document.resource(QTextDocument::StyleSheetResource, QUrl(QStringLiteral("data:text/css,p%20%7Bcolor:red%7D")))
            .toString(),
        QStringLiteral("p {color:red}"));

    // Other parts replace the images decoded for the previous ones.
    document.SetResources({});
    EXPECT_TRUE(
        document.resource(QTextDocument::ImageResource, QUrl(QStringLiteral("cid:chart@x"))).value<QImage>().isNull());
}

TEST(MailTextDocument, LaysOutAMissingImageAtItsGivenSize)
{
    MailTextDocument document;
    document.setHtml(
        QStringLiteral("<img src=\"/nonexistent/a.png\"><img src=\"/nonexistent/b.png\" width=\"40\" height=\"30\">"
                       "<img src=\"/nonexistent/c.png\" width=\"48\">"));
    // A white page 400 pixels wide, the text width too, so the three pictures, 104 pixels
    // together, fit on one row.
    QImage page(400, 200, QImage::Format_RGB32);
    page.fill(Qt::white);
    document.setTextWidth(page.width());
    QPainter painter(&page);
    document.drawContents(&painter);
    painter.end();
    // Laid out in a row: 16 x 16, then 40 x 30, then 48 x 48 (the picture's proportions).
    EXPECT_EQ(qRound(document.idealWidth() - 2 * document.documentMargin()), 16 + 40 + 48);
    bool drawn = false;
    // Looks for any pixel of this gray; on the white page only drawing can have put it there, and
    // the loops stop at the first one.
    for (int y = 0; y < page.height() && !drawn; ++y) {
        for (int x = 0; x < page.width() && !drawn; ++x)
            drawn = page.pixelColor(x, y) == QColor(0x80, 0x80, 0x80);
    }
    EXPECT_TRUE(drawn) << "the missing-image picture is drawn";
}
