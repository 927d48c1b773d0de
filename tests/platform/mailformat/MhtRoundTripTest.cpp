// Items written as MHT and read back the way the preview reads them.
#include "platform/mailformat/MhtReader.h"
#include "platform/mailformat/MhtWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QImage>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

#include "platform/mailformat/MailContent.h"
#include "platform/mailformat/MailTextDocument.h"

#include "common/TestSupport.h"

using mailformat::MailAttachment;
using mailformat::MailContent;
using mailformat::MailTextDocument;
using mailformat::MhtReader;
using mailformat::MhtWriter;
using testing_support::PngBytes;

namespace {

// The sent time is in UTC and the item has a Cc, so every header field has a value.
MailContent BaseItem()
{
    MailContent item;
    item.senderName = QStringLiteral("Ann Example");
    item.senderAddress = QStringLiteral("ann@example.com");
    item.to = QStringLiteral("Bob Example");
    item.cc = QStringLiteral("Carol");
    item.subject = QStringLiteral("Quarterly figures");
    item.sent = QDateTime(QDate(2026, 3, 12), QTime(14, 5, 6), Qt::UTC);
    return item;
}

// Loads the reader's HTML into a QTextDocument and returns its plain text, so checks see what a
// viewer shows rather than markup or entities.
QString PlainTextOf(const MhtReader& reader)
{
    QTextDocument document;
    document.setHtml(reader.Html());
    return document.toPlainText();
}

}  // namespace

TEST(MhtRoundTrip, HtmlWithInlineImage)
{
    MailContent item = BaseItem();
    // The body is windows-1252 bytes, not UTF-8. \xe9 must come back as é, which needs htmlCharset
    // to be honoured on both write and read.
    item.htmlBody = QByteArray(
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">"
        "</head><body><p>Caf\xe9 figures attached.</p><img src=\"cid:image001.png@01D9\">"
        "<img src=\"http://tracker.example.com/pixel.gif\"></body></html>");
    item.htmlCharset = "windows-1252";
    // This inline part is the target of the body's cid: URL, through its content id.
    MailAttachment image;
    image.fileName = QStringLiteral("image001.png");
    image.mimeType = QStringLiteral("image/png");
    image.contentId = QStringLiteral("image001.png@01D9");
    image.data = PngBytes(Qt::red);
    image.isInline = true;
    // The report has no content id and is not inline, so it gets no part of its own. It only
    // appears by name in the Attachments field.
    MailAttachment report;
    report.fileName = QStringLiteral("report.pdf");
    report.data = QByteArray("%PDF-1.4 not really");
    item.attachments = {image, report};

    // The locale passed here sets how the Sent field is written.
    const QByteArray mht = MhtWriter::WriteMht(item, QLocale(QLocale::English, QLocale::UnitedStates));
    // The MHT begins with the From header: the name in quotes, the address in angle brackets, and
    // a CRLF line end.
    EXPECT_TRUE(mht.startsWith("From: \"Ann Example\" <ann@example.com>\r\n")) << mht.left(200).toStdString();
    EXPECT_TRUE(mht.contains("MIME-Version: 1.0\r\n"));
    EXPECT_TRUE(mht.contains("Content-Type: multipart/related;"));
    EXPECT_TRUE(mht.contains("Content-ID: <image001.png@01D9>\r\n"));
    // A part header ending with the file name and then a blank line would mean the report's bytes
    // were written as a part.
    EXPECT_FALSE(mht.contains("report.pdf\r\n\r\n")) << "only inline parts are embedded";

    const MhtReader reader(mht);
    ASSERT_TRUE(reader.HasBody());
    EXPECT_EQ(reader.Header("Subject"), QStringLiteral("Quarterly figures"));
    EXPECT_TRUE(reader.Html().contains(QStringLiteral("Caf\u00e9 figures attached."))) << reader.Html().toStdString();
    EXPECT_TRUE(reader.Html().contains(QStringLiteral("cid:image001.png@01D9")));
    // The reader's HTML is already decoded text, so the windows-1252 declaration must not survive
    // into it.
    EXPECT_FALSE(reader.Html().contains(QStringLiteral("windows-1252")));
    // Resources resolve a cid: URL to the inline part's bytes. The remote pixel's URL resolves to
    // nothing.
    EXPECT_EQ(reader.Resources().Resolve(QUrl(QStringLiteral("cid:image001.png@01D9"))), image.data);
    EXPECT_TRUE(reader.Resources().Resolve(QUrl(QStringLiteral("http://tracker.example.com/pixel.gif"))).isEmpty());

    // The header fields stand before the body, like a mail client's preview.
    const QString text = PlainTextOf(reader);
    // The preview's header block lists every field, Attachments included with report.pdf. Subject
    // comes before the body text.
    for (const char* field : {"From:", "Sent:", "To:", "Cc:", "Subject:", "Attachments:"})
        EXPECT_TRUE(text.contains(QLatin1String(field))) << field << " missing in " << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("report.pdf")));
    EXPECT_LT(text.indexOf(QStringLiteral("Subject:")), text.indexOf(QStringLiteral("Caf\u00e9")));

    // The document shows the inline image and gets nothing for the remote one.
    MailTextDocument document;
    // ApplyTo puts the HTML and the MHT's parts into the document. The cid image is therefore
    // served from the attached PNG, which the red pixel at (0, 0) confirms.
    reader.ApplyTo(document);
    const QImage shown =
        document.resource(QTextDocument::ImageResource, QUrl(QStringLiteral("cid:image001.png@01D9"))).value<QImage>();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(Qt::red));
    // Nothing is fetched for the remote address, so its image is null.
    EXPECT_TRUE(
        document.resource(QTextDocument::ImageResource, QUrl(QStringLiteral("http://tracker.example.com/pixel.gif")))
            .value<QImage>()
            .isNull());
}

TEST(MhtRoundTrip, BodyKinds)
{
    struct Case {
        const char* name = "";
        QByteArray rtf = {};
        QString plain = {};
        QString expectedText = {};
        const char* absent = "";  // text that must not show
    };
    // Case notes. RTF only: the bold run's text shows, and the font table's content does not.
    // Encapsulated HTML: the wrapped HTML is used and text marked with \htmlrtf is dropped. Plain
    // with markup: the markup characters stay literal text, and the absent string checks that the
    // line break between the two lines survives. No body: no raw RTF may appear.
    const Case kCases[] = {
        {.name = "RTF only",
         .rtf = QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Dear team,\\par {\\b Totals} rose.\\par}"),
         .expectedText = QStringLiteral("Totals rose."),
         .absent = "fonttbl"},
        {.name = "RTF with encapsulated HTML",
         .rtf = QByteArray("{\\rtf1\\ansi\\fromhtml1 {\\*\\htmltag <html><body>}\\htmlrtf Hidden\\htmlrtf0 "
                           "{\\*\\htmltag <p>}Wrapped body{\\*\\htmltag </p></body></html>}}"),
         .expectedText = QStringLiteral("Wrapped body"),
         .absent = "Hidden"},
        {.name = "plain only with markup characters",
         .plain = QStringLiteral("Line one\r\n<b>not bold</b> & more\r\n"),
         .expectedText = QStringLiteral("<b>not bold</b> & more"),
         .absent = "Line one<"},
        {.name = "no body at all", .expectedText = QStringLiteral("Subject:"), .absent = "\\rtf"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MailContent item = BaseItem();
        item.rtfBody = c.rtf;
        item.plainBody = c.plain;
        // The item is written and read straight back, with no file in between.
        const MhtReader reader(MhtWriter::WriteMht(item));
        // The test expects HasBody even for the item without any body, with only the header block
        // to show.
        ASSERT_TRUE(reader.HasBody());
        const QString text = PlainTextOf(reader);
        EXPECT_TRUE(text.contains(c.expectedText)) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String(c.absent))) << text.toStdString();
        // The subject must show in every case, whatever kind of body the item has.
        EXPECT_TRUE(text.contains(QStringLiteral("Quarterly figures")));
    }
}

TEST(MhtRoundTrip, NonLatinTextInHeadersAndBody)
{
    MailContent item = BaseItem();
    item.senderName = QStringLiteral("\u5c71\u7530 \u592a\u90ce");
    item.subject = QStringLiteral(
        "\u4f1a\u8b70\u306e\u304a\u77e5\u3089\u305b \U0001F389 "
        "with a long tail to force folding into several words");
    item.plainBody = QStringLiteral("\u3053\u3093\u306b\u3061\u306f \U0001F600\n");
    const QByteArray mht = MhtWriter::WriteMht(item);
    // Headers stay 7-bit.
    const QByteArray headers = mht.left(mht.indexOf("\r\n\r\n"));
    for (const char byte : headers)
        ASSERT_LT(static_cast<unsigned char>(byte), 0x80u);
    // Splitting at '\n' keeps each '\r', so a line of 78 holds 77 visible characters.
    for (const QByteArray& line : headers.split('\n'))
        EXPECT_LE(line.size(), 78) << line.toStdString();

    const MhtReader reader(mht);
    // The long subject is folded into several encoded words. Exact equality means the reader joins
    // them with no space lost or added and the emoji survives whole.
    EXPECT_EQ(reader.Header("Subject"), item.subject);
    // From reads back as the decoded name, followed by the address.
    EXPECT_TRUE(reader.Header("From").startsWith(item.senderName)) << reader.Header("From").toStdString();
    // The body is compared without its trailing newline.
    EXPECT_TRUE(PlainTextOf(reader).contains(item.plainBody.trimmed()));
}

TEST(MhtReader, ForeignFiles)
{
    struct Case {
        const char* name = "";
        QByteArray mht = {};
        QString text = {};
        QString cid = {};  // a part to resolve
        QByteArray cidData = {};
    };
    // In the first case, =E9 is é in Latin-1 in both the encoded-word subject and the
    // quoted-printable body, and the soft break =\r\n joins "l" and "ait" into one word. In the
    // second case the root part comes after the image, so only the start parameter can pick it,
    // and the Content-Type header is folded over two LF-ended lines.
    const Case kCases[] = {
        {.name = "quoted-printable html in latin-1 with soft breaks",
         .mht = "Subject: =?iso-8859-1?Q?Caf=E9?=\r\nMIME-Version: 1.0\r\n"
                "Content-Type: multipart/related; boundary=b1\r\n\r\n--b1\r\n"
                "Content-Type: text/html; charset=iso-8859-1\r\n"
                "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                "<p>Caf=E9 au l=\r\nait</p>\r\n--b1\r\nContent-Type: image/png\r\n"
                "Content-Transfer-Encoding: base64\r\nContent-ID: <img1>\r\n\r\naGVsbG8=\r\n--b1--\r\n",
         .text = QStringLiteral("Caf\u00e9 au lait"),
         .cid = QStringLiteral("img1"),
         .cidData = "hello"},
        {.name = "alternative inside related, LF line ends, start parameter",
         .mht = "Content-Type: multipart/related; start=\"<root>\";\n boundary=\"outer\"\n\n"
                "--outer\nContent-Type: image/gif\nContent-ID: <pic>\n\nGIF\n"
                "--outer\nContent-ID: <root>\nContent-Type: text/html; charset=utf-8\n\n"
                "<b>root part</b>\n--outer--\n",
         .text = QStringLiteral("root part"),
         .cid = QStringLiteral("pic"),
         .cidData = "GIF"},
        {.name = "plain EML",
         .mht = "Subject: hi\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nJust <text>\r\n",
         .text = QStringLiteral("Just <text>")},
        // NOTE: without the closing delimiter the last part still counts.
        {.name = "missing closing delimiter",
         .mht = "Content-Type: multipart/related; boundary=x\r\n\r\n--x\r\n"
                "Content-Type: text/html\r\n\r\n<p>cut short",
         .text = QStringLiteral("cut short")},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const MhtReader reader(c.mht);
        ASSERT_TRUE(reader.HasBody());
        // Text is trimmed because the line ends around each part differ between the cases.
        EXPECT_EQ(PlainTextOf(reader).trimmed().toStdString(), c.text.toStdString());
        if (!c.cid.isEmpty()) {
            EXPECT_EQ(reader.Resources().Resolve(QUrl(QStringLiteral("cid:") + c.cid)), c.cidData);
        }
    }
    // Header names are matched without regard to case, and encoded words are decoded even when
    // there is no body.
    EXPECT_EQ(MhtReader("Subject: =?iso-8859-1?Q?Caf=E9?=\r\n\r\n").Header("subject"), QStringLiteral("Caf\u00e9"));
    // Empty input and an unreadable file both give a reader with no body rather than an error.
    EXPECT_FALSE(MhtReader(QByteArray()).HasBody());
    EXPECT_FALSE(MhtReader::FromFile(QStringLiteral("/nonexistent/file.mht")).HasBody());
}

TEST(MailTextDocument, LoadsNothingFromOutside)
{
    // A local image named by the HTML is not read, nor is a remote address.
    QTemporaryDir folder;
    // A real PNG is written, so a null image shows the document declined to load it, not that the
    // file was missing.
    const QString path = folder.filePath(QStringLiteral("local.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(PngBytes(Qt::blue));
    file.close();
    MailTextDocument document;
    document.setHtml(QStringLiteral("<img src=\"") + QUrl::fromLocalFile(path).toString()
                     + QStringLiteral("\"><img src=\"https://example.com/x.png\">"));
    // Both the file: URL and the bare path are tried, since either form could name the file.
    EXPECT_TRUE(document.resource(QTextDocument::ImageResource, QUrl::fromLocalFile(path)).value<QImage>().isNull());
    EXPECT_TRUE(document.resource(QTextDocument::ImageResource, QUrl(path)).value<QImage>().isNull());
    // A remote stylesheet also comes back empty, not just images.
    EXPECT_TRUE(document.resource(QTextDocument::StyleSheetResource, QUrl(QStringLiteral("https://example.com/s.css")))
                    .toString()
                    .isEmpty());
}

TEST(MhtWriter, Encodings)
{
    EXPECT_EQ(MhtWriter::EncodeHeaderWord(QStringLiteral("plain ascii")), QByteArray("plain ascii"));
    // Only text that needs it is encoded. é makes the word UTF-8 in base64 (B) form.
    EXPECT_EQ(MhtWriter::EncodeHeaderWord(QStringLiteral("Caf\u00e9")), QByteArray("=?UTF-8?B?Q2Fmw6k=?="));
    // A line ending in a space keeps the space visible; "=" is escaped; long lines are cut.
    EXPECT_EQ(MhtWriter::QuotedPrintable("a=b \nc"), QByteArray("a=3Db=20\r\nc"));
    // A single line of 200 bytes must be cut by soft line breaks.
    const QByteArray longLine = MhtWriter::QuotedPrintable(QByteArray(200, 'x'));
    // Each piece keeps its '\r', so 77 allows 76 characters, the trailing soft-break '=' among
    // them.
    for (const QByteArray& line : longLine.split('\n'))
        EXPECT_LE(line.size(), 77);
    // Removing every soft break gives back the input exactly.
    EXPECT_EQ(QByteArray(longLine).replace("=\r\n", ""), QByteArray(200, 'x'));
}
