// The Tahoma font helper and the controls without a background of their own.
#include "shell/CButtonCheckTransparent.h"
#include "shell/CStaticTransparent.h"
#include "shell/Cbuttontransparent.h"
#include "shell/TahomaFont.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QWidget>

namespace {

// A positive height is the character cell (the line the text takes), a negative one the
// character height without the internal leading (#17: 16 was taken as the em and cut labels).
struct FontCase {
    const char* name;
    int weight;
    int height;
    // Whether CreateTahomaFont is expected to return true; expectedWeight and the size checks
    // apply only when it is.
    bool made;
    int expectedWeight;
};

// Weight 0 is expected to come out as 400, and weight 1200 to be refused with the font left as it
// was; a height of -12 asks for a pixel size of exactly 12.
const FontCase kFontCases[] = {
    {.name = "page settings text", .weight = 400, .height = 16, .made = true, .expectedWeight = 400},
    {.name = "About title", .weight = 700, .height = 13, .made = true, .expectedWeight = 700},
    {.name = "negative height is the em", .weight = 400, .height = -12, .made = true, .expectedWeight = 400},
    {.name = "weight 0 means normal", .weight = 0, .height = 10, .made = true, .expectedWeight = 400},
    {.name = "weight beyond 1000", .weight = 1200, .height = 16, .made = false, .expectedWeight = 0},
};

}  // namespace

TEST(CreateTahomaFont, Cases)
{
    for (const FontCase& c : kFontCases) {
        SCOPED_TRACE(c.name);
        // The family "Untouched" marks the font as it was before the call, so a refused call can
        // be shown to have changed nothing.
        QFont font(QStringLiteral("Untouched"));
        EXPECT_EQ(CreateTahomaFont(font, c.weight, c.height), c.made);
        if (!c.made) {
            EXPECT_EQ(font.family(), QStringLiteral("Untouched"));
            continue;
        }
        EXPECT_EQ(font.family(), QStringLiteral("Tahoma"));
        EXPECT_EQ(font.weight(), c.expectedWeight);
        // A negative height is taken as a pixel size, so -12 must give 12. A positive height must
        // give the largest size whose line height still fits: at most 16 for 16, while one pixel
        // more must exceed it.
        if (c.height < 0) {
            EXPECT_EQ(font.pixelSize(), -c.height);
        } else {
            // The largest font whose cell fits the height.
            EXPECT_LE(QFontMetrics(font).height(), c.height);
            QFont larger = font;
            larger.setPixelSize(font.pixelSize() + 1);
            EXPECT_GT(QFontMetrics(larger).height(), c.height);
        }
        EXPECT_FALSE(font.italic());
        EXPECT_FALSE(font.underline());
        EXPECT_FALSE(font.strikeOut());
    }
}

TEST(CStaticTransparent, ParentBackgroundShowsThroughAndOldTextLeavesNoTrace)
{
    QWidget parent;
    parent.resize(200, 40);
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, QColor(10, 120, 200));
    parent.setPalette(pal);
    parent.setAutoFillBackground(true);
    // The parent owns the label and deletes it when the parent goes out of scope.
    auto* label = new CStaticTransparent(QStringLiteral("WWWWWWWWWWWW"), &parent);
    label->setGeometry(0, 0, 200, 40);
    EXPECT_FALSE(label->autoFillBackground());

    // The shorter text is set before the grab, so the area the twelve W's covered has to be
    // repainted from the parent's background.
    label->setText(QStringLiteral("i"));
    const QImage image = parent.grab().toImage();
    // Where the long old text stood, only the parent's colour remains.
    for (int x = 60; x < 190; x += 10)
        EXPECT_EQ(QColor(image.pixel(x, 20)), QColor(10, 120, 200)) << "x " << x;
}

TEST(TransparentButtons, PaintWhiteBackgrounds)
{
    // Each button starts without a parent and is given the local parent below, so it is deleted
    // when that parent goes out of scope at the end of the iteration.
    for (QWidget* button : {static_cast<QWidget*>(new CButtonCheckTransparent(QStringLiteral("Print"))),
                            static_cast<QWidget*>(new Cbuttontransparent(QStringLiteral("Yes")))}) {
        SCOPED_TRACE(button->metaObject()->className());
        QWidget parent;
        QPalette pal = parent.palette();
        // A dark parent background means a white pixel near the button's right edge can only come
        // from the button's own painting.
        pal.setColor(QPalette::Window, QColor(40, 40, 40));
        parent.setPalette(pal);
        parent.setAutoFillBackground(true);
        button->setParent(&parent);
        button->setGeometry(0, 0, 150, 30);
        parent.resize(150, 30);
        const QImage image = parent.grab().toImage();
        EXPECT_EQ(QColor(image.pixel(145, 15)), QColor(Qt::white));
    }
}
