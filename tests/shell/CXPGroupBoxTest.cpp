// The painted group box: the geometry of both styles, the setters, and the pixels they give.
#include "shell/CXPGroupBox.h"
#include "shell/GroupBoxGeometry.h"

#include <gtest/gtest.h>

#include <QImage>

using shell::BoxEdges;

namespace {

// One row of the geometry table: the client size, the size of the caption text, the style and
// alignment values passed in, and the frame, body and caption rectangles expected back. For
// example, the left-aligned frame row expects caption {11, 1, 71, 15}: 71 - 11 is the caption
// width of 60 and 15 - 1 its height of 14. Its frame top of 8 is 1 + 14 / 2, and with an empty
// caption it becomes 1 + 0 / 2 = 1.
struct GeometryCase {
    const char* name;
    QSize client;
    QSize caption;
    int style;
    int alignment;
    BoxEdges frame;
    BoxEdges body;
    BoxEdges caption_rect;
};

// A client of 200 x 100 with a caption 60 pixels wide and 14 high unless a row says otherwise.
const GeometryCase kGeometryCases[] = {
    {.name = "frame, left",
     .client = {200, 100},
     .caption = {60, 14},
     .style = 0,
     .alignment = 0,
     .frame = {1, 8, 199, 99},
     .body = {},
     .caption_rect = {11, 1, 71, 15}},
    {.name = "frame, centred",
     .client = {200, 100},
     .caption = {60, 14},
     .style = 0,
     .alignment = 1,
     .frame = {1, 8, 199, 99},
     .body = {},
     .caption_rect = {70, 1, 130, 15}},
    {.name = "frame, right",
     .client = {200, 100},
     .caption = {60, 14},
     .style = 0,
     .alignment = 2,
     .frame = {1, 8, 199, 99},
     .body = {},
     .caption_rect = {129, 1, 189, 15}},
    {.name = "frame, alignment 5 counts as left",
     .client = {200, 100},
     .caption = {60, 14},
     .style = 0,
     .alignment = 5,
     .frame = {1, 8, 199, 99},
     .body = {},
     .caption_rect = {11, 1, 71, 15}},
    {.name = "frame, empty caption: top line on the top edge",
     .client = {200, 100},
     .caption = {0, 0},
     .style = 0,
     .alignment = 0,
     .frame = {1, 1, 199, 99},
     .body = {},
     .caption_rect = {11, 1, 11, 1}},
    {.name = "band, left",
     .client = {200, 100},
     .caption = {60, 14},
     .style = 1,
     .alignment = 0,
     .frame = {1, 1, 199, 99},
     .body = {1, 19, 199, 99},
     .caption_rect = {3, 3, 63, 17}},
    {.name = "band, right",
     .client = {200, 100},
     .caption = {60, 14},
     .style = 1,
     .alignment = 2,
     .frame = {1, 1, 199, 99},
     .body = {1, 19, 199, 99},
     .caption_rect = {137, 3, 197, 17}},
    {.name = "band, any other style value",
     .client = {200, 100},
     .caption = {60, 14},
     .style = 7,
     .alignment = 1,
     .frame = {1, 1, 199, 99},
     .body = {1, 19, 199, 99},
     .caption_rect = {70, 3, 130, 17}},
    // NOTE: (38 - 60) / 2 is -11, rounded toward zero, so the caption starts left of the box.
    {.name = "caption wider than the box, centred",
     .client = {40, 30},
     .caption = {60, 14},
     .style = 0,
     .alignment = 1,
     .frame = {1, 8, 39, 29},
     .body = {},
     .caption_rect = {-10, 1, 50, 15}},
};

}  // namespace

namespace shell {
// Google Test finds this printer through argument-dependent lookup in namespace shell. A failed
// comparison of BoxEdges then prints as "(left, top)-(right, bottom)" instead of as raw bytes.
void PrintTo(const BoxEdges& e, std::ostream* os)
{
    *os << "(" << e.left << ", " << e.top << ")-(" << e.right << ", " << e.bottom << ")";
}
}  // namespace shell

// Each table row goes through the pure geometry function, with no widget involved. The centred
// rows check the halving: the frame is 199 - 1 = 198 wide, (198 - 60) / 2 = 69, and 1 + 69 gives a
// caption left of 70.
TEST(GroupBoxGeometry, Cases)
{
    for (const GeometryCase& c : kGeometryCases) {
        // Names the failing row in the report, since every row runs inside the same test.
        SCOPED_TRACE(c.name);
        const shell::GroupBoxGeometry g = shell::ComputeGroupBoxGeometry(c.client, c.caption, c.style, c.alignment);
        EXPECT_EQ(g.frame, c.frame);
        EXPECT_EQ(g.caption, c.caption_rect);
        // The body rectangle is compared only for the band style. The frame rows leave body as {}
        // in the table, and it is never checked for them.
        if (c.style != 0) {
            EXPECT_EQ(g.body, c.body);
        }
    }
}

TEST(CXPGroupBox, StartsWithTheDocumentedValues)
{
    CXPGroupBox box;
    // The caption text starts blue, as the trailing remark stresses.
    EXPECT_EQ(box.CaptionTextColor(), QColor(0, 0, 255));  // blue, not red
    EXPECT_EQ(box.BoxStyle(), 0);
    EXPECT_EQ(box.CaptionAlignment(), 0);
    // The caption font starts equal to the widget's own font.
    EXPECT_EQ(box.CaptionFont(), box.font());
}

TEST(CXPGroupBox, SettersStoreAndChain)
{
    CXPGroupBox box;
    // Each setter returns the same box by reference, so calls can be chained on one line.
    CXPGroupBox& same = box.SetBorderColor(Qt::red).SetBoxStyle(3).SetCaptionAlignment(2);
    EXPECT_EQ(&same, &box);
    EXPECT_EQ(box.BorderColor(), QColor(Qt::red));
    EXPECT_EQ(box.BoxStyle(), 3);
    EXPECT_EQ(box.CaptionAlignment(), 2);

    // An alignment outside 0 to 2 is stored as 0. This matches the geometry table, where alignment
    // 5 lays the caption out as left.
    box.SetCaptionAlignment(5);
    EXPECT_EQ(box.CaptionAlignment(), 0);
    box.SetCaptionAlignment(1);
    EXPECT_EQ(box.CaptionAlignment(), 1);

    box.SetBackgroundColors(Qt::yellow, Qt::green);
    EXPECT_EQ(box.CaptionBackColor(), QColor(Qt::yellow));
    EXPECT_EQ(box.BodyBackColor(), QColor(Qt::green));
    // The single-colour setter sets both the caption and body back colours.
    box.SetBackgroundColor(Qt::cyan);
    EXPECT_EQ(box.CaptionBackColor(), QColor(Qt::cyan));
    EXPECT_EQ(box.BodyBackColor(), QColor(Qt::cyan));
}

TEST(CXPGroupBox, FontSettersRebuildTheCaptionFont)
{
    CXPGroupBox box;
    // The bold flag is an int: any nonzero value such as 7 gives weight 700, and 0 gives the
    // normal weight of 400.
    box.SetCaptionBold(7);
    EXPECT_EQ(box.CaptionFont().weight(), 700);
    box.SetCaptionBold(0);
    EXPECT_EQ(box.CaptionFont().weight(), 400);
    box.SetCaptionItalic(1).SetCaptionUnderline(1).SetCaptionPointSize(14);
    EXPECT_TRUE(box.CaptionFont().italic());
    EXPECT_TRUE(box.CaptionFont().underline());
    EXPECT_EQ(box.CaptionFont().pointSize(), 14);

    const QString longName(40, QLatin1Char('x'));
    // A 40-character face name comes back cut to its first 31 characters.
    box.SetCaptionFaceName(longName, 0);
    EXPECT_EQ(box.CaptionFont().family(), QString(31, QLatin1Char('x')));

    QFont replacement(QStringLiteral("DejaVu Serif"));
    replacement.setPixelSize(11);
    // Setting a whole font replaces the caption font outright. The italic flag set earlier does
    // not carry over, and the pixel size comes from the new font.
    box.SetCaptionFont(replacement);
    EXPECT_EQ(box.CaptionFont().pixelSize(), 11);
    EXPECT_FALSE(box.CaptionFont().italic());
}

TEST(CXPGroupBox, PaintedCaptionIsTheTitle)
{
    CXPGroupBox box(QStringLiteral(" Page settings "));
    box.resize(200, 100);
    // The stored caption text gains a blank on each side. After a paint (grab), the caption reads
    // the widget's title again, so setting the text alone does not last past painting.
    box.SetCaptionText(QStringLiteral("Other"));
    EXPECT_EQ(box.CaptionText(), QStringLiteral(" Other "));
    (void)box.grab();
    EXPECT_EQ(box.CaptionText(), QStringLiteral(" Page settings "));
}

TEST(CXPGroupBox, FramePaintsBorderAndBlanksItBehindTheCaption)
{
    CXPGroupBox box(QStringLiteral(" Page settings "));
    box.resize(200, 100);
    box.SetBorderColor(QColor(255, 0, 0)).SetBackgroundColor(QColor(255, 255, 0));
    const shell::GroupBoxGeometry g = box.CurrentGeometry();
    // The caption must be wider than 4 pixels so that caption.left + 1 falls inside the blanked
    // patch and the samples below mean something.
    ASSERT_GT(g.caption.right - g.caption.left, 4);
    const QImage image = box.grab().toImage();
    // In frame style the top line runs at frame.top, which is also the row the caption patch
    // covers.
    const int lineY = g.frame.top;
    // The leading blank of the caption lies over the frame line: the patch colour shows.
    EXPECT_EQ(QColor(image.pixel(g.caption.left + 1, lineY)), QColor(255, 255, 0));
    // Right of the caption the frame line is drawn in the border colour.
    EXPECT_EQ(QColor(image.pixel(g.caption.right + 10, lineY)), QColor(255, 0, 0));
    // The left edge of the frame, halfway down.
    EXPECT_EQ(QColor(image.pixel(g.frame.left, 50)), QColor(255, 0, 0));
}

TEST(CXPGroupBox, BandStyleFillsBandAndBody)
{
    CXPGroupBox box(QStringLiteral(" Security "));
    box.resize(200, 100);
    // Style 1 is the band style: a caption band filled with the caption colour above a body filled
    // with the body colour.
    box.SetBoxStyle(1).SetBorderColor(QColor(255, 0, 0));
    box.SetBackgroundColors(QColor(0, 128, 0), QColor(200, 200, 255));
    const shell::GroupBoxGeometry g = box.CurrentGeometry();
    const QImage image = box.grab().toImage();
    // A point right of the caption text but inside the band shows the caption back colour.
    EXPECT_EQ(QColor(image.pixel(g.caption.right + 10, g.caption.top + 2)), QColor(0, 128, 0));
    EXPECT_EQ(QColor(image.pixel(100, g.body.top + 10)), QColor(200, 200, 255));
    // The row at body.top is the line between band and body, drawn in the border colour.
    EXPECT_EQ(QColor(image.pixel(100, g.body.top)), QColor(255, 0, 0));  // the line closing the band
}
