// The About box: caption, title font, picture and links.
#include "shell/CAboutDlg.h"

#include "shell/FrameTexts.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

TEST(CAboutDlg, CaptionIsPagevane)
{
    CAboutDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Pagevane"));
    EXPECT_TRUE(dlg.isModal());
}

// The dialog under test is built after `messages`, so every message box it would show is recorded
// there. The last check expects none, and that stands for the picture having loaded.
TEST(CAboutDlg, TitleInBoldTahomaOtherTextsInTheDialogFont)
{
    testing_support::MessageScript messages;
    CAboutDlg dlg;
    const auto* title = dlg.findChild<QLabel*>(QStringLiteral("1040"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Pagevane "));
    EXPECT_EQ(title->font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(title->font().weight(), QFont::Bold);
    // The bound is an upper one. A smaller rendering still passes, but a font taller than the
    // 13-pixel cell fails.
    EXPECT_LE(title->fontMetrics().height(), 13);  // height 13 is the character cell
    // The two plain labels must inherit the dialog font unchanged and paint no background of their
    // own, or they would cover the picture behind them.
    for (const char* id : {"1042", "1046"}) {
        const auto* label = dlg.findChild<QLabel*>(QLatin1String(id));
        ASSERT_NE(label, nullptr) << id;
        EXPECT_EQ(label->font(), dlg.font()) << id;
        EXPECT_FALSE(label->text().isEmpty()) << id;
        EXPECT_FALSE(label->autoFillBackground()) << id;
    }
    EXPECT_TRUE(messages.Shown().empty());  // the picture loaded
}

TEST(CAboutDlg, PictureFillsTheBoxFromTheTopLeft)
{
    CAboutDlg dlg;
    // The test loads the picture from the same resource path the dialog uses, so pixels can be
    // compared one to one.
    const QImage picture(shell::kAboutBackgroundImage);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(377, 321));
    // `grab` renders the dialog without showing it. Equal colours at the top-left corner, the
    // right edge and near the bottom show that the picture is drawn unscaled from the origin.
    const QImage shown = dlg.grab().toImage();
    for (const QPoint& at :
         {QPoint(0, 0), QPoint(5, 5), QPoint(shown.width() - 1, 40), QPoint(200, shown.height() - 2)})
        EXPECT_EQ(QColor(shown.pixel(at)), QColor(picture.pixel(at))) << at.x() << "," << at.y();
    // Under the title's own rectangle, left of its text, the picture shows through.
    const auto* notice = dlg.findChild<QLabel*>(QStringLiteral("1042"));
    // This point is two pixels inside the label's top-right corner. The picture's pixel must show
    // there, so the label paints nothing over it.
    const QPoint past = notice->geometry().topRight() + QPoint(-2, 2);
    EXPECT_EQ(QColor(shown.pixel(past)), QColor(picture.pixel(past)));
}

TEST(CAboutDlg, LinksAndOk)
{
    CAboutDlg dlg;
    const struct {
        const char* id;
        QString target;
    } links[] = {{"1043", shell::kMakerWebPage},
                 {"1044", QStringLiteral("mailto:") + shell::kSupportMail},
                 {"1045", QStringLiteral("mailto:") + shell::kSalesMail}};
    // Each link label must let Qt open the link itself, and its `href` must be built from the
    // shared constants.
    for (const auto& link : links) {
        SCOPED_TRACE(link.id);
        const auto* label = dlg.findChild<QLabel*>(QLatin1String(link.id));
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->openExternalLinks());
        EXPECT_TRUE(label->text().contains(QStringLiteral("href=\"%1\"").arg(link.target)));
    }
    auto* ok = dlg.findChild<QPushButton*>(QStringLiteral("1041"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_TRUE(ok->isDefault());
    dlg.show();
    // Clicking OK on the shown dialog must accept and hide it. Being the default button, OK is
    // also what Enter picks.
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
}
