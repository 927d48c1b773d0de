// How the item print lays out the HTML of real mail, checked in the PDF with poppler: CSS sizes in
// px read at their size, columns stay side by side, hidden text stays hidden, backgrounds and the
// item's own pictures print at their size, a missing picture stays small, the mail's styles never
// reach the header block, and across pages each line is drawn once and inside its page. Items
// that the engine cannot lay out in time or memory, or that crash it, fail with their reason,
// and the next item prints.
#include "platform/mailapi/ItemPrint.h"

#include "platform/mailformat/MailContent.h"
#include "platform/registry/Registry.h"
#include "platform/system/GuiThreadCall.h"
#include "platform/webpage/MailPagePrinter.h"
#include "platform/webpage/MailPageSource.h"
#include "common/LinesAcrossPages.h"
#include "common/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

using testing_support::FindWord;
using testing_support::ReadWordBoxes;
using testing_support::WordBox;

namespace {

mailformat::MailContent Mail(const QString& html)
{
    mailformat::MailContent content;
    content.subject = QStringLiteral("Layout");
    content.senderName = QStringLiteral("Ann Example");
    content.senderAddress = QStringLiteral("ann@example.com");
    content.to = QStringLiteral("Bob Example");
    content.htmlText = html;
    return content;
}

// A picture the mail shows in its body: a PNG of `colour`, named by content id or location.
mailformat::MailAttachment InlinePicture(const QColor& colour, const QSize& size, const QString& contentId,
                                         const QString& contentLocation = {})
{
    mailformat::MailAttachment picture;
    picture.fileName = QStringLiteral("picture.png");
    picture.contentId = contentId;
    picture.contentLocation = contentLocation;
    picture.mimeType = QStringLiteral("image/png");
    picture.data = testing_support::PngBytes(colour, size);
    picture.isInline = true;
    return picture;
}

// The item printed on A4 into a file of `folder`; empty (after a failure) when it failed.
QString PrintToFile(const mailformat::MailContent& content, const QTemporaryDir& folder)
{
    const platform::mailapi::ItemPdf printed = platform::mailapi::RenderItemMemo(content, QPageSize::A4);
    EXPECT_TRUE(printed.failure.isEmpty()) << printed.failure.toStdString();
    if (printed.pdf.isEmpty())
        return {};
    static int count = 0;
    const QString path = folder.filePath(QStringLiteral("item-%1.pdf").arg(++count));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(printed.pdf);
    return path;
}

// What pdfimages lists of each picture: its pixels and its resolution on the page (96 when a
// picture of n pixels is drawn n CSS pixels wide).
struct PlacedImage {
    int width = 0;
    int height = 0;
    int xPpi = 0;
};

QList<PlacedImage> Images(const QString& pdf)
{
    const QString list = testing_support::RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
    static const QRegularExpression kRow(QStringLiteral("^\\s*\\d+\\s+\\d+\\s+\\S+\\s+(\\d+)\\s+(\\d+)\\s+\\S+\\s+\\d+"
                                                        "\\s+\\d+\\s+\\S+\\s+\\S+\\s+\\d+\\s+\\d+\\s+(\\d+)"),
                                         QRegularExpression::MultilineOption);
    QList<PlacedImage> images;
    for (auto it = kRow.globalMatch(list); it.hasNext();) {
        const QRegularExpressionMatch row = it.next();
        images.append({row.captured(1).toInt(), row.captured(2).toInt(), row.captured(3).toInt()});
    }
    return images;
}

// How many pixels of the first page, drawn at 20 dpi, are close to `colour`.
int PixelsOfColour(const QString& pdf, const QColor& colour)
{
    QTemporaryDir folder;
    const QString prefix = folder.filePath(QStringLiteral("page"));
    testing_support::RunTool(QStringLiteral("pdftoppm"),
                             {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-f"), QStringLiteral("1"),
                              QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"), pdf, prefix});
    const QImage page(prefix + QStringLiteral("-1.png"));
    int count = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QColor pixel = page.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green())
                    + std::abs(pixel.blue() - colour.blue())
                < 30)
                ++count;
        }
    }
    return count;
}

bool SameLine(const WordBox& a, const WordBox& b)
{
    return a.page == b.page && std::abs(a.yMin - b.yMin) < 2;
}

}  // namespace

// Words placed as a browser places them.
TEST(ItemLayout, WordsWhereABrowserPutsThem)
{
    struct Case {
        const char* name;
        QString html;
        QStringList inOneRow = {};  // left to right on one line
    };
    const Case kCases[] = {
        {.name = "floated columns",
         .html = QStringLiteral(
             "<div style=\"width:600px\"><div style=\"float:left;width:190px\">ColA</div>"
             "<div style=\"float:left;width:190px\">ColB</div><div style=\"float:left;width:190px\">ColC</div></div>"),
         .inOneRow = {QStringLiteral("ColA"), QStringLiteral("ColB"), QStringLiteral("ColC")}},
        {.name = "inline-block columns",
         .html = QStringLiteral("<div><div style=\"display:inline-block;width:280px\">Left California</div>"
                                "<div style=\"display:inline-block;width:280px\">Right Nevada</div></div>"),
         .inOneRow = {QStringLiteral("Left"), QStringLiteral("California"), QStringLiteral("Right"),
                      QStringLiteral("Nevada")}},
        {.name = "tables aligned left and right",
         .html = QStringLiteral(
             "<table width=\"600\"><tr><td><table align=\"left\" width=\"280\"><tr><td>Western</td></tr></table>"
             "<table align=\"right\" width=\"280\"><tr><td>Eastern</td></tr></table></td></tr></table>"),
         .inOneRow = {QStringLiteral("Western"), QStringLiteral("Eastern")}},
    };
    QTemporaryDir folder;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QList<WordBox> words = ReadWordBoxes(PrintToFile(Mail(c.html), folder));
        for (qsizetype i = 1; i < c.inOneRow.size(); ++i) {
            const WordBox left = FindWord(words, c.inOneRow[i - 1]);
            const WordBox right = FindWord(words, c.inOneRow[i]);
            ASSERT_GT(left.page, 0) << c.inOneRow[i - 1].toStdString();
            ASSERT_GT(right.page, 0) << c.inOneRow[i].toStdString();
            EXPECT_TRUE(SameLine(left, right)) << left.yMin << " " << right.yMin;
            EXPECT_LT(left.xMax, right.xMin);
        }
    }
}

namespace {

// A mail's body and what its PDF must show: a font whose name starts with `face` embedded, and
// `word` (when given) in the text.
struct FaceCase {
    QString html;
    QString face;
    QString word = {};
    QList<mailformat::MailAttachment> parts = {};
};

// A style sheet the mail holds, named by content id.
mailformat::MailAttachment StyleSheetPart(const char* contentId, const char* css)
{
    mailformat::MailAttachment sheet;
    sheet.fileName = QStringLiteral("look.css");
    sheet.contentId = QLatin1String(contentId);
    sheet.mimeType = QStringLiteral("text/css");
    sheet.data = css;
    sheet.isInline = true;
    return sheet;
}

// Prints each case's mail and checks its PDF. pdffonts lists each font as
// "ABCDEF+LiberationSans  CID TrueType ..."; the header block's own sans-serif is there too.
void ExpectFacesPrinted(const std::vector<FaceCase>& cases)
{
    QTemporaryDir folder;
    for (const FaceCase& c : cases) {
        SCOPED_TRACE(c.html.toStdString());
        mailformat::MailContent mail = Mail(c.html);
        mail.attachments = c.parts;
        const QString pdf = PrintToFile(mail, folder);
        ASSERT_FALSE(pdf.isEmpty());
        const QString fonts = testing_support::RunTool(QStringLiteral("pdffonts"), {pdf});
        EXPECT_TRUE(fonts.contains(QRegularExpression(QStringLiteral("\\+%1[ -]").arg(c.face)))) << fonts.toStdString();
        if (!c.word.isEmpty()) {
            EXPECT_TRUE(
                testing_support::RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).contains(c.word));
        }
    }
}

}  // namespace

// The fonts most mail is written in, which Linux does not have, print in the faces of the same
// widths (the engine takes only those in their place; without them a mail in Arial printed in a
// serif face, and one in Calibri in a wider one than it was written in, with other line breaks).
// A mail that names no face, or only a generic one, gets those too, not the machine's own
// defaults (DejaVu, or Noto where it is installed), which are wider or taller. A sans-serif or
// monospaced face the machine lacks, named alone, printed in that default serif too.
TEST(ItemLayout, TheFontsOfWindowsMailPrintInFacesOfTheSameWidths)
{
    ExpectFacesPrinted({
        {QStringLiteral("<font face=\"Arial\">Written in Arial</font>"), QStringLiteral("LiberationSans")},
        {QStringLiteral("<p style=\"font:14px/20px Arial\">Written in Arial</p>"), QStringLiteral("LiberationSans")},
        {QStringLiteral("<p style=\"font-family:'Times New Roman'\">Written in Times</p>"),
         QStringLiteral("LiberationSerif")},
        {QStringLiteral("<p style=\"font-family:'Courier New'\">Written in Courier</p>"),
         QStringLiteral("LiberationMono")},
        {QStringLiteral("<p style=\"font-family:Calibri\">Written in Calibri</p>"), QStringLiteral("Carlito")},
        {QStringLiteral("<p style=\"font-family:Cambria\">Written in Cambria</p>"), QStringLiteral("Caladea")},
        // Where the mail names no face, or a generic one, the faces a Windows mail reader gives.
        {QStringLiteral("<p>Written in no face</p>"), QStringLiteral("LiberationSerif")},
        {QStringLiteral("<p style=\"font-family:Georgia\">Written in a serif not here</p>"),
         QStringLiteral("LiberationSerif")},
        // Faces not here named without a generic family after them: a stand-in of their kind,
        // in the cut asked for.
        {QStringLiteral("<p style=\"font-family:Verdana\"><i>Written in Verdana</i></p>"),
         QStringLiteral("DejaVuSans-Oblique")},
        {QStringLiteral("<font face=\"Tahoma\" size=\"2\">Written in Tahoma</font>"),
         QStringLiteral("DejaVuSansCondensed")},
        {QStringLiteral("<p style=\"font-family:'Segoe UI'\"><b>Written in Segoe UI</b></p>"),
         QStringLiteral("NotoSans-Bold")},
        {QStringLiteral("<p style=\"font-family:Consolas\">int written = 1;</p>"), QStringLiteral("DejaVuSansMono")},
        {QStringLiteral("<p style=\"font-family:tahoma\">Named in lower case</p>"),
         QStringLiteral("DejaVuSansCondensed")},
        // Named only in a style sheet the mail holds.
        {QStringLiteral("<link rel=\"stylesheet\" href=\"cid:look\"><p class=\"look\">Styled apart</p>"),
         QStringLiteral("DejaVuSansMono"),
         QStringLiteral("Styled"),
         {StyleSheetPart("look", ".look{font-family:Menlo}")}},
        {QStringLiteral("<p style=\"font-family:sans-serif\">Written in sans-serif</p>"),
         QStringLiteral("LiberationSans")},
        {QStringLiteral("<pre>Preformatted</pre>"), QStringLiteral("LiberationMono")},
    });
}

// Mail in the scripts that DejaVu and the CJK faces lack (Thai, Devanagari, Bengali, Tamil)
// prints in a face that has their letters: without one, every letter printed as an empty box and
// the PDF's text had nothing of the words.
TEST(ItemLayout, TextInEveryScriptPrintsInAFaceThatHasItsLetters)
{
    ExpectFacesPrinted({
        {QStringLiteral("<p>สวัสดีครับ ยินดีต้อนรับ</p>"), QStringLiteral("NotoSansThai"), QStringLiteral("สวัสดีครับ")},
        {QStringLiteral("<p>आपका ऑर्डर भेज दिया गया है</p>"), QStringLiteral("NotoSansDevanagari"),
         QStringLiteral("आपका")},
        {QStringLiteral("<p style=\"font-family:Arial\">আপনার অর্ডার</p>"), QStringLiteral("NotoSansBengali"),
         QStringLiteral("আপনার")},
        {QStringLiteral("<p>வணக்கம் நண்பரே</p>"), QStringLiteral("NotoSansTamil")},
    });
}

// CSS sizes in px are CSS pixels (96 to the inch): 16px text prints at 12 pt. The header block
// keeps its own size whatever the mail's body says.
TEST(ItemLayout, SizesInPxAndTheHeaderBlock)
{
    QTemporaryDir folder;
    const QList<WordBox> plain = ReadWordBoxes(
        PrintToFile(Mail(QStringLiteral("<p style=\"font-size:16px\">Sixteen</p>")), folder));
    const WordBox sixteen = FindWord(plain, QStringLiteral("Sixteen"));
    // A 12 pt line of Times New Roman's widths is about 13.3 pt from its top to its bottom.
    EXPECT_NEAR(sixteen.Height(), 13.3, 1.0) << sixteen.Height();
    const WordBox from = FindWord(plain, QStringLiteral("From:"));
    ASSERT_GT(from.page, 0);

    const QList<WordBox> styled = ReadWordBoxes(
        PrintToFile(Mail(QStringLiteral(
                        "<html><head><style>body{font-size:4px;letter-spacing:5px} td,b{font-size:40px}</style></head>"
                        "<body><p>Body</p></body></html>")),
                    folder));
    const WordBox styledFrom = FindWord(styled, QStringLiteral("From:"));
    ASSERT_GT(styledFrom.page, 0);
    EXPECT_NEAR(styledFrom.Height(), from.Height(), 0.2);
    EXPECT_NEAR(styledFrom.xMax - styledFrom.xMin, from.xMax - from.xMin, 0.2);

    // A mail wider than the paper prints smaller; the header block does not.
    const QList<WordBox> wide = ReadWordBoxes(PrintToFile(
        Mail(QStringLiteral("<table width=\"1400\"><tr><td style=\"font-size:16px\">Broad</td></tr></table>")),
        folder));
    const WordBox wideFrom = FindWord(wide, QStringLiteral("From:"));
    ASSERT_GT(wideFrom.page, 0);
    EXPECT_NEAR(wideFrom.Height(), from.Height(), 0.2);
    EXPECT_NEAR(wideFrom.xMax - wideFrom.xMin, from.xMax - from.xMin, 0.2);
    EXPECT_LT(FindWord(wide, QStringLiteral("Broad")).Height(), sixteen.Height() * 0.6);

    // A box centred on the page, held wider by a long link in a table (a confirmation mail's
    // card): it runs past the paper's right margin by more the wider the page is laid out. It
    // prints smaller, all of it inside the margin, and the header block keeps its size.
    const QString link = QStringLiteral("Link") + QString(110, QLatin1Char('x'));
    const QList<WordBox> centred = ReadWordBoxes(PrintToFile(
        Mail(
            QStringLiteral("<div style=\"width:500px;margin:0 auto\"><table><tr><td>Centred %1</td></tr></table></div>")
                .arg(link)),
        folder));
    const WordBox centredFrom = FindWord(centred, QStringLiteral("From:"));
    EXPECT_NEAR(centredFrom.Height(), from.Height(), 0.2);
    EXPECT_NEAR(centredFrom.xMax - centredFrom.xMin, from.xMax - from.xMin, 0.2);
    const WordBox centredLink = FindWord(centred, link);
    ASSERT_GT(centredLink.page, 0) << "the link is printed whole, none of it past the page's edge";
    const double marginPt = 20 / 25.4 * 72;
    EXPECT_LE(centredLink.xMax, centredLink.pageWidth - marginPt);

    // A box of width 100% with padding runs past by as much however wide the page is: no zoom
    // makes it fit, and none shrinks it as if one could.
    const QList<WordBox> padded = ReadWordBoxes(PrintToFile(
        Mail(QStringLiteral("<div style=\"width:100%;padding:0 30px\"><p style=\"font-size:16px\">Padded</p></div>")),
        folder));
    EXPECT_GT(FindWord(padded, QStringLiteral("Padded")).Height(), sixteen.Height() * 0.8);

    // A word longer than the line, in HTML or in plain text, breaks at the paper's edge: the page
    // is not shrunk to hold it whole, and no part of it runs past the margin.
    const QString endless = QStringLiteral("Endless") + QString(300, QLatin1Char('x'));
    mailformat::MailContent plainEndless = Mail({});
    plainEndless.plainBody = endless + QStringLiteral(" Tail");
    const mailformat::MailContent longWords[] = {
        Mail(QStringLiteral("<p style=\"font-size:16px\">%1 Tail</p>").arg(endless)), plainEndless};
    for (const mailformat::MailContent& item : longWords) {
        const QList<WordBox> words = ReadWordBoxes(PrintToFile(item, folder));
        const WordBox tail = FindWord(words, QStringLiteral("Tail"));
        ASSERT_GT(tail.page, 0);
        EXPECT_GT(tail.Height(), 10) << "the page was shrunk for the long word";
        for (const WordBox& word : words)
            EXPECT_LE(word.xMax, word.pageWidth - marginPt + 0.5) << word.text.toStdString();
    }
    // One longer than its box, though not than the page, breaks at the box's edge.
    const QList<WordBox> boxed = ReadWordBoxes(
        PrintToFile(Mail(QStringLiteral("<div style=\"width:200px\">See https://example.com/confirm?token=%1 now</div>"
                                        "<p>After</p>")
                             .arg(QString(30, QLatin1Char('a')))),
                    folder));
    const WordBox see = FindWord(boxed, QStringLiteral("See"));
    const WordBox after = FindWord(boxed, QStringLiteral("After"));
    ASSERT_GT(see.page, 0);
    ASSERT_GT(after.page, 0);
    for (const WordBox& word : boxed) {
        if (word.yMin >= see.yMin && word.yMin < after.yMin) {
            EXPECT_LE(word.xMax, see.xMin + 150 + 1) << word.text.toStdString();  // 200 px
        }
    }
}

TEST(ItemLayout, HiddenTextBackgroundsAndPictures)
{
    mailformat::MailContent content = Mail(
        QStringLiteral("<div style=\"display:none;max-height:0;overflow:hidden\">Preheader teaser text</div>"
                       "<div style=\"background:#1e90ff;color:#fff;padding:30px\">Banner</div>"
                       "<p>Chart <img src=\"cid:chart@example\" width=\"62\" height=\"26\"></p>"
                       "<p><img src=\"https://images.example.invalid/banner.png\" width=\"600\" height=\"300\" "
                       "alt=\"Spring sale\"></p>"));
    content.attachments = {InlinePicture(Qt::darkGreen, QSize(31, 13), QStringLiteral("chart@example"))};
    QTemporaryDir folder;
    const QString pdf = PrintToFile(content, folder);
    const QList<WordBox> words = ReadWordBoxes(pdf);
    EXPECT_EQ(FindWord(words, QStringLiteral("Preheader")).page, 0) << "display:none is not printed";
    EXPECT_GT(FindWord(words, QStringLiteral("Banner")).page, 0);
    EXPECT_GT(PixelsOfColour(pdf, QColor(0x1e, 0x90, 0xff)), 100) << "the background is printed";
    EXPECT_GT(FindWord(words, QStringLiteral("sale")).page, 0) << "a missing picture shows its text";
    bool chartAtItsSize = false;
    for (const PlacedImage& image : Images(pdf)) {
        SCOPED_TRACE(
            QStringLiteral("%1x%2 at %3 ppi").arg(image.width).arg(image.height).arg(image.xPpi).toStdString());
        // Drawn twice its pixel size: 48 pixels to the inch.
        if (image.width == 31 && image.height == 13 && std::abs(image.xPpi - 48) <= 2)
            chartAtItsSize = true;
        // A broken-picture mark blown up to the missing picture's size would be a few pixels to
        // the inch.
        EXPECT_GE(image.xPpi, 40);
    }
    EXPECT_TRUE(chartAtItsSize);
}

// Each item prints its own pictures named by content id, also when another item names its own
// alike ("cid:logo"), one after the other in one render process or laid out at once: the engine
// kept a picture under its "cid:" address and gave it to the next page that asked for it, and a
// "cid:" address was looked up in the page served last, often the other item's.
TEST(ItemLayout, EachItemPrintsItsOwnPicturesNamedAlike)
{
    const auto item = [](const QColor& colour) {
        mailformat::MailContent content = Mail(
            QStringLiteral("<p>Logo</p><p><img src=\"cid:logo\" width=\"300\" height=\"150\"></p>"
                           "<div style=\"background:url('CID:logo');width:300px;height:150px\"></div>"));
        content.attachments = {InlinePicture(colour, QSize(60, 30), QStringLiteral("<logo>"))};
        return platform::webpage::MailPageSource::FromContent(content);
    };
    const QColor colours[] = {QColor(255, 0, 0), QColor(0, 0, 255)};
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    QTemporaryDir folder;
    for (const int lanes : {1, 2}) {
        platform::webpage::MailPagePrinter printer(lanes);
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(QStringLiteral("%1 lanes, round %2").arg(lanes).arg(round).toStdString());
            std::vector<platform::webpage::PrintedPage> pages(2);
            std::vector<QThread*> workers;
            for (std::size_t i = 0; i < pages.size(); ++i) {
                workers.push_back(platform::MakeThread([&, i] { pages[i] = printer.Print(item(colours[i]), layout); }));
                workers.back()->start();
            }
            for (QThread* worker : workers) {
                platform::WaitForThread(worker);
                delete worker;
            }
            for (std::size_t i = 0; i < pages.size(); ++i) {
                ASSERT_TRUE(pages[i].failure.isEmpty()) << pages[i].failure.toStdString();
                const QString pdf = folder.filePath(QStringLiteral("%1-%2-%3.pdf").arg(lanes).arg(round).arg(i));
                QFile file(pdf);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(pages[i].pdf);
                file.close();
                // The picture and the background: twice 300 by 150 CSS pixels.
                EXPECT_GT(PixelsOfColour(pdf, colours[i]), 2000) << "item " << i << " lacks its pictures";
                EXPECT_EQ(PixelsOfColour(pdf, colours[1 - i]), 0) << "item " << i << " has the other's";
            }
        }
    }
}

namespace {

// The pages printed one after the other by one printer of one lane.
std::vector<platform::webpage::PrintedPage>
PrintInTurn(const std::vector<std::shared_ptr<const platform::webpage::MailPageSource>>& sources)
{
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    platform::webpage::MailPagePrinter printer(1);
    std::vector<platform::webpage::PrintedPage> pages;
    QThread* worker = platform::MakeThread([&] {
        for (const auto& source : sources)
            pages.push_back(printer.Print(source, layout));
    });
    worker->start();
    platform::WaitForThread(worker);
    delete worker;
    return pages;
}

// The words of a PDF, each with its box to a hundredth of a point, and its pictures' sizes.
QStringList WordsAndPictures(const QByteArray& pdf, const QTemporaryDir& folder)
{
    static int count = 0;
    const QString path = folder.filePath(QStringLiteral("turn-%1.pdf").arg(++count));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(pdf);
    file.close();
    QStringList seen;
    for (const WordBox& word : ReadWordBoxes(path))
        seen.append(QStringLiteral("%1 %2 %3,%4 %5,%6")
                        .arg(word.text)
                        .arg(word.page)
                        .arg(word.xMin, 0, 'f', 2)
                        .arg(word.yMin, 0, 'f', 2)
                        .arg(word.xMax, 0, 'f', 2)
                        .arg(word.yMax, 0, 'f', 2));
    for (const PlacedImage& image : Images(path))
        seen.append(QStringLiteral("picture %1x%2").arg(image.width).arg(image.height));
    return seen;
}

}  // namespace

// Pages printed one after the other in one render process print as each does alone: the
// printer writes a page into the document of the one before, and nothing of that one stays:
// neither its document mode (a table's cells keep their own font size in quirks mode), nor its
// style sheet, nor the language its header gave the document. Each page's own pictures print,
// also those named relative to the page.
TEST(ItemLayout, PagesInTurnPrintAsEachAlone)
{
    const QString quirk = QStringLiteral(
        "<html><body style=\"font-size:30px\"><table><tr><td>Cellword</td></tr></table></body></html>");
    mailformat::MailContent relative = Mail(
        QStringLiteral("<p>Relative</p><img src=\"img/pic.png\" width=\"90\" height=\"40\">"));
    relative.attachments = {InlinePicture(Qt::darkGreen, QSize(45, 20), {}, QStringLiteral("img/pic.png"))};
    const QString dataPicture = QStringLiteral("data:image/png;base64,")
                                + QString::fromLatin1(testing_support::PngBytes(Qt::red, QSize(50, 25)).toBase64());
    const std::vector<mailformat::MailContent> mails = {
        Mail(QStringLiteral("<!DOCTYPE html>") + quirk),
        Mail(quirk),
        Mail(QStringLiteral("<!DOCTYPE html>") + quirk),
        Mail(QStringLiteral("<style>p{font-size:40px} body{margin:100px}</style><p>Styled</p>")),
        Mail(QStringLiteral("<p>Plainword</p>")),
        Mail(QStringLiteral("<meta http-equiv=\"Content-Language\" content=\"ja\"><p>Japanese</p>")),
        Mail(QStringLiteral("<style>p:lang(ja){font-size:36px}</style><p>Langword</p><img src=\"%1\" "
                            "width=\"100\" height=\"50\">")
                 .arg(dataPicture)),
        relative,
    };
    std::vector<std::shared_ptr<const platform::webpage::MailPageSource>> sources;
    for (const mailformat::MailContent& mail : mails)
        sources.push_back(platform::webpage::MailPageSource::FromContent(mail));
    const std::vector<platform::webpage::PrintedPage> inTurn = PrintInTurn(sources);
    ASSERT_EQ(inTurn.size(), sources.size());
    QTemporaryDir folder;
    std::vector<QStringList> seen;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        SCOPED_TRACE(QStringLiteral("page %1").arg(i).toStdString());
        const std::vector<platform::webpage::PrintedPage> alone = PrintInTurn({sources[i]});
        ASSERT_TRUE(inTurn[i].failure.isEmpty()) << inTurn[i].failure.toStdString();
        ASSERT_TRUE(alone.front().failure.isEmpty()) << alone.front().failure.toStdString();
        seen.push_back(WordsAndPictures(inTurn[i].pdf, folder));
        EXPECT_EQ(seen.back(), WordsAndPictures(alone.front().pdf, folder));
    }
    // The cases tell: the modes lay the cell out apart, and the pictures print.
    EXPECT_NE(seen[0].filter(QStringLiteral("Cellword")), seen[1].filter(QStringLiteral("Cellword")));
    EXPECT_TRUE(seen[6].contains(QStringLiteral("picture 50x25")));
    EXPECT_TRUE(seen[7].contains(QStringLiteral("picture 45x20")));
}

// A picture the item holds under a web address (its part's content location, as mails made from
// web pages and MHT files name their parts) prints from the item, whether the address is secure,
// plain (which Chromium asks for as secure) or relative; one the item does not hold stays out.
TEST(ItemLayout, PicturesTheItemHoldsUnderTheirWebAddress)
{
    const QStringList held = {QStringLiteral("https://www.example.com/img/a.png"),
                              QStringLiteral("http://www.example.com/img/b.png?size=2&v=1"),
                              QStringLiteral("img/c d.png")};
    mailformat::MailContent content = Mail(
        QStringLiteral("<p><img src=\"https://www.example.com/img/a.png\" width=\"62\" height=\"26\">"
                       "<img src=\"http://www.example.com/img/b.png?size=2&amp;v=1\" width=\"62\" height=\"26\">"
                       "<img src=\"img/c%20d.png\" width=\"62\" height=\"26\">"
                       "<img src=\"https://www.example.com/img/other.png\" width=\"62\" height=\"26\"></p>"));
    for (const QString& location : held)
        content.attachments.append(InlinePicture(Qt::darkGreen, QSize(31, 13), {}, location));
    QTemporaryDir folder;
    int printedAtTheirSize = 0;
    for (const PlacedImage& image : Images(PrintToFile(content, folder))) {
        if (image.width == 31 && image.height == 13 && std::abs(image.xPpi - 48) <= 2)
            ++printedAtTheirSize;
    }
    EXPECT_EQ(printedAtTheirSize, held.size());
}

// The paper is the one chosen for the run, whatever page size the mail's style sheet asks for.
// The paper is the one chosen, and a short mail is one page, whatever its page rules say. Mail
// written in Outlook (Word's HTML) puts its body on a page of its own name
// ("div.WordSection1 {page:WordSection1}"): it printed the header block alone on the first page
// and the body on a second.
TEST(ItemLayout, PaperAsChosenWhateverTheMailsPageRules)
{
    const char* const kRules[] = {
        "@page { size: A3 landscape }",
        "@page { size: 4in 3in !important }",
        "@page :first { size: letter } @page :left { size: A5 }",
        "@page WordSection1 { size: 612.0pt 792.0pt; margin: 70.85pt } div.WordSection1 { page: WordSection1 }",
    };
    QTemporaryDir folder;
    for (const char* rule : kRules) {
        SCOPED_TRACE(rule);
        const QString pdf = PrintToFile(
            Mail(QStringLiteral("<html><head><style>%1</style></head><body><div class=WordSection1><p>Text</p></div>"
                                "</body></html>")
                     .arg(QLatin1String(rule))),
            folder);
        EXPECT_TRUE(testing_support::PdfInfoField(pdf, QStringLiteral("Page size")).endsWith(QStringLiteral("(A4)")))
            << testing_support::PdfInfoField(pdf, QStringLiteral("Page size")).toStdString();
        EXPECT_EQ(testing_support::PdfInfoField(pdf, QStringLiteral("Pages")), QStringLiteral("1"));
    }
}

// A mail's fixed bars (a "view in your browser" bar, a footer) print once, where the mail puts
// them: printed fixed, they were drawn on every page, over the header block and over the lines
// beneath them.
TEST(ItemLayout, FixedBarsPrintOnceInTheFlow)
{
    QTemporaryDir folder;
    const QString words = testing_support::NumberedWords(QStringLiteral("w"), 1, 900, QStringLiteral(" "));
    const QString pdf = PrintToFile(
        Mail(QStringLiteral("<html><head><style>.bar{position:fixed;top:0;left:0;right:0;background:#fc0}</style>"
                            "</head><body><div class=\"bar\">Topbar</div><p>%1</p>"
                            "<div style=\"position:fixed;bottom:0;width:100%%;background:#333;color:#fff\">"
                            "Footbar</div></body></html>")
                 .arg(words)),
        folder);
    const QList<WordBox> boxes = ReadWordBoxes(pdf);
    ASSERT_GT(testing_support::PdfInfoField(pdf, QStringLiteral("Pages")).toInt(), 1);
    const auto count = [&](const QString& text) {
        return std::count_if(boxes.begin(), boxes.end(), [&](const WordBox& box) { return box.text == text; });
    };
    EXPECT_EQ(count(QStringLiteral("Topbar")), 1);
    EXPECT_EQ(count(QStringLiteral("Footbar")), 1);
    const WordBox subject = FindWord(boxes, QStringLiteral("Subject:"));
    const WordBox top = FindWord(boxes, QStringLiteral("Topbar"));
    ASSERT_EQ(top.page, 1);
    EXPECT_GT(top.yMin, subject.yMax) << "the bar lies below the header block";
    EXPECT_LT(top.yMax, FindWord(boxes, QStringLiteral("w1")).yMin);
    const WordBox foot = FindWord(boxes, QStringLiteral("Footbar"));
    const WordBox last = FindWord(boxes, QStringLiteral("w900"));
    EXPECT_TRUE(foot.page > last.page || (foot.page == last.page && foot.yMin > last.yMax))
        << "the footer follows the text";
}

// Across page breaks each line is drawn on one page only, and nothing beyond the page's edge,
// whatever holds the lines: wrapped paragraphs, list items, a tall table cell, preformatted text,
// a plain body with a word longer than a line.
TEST(ItemLayout, EachLineOnOnePageAndInsideIt)
{
    QList<testing_support::LinesCase> cases = testing_support::LinesAcrossPages();
    cases.append({.name = "table wider than the page",
                  .html = QStringLiteral("<table width=\"1400\"><tr><td>")
                          + testing_support::NumberedWords(QStringLiteral("t"), 1, 200, QStringLiteral(" "))
                          + QStringLiteral("</td></tr></table>"),
                  .prefix = QStringLiteral("t"),
                  .count = 200});
    QTemporaryDir folder;
    for (const testing_support::LinesCase& c : cases) {
        SCOPED_TRACE(c.name);
        mailformat::MailContent item = Mail(
            c.html.isEmpty() ? QString() : QStringLiteral("<html><body>") + c.html + QStringLiteral("</body></html>"));
        item.plainBody = c.plain;
        const testing_support::PlacedWords placed = testing_support::ReadPlacedWords(PrintToFile(item, folder));
        EXPECT_TRUE(placed.outside.isEmpty()) << placed.outside.mid(0, 20).join(QLatin1Char(' ')).toStdString();
        const QStringList notOnce = testing_support::NotExactlyOnce(placed.words, c.prefix, c.count);
        EXPECT_TRUE(notOnce.isEmpty()) << notOnce.mid(0, 20).join(QLatin1Char(' ')).toStdString();
    }
}

namespace {

// How far past its bound an item may end on a machine loaded by other tests (sanitizers, a full
// parallel run): the bound that ended it is told by its reason, not by the time.
constexpr qint64 kSlackMs = 30000;

QString TwentyMegabytesOfHtml()
{
    QString big = QStringLiteral("<html><body>");
    const QString paragraph = QStringLiteral("<p>") + QStringLiteral("lorem ipsum dolor sit amet ").repeated(40)
                              + QStringLiteral("</p>\n");
    while (big.size() < 20 * 1024 * 1024)
        big += paragraph;
    return big;
}

// Sixty thousand tiny columns: a megabyte of HTML that takes the engine far longer to lay out.
QString ALayoutThatTakesLong()
{
    QString wide;
    for (int i = 0; i < 60000; ++i)
        wide += QStringLiteral(
                    "<div style=\"display:inline-block;width:3px\"><table><tr><td>%1</td></tr></table></div>")
                    .arg(i);
    return wide;
}

}  // namespace

// Items the engine cannot lay out within the limits fail with the reason, each within its
// limit, and the next item prints.
class ItemLayoutLimits : public ::testing::Test {
protected:
    void SetLimits(quint32 seconds, quint32 megabytes)
    {
        using platform::Registry;
        using platform::RegHive;
        ASSERT_EQ(Registry::CreateKey(RegHive::CurrentUser, platform::mailapi::kPrintSettingsKey),
                  platform::ERROR_SUCCESS);
        ASSERT_EQ(Registry::SetDword(RegHive::CurrentUser, platform::mailapi::kPrintSettingsKey,
                                     platform::mailapi::kItemTimeLimitValue, seconds),
                  platform::ERROR_SUCCESS);
        ASSERT_EQ(Registry::SetDword(RegHive::CurrentUser, platform::mailapi::kPrintSettingsKey,
                                     platform::mailapi::kItemMemoryLimitValue, megabytes),
                  platform::ERROR_SUCCESS);
    }

    testing_support::TempSystemRoot m_root;
};

TEST_F(ItemLayoutLimits, HeavyItemsFailWithTheirReasonAndTheNextPrints)
{
    QString deep;
    for (int i = 0; i < 3000; ++i)
        deep += QStringLiteral("<table><tr><td>");
    const QString big = TwentyMegabytesOfHtml();
    const QString wide = ALayoutThatTakesLong();
    struct Case {
        const char* name;
        QString html;
        quint32 seconds;
        quint32 megabytes;
        QString reason;  // the start of the failure's text
    };
    const Case kCases[] = {
        {"tables nested 3000 deep", deep, 60, 2048,
         QStringLiteral("The item's page could not be laid out: the engine crashed")},
        {"20 MB of HTML past the time limit", big, 4, 2048,
         QStringLiteral("The item's page was not laid out within 4 s.")},
        {"20 MB of HTML past the memory limit", big, 60, 200, QStringLiteral("The item's page needs more than 200 MB")},
        {"a layout that never ends in time", wide, 3, 2048,
         QStringLiteral("The item's page was not laid out within 3 s.")},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SetLimits(c.seconds, c.megabytes);
        QElapsedTimer took;
        took.start();
        const platform::mailapi::ItemPdf failed = platform::mailapi::RenderItemMemo(Mail(c.html), QPageSize::A4);
        EXPECT_TRUE(failed.pdf.isEmpty());
        EXPECT_TRUE(failed.failure.startsWith(c.reason)) << failed.failure.toStdString();
        // The reason above tells which bound ended the item; this only guards against a wait
        // far past it (a loaded machine makes the 20 MB page slowly before its limit starts).
        EXPECT_LT(took.elapsed(), qint64{c.seconds} * 1000 + kSlackMs);
        SetLimits(60, 2048);
        const platform::mailapi::ItemPdf next = platform::mailapi::RenderItemMemo(
            Mail(QStringLiteral("<p>Next item</p>")), QPageSize::A4);
        EXPECT_TRUE(next.failure.isEmpty()) << next.failure.toStdString();
        EXPECT_TRUE(next.pdf.startsWith("%PDF"));
    }
}

// A stopped run's Stop ends the item being laid out at once, and one whose page is still being
// made: the worker that prints it gets its answer, and the next item prints.
TEST_F(ItemLayoutLimits, CancelEndsTheItemBeingLaidOut)
{
    const QString big = TwentyMegabytesOfHtml();
    const QString wide = ALayoutThatTakesLong();
    const struct {
        const char* name;
        QString html;
        int stopAfterMs;
    } kCases[] = {{"while its page is made", big, 50}, {"while the engine lays it out", wide, 2000}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        platform::mailapi::ItemPdf stopped;
        QElapsedTimer took;
        took.start();
        QThread* worker = platform::MakeThread(
            [&] { stopped = platform::mailapi::RenderItemMemo(Mail(c.html), QPageSize::A4); });
        worker->start();
        QTimer::singleShot(c.stopAfterMs, [] { platform::mailapi::CancelItemPrints(); });
        platform::WaitForThread(worker);
        delete worker;
        EXPECT_TRUE(stopped.stopped);
        EXPECT_EQ(stopped.failure, QStringLiteral("Stopped."));
        // "Stopped." above says the Stop ended it (the limit would give another reason); this
        // only guards against a wait far past the Stop.
        EXPECT_LT(took.elapsed(), c.stopAfterMs + kSlackMs);
        const platform::mailapi::ItemPdf next = platform::mailapi::RenderItemMemo(
            Mail(QStringLiteral("<p>Next item</p>")), QPageSize::A4);
        EXPECT_TRUE(next.failure.isEmpty()) << next.failure.toStdString();
    }
}

// Several pages are laid out at once, each in a render process of its own: a page that takes
// long holds up none of the others, and one that crashes its engine fails alone.
TEST_F(ItemLayoutLimits, APageThatTakesLongOrCrashesHoldsUpNoOther)
{
    QString deep;
    for (int i = 0; i < 3000; ++i)
        deep += QStringLiteral("<table><tr><td>");
    const struct {
        const char* name;
        QString html;
        QString reason;   // the start of the heavy page's failure; empty: it may print
        bool otherFirst;  // the other pages end before it
        int timeLimitMs;  // of the heavy page: the long one ends long after the others
    } kCases[] = {
        {"a layout that takes long", ALayoutThatTakesLong(), QString(), true, 3 * 1000},
        {"tables nested 3000 deep", deep, QStringLiteral("The item's page could not be laid out: the engine crashed"),
         false, 60 * 1000},
    };
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    platform::webpage::MailPagePrinter printer(2);
    const auto print = [&printer, &layout](const QString& html, int timeLimitMs = 60 * 1000) {
        return printer.Print(platform::webpage::MailPageSource::FromContent(Mail(html)), layout,
                             {timeLimitMs, qint64{2048} * 1024 * 1024});
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> ended{0};
        platform::webpage::PrintedPage heavy;
        int heavyEnded = 0;
        std::vector<platform::webpage::PrintedPage> others(3);
        std::vector<int> othersEnded;
        QThread* heavyWorker = platform::MakeThread([&] {
            heavy = print(c.html, c.timeLimitMs);
            heavyEnded = ++ended;
        });
        QThread* otherWorker = platform::MakeThread([&] {
            for (platform::webpage::PrintedPage& other : others) {
                other = print(QStringLiteral("<p>Another item</p>"));
                othersEnded.push_back(++ended);
            }
        });
        heavyWorker->start();
        // The heavy page is asked for first: its request waits for this thread's event loop.
        QThread::msleep(200);
        otherWorker->start();
        platform::WaitForThread(heavyWorker);
        platform::WaitForThread(otherWorker);
        delete heavyWorker;
        delete otherWorker;
        for (const platform::webpage::PrintedPage& other : others) {
            EXPECT_TRUE(other.failure.isEmpty()) << other.failure.toStdString();
            EXPECT_TRUE(other.pdf.startsWith("%PDF"));
        }
        if (!c.reason.isEmpty()) {
            EXPECT_TRUE(heavy.failure.startsWith(c.reason)) << heavy.failure.toStdString();
        }
        if (c.otherFirst) {
            EXPECT_EQ(othersEnded, (std::vector<int>{1, 2, 3})) << "the heavy page ended " << heavyEnded;
        }
    }
}

// A page ended after a layout of several seconds, past its time limit (8 s here) or by Stop,
// leaves the engine sound: the items after it print, after a second such page too. Killing the
// render process from outside made the whole program crash at the next page or the one after.
TEST_F(ItemLayoutLimits, APageEndedAfterALongLayoutLeavesTheEngineSound)
{
    const QString wide = ALayoutThatTakesLong();
    const struct {
        const char* name;
        quint32 seconds;  // the time limit
        int stopAfterMs;  // 0: no Stop
        QString failure;
    } kCases[] = {
        {"past its time limit", 8, 0, QStringLiteral("The item's page was not laid out within 8 s.")},
        {"stopped", 60, 8000, QStringLiteral("Stopped.")},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SetLimits(c.seconds, 2048);
        platform::mailapi::ItemPdf failed;
        QThread* worker = platform::MakeThread(
            [&] { failed = platform::mailapi::RenderItemMemo(Mail(wide), QPageSize::A4); });
        worker->start();
        if (c.stopAfterMs > 0)
            QTimer::singleShot(c.stopAfterMs, [] { platform::mailapi::CancelItemPrints(); });
        platform::WaitForThread(worker);
        delete worker;
        EXPECT_EQ(failed.failure, c.failure);
        SetLimits(60, 2048);
        const platform::mailapi::ItemPdf next = platform::mailapi::RenderItemMemo(
            Mail(QStringLiteral("<p>Next item</p>")), QPageSize::A4);
        EXPECT_TRUE(next.failure.isEmpty()) << next.failure.toStdString();
        EXPECT_TRUE(next.pdf.startsWith("%PDF"));
    }
}
