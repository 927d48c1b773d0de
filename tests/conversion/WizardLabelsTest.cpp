// Every label of the two wizard pages and of the About box shows whole, in every look: its text,
// measured in the control's own font, fits the room the control gives it (#17: "Select
// destination path by click brows", "Open passw", "Modi" and "Annotat" were cut).
#include "conversion/Cviewpagesettings.h"
#include "conversion/Cviewsecuritysettings.h"
#include "shell/CAboutDlg.h"
#include "shell/CButtonCheckTransparent.h"
#include "shell/CXPGroupBox.h"
#include "shell/FrameTexts.h"
#include "shell/Cbuttontransparent.h"
#include "shell/RunState.h"

#include "common/LookSupport.h"
#include "common/PixelContrast.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <QTextDocument>

#include <algorithm>
#include <string>

namespace {

using testing_support::StartWithLook;

// Where a control draws its text, and the text.
struct TextRoom {
    QString text;
    QRect room;
};

// The room of a check box or radio: what the style leaves beside the indicator.
QRect IndicatorButtonRoom(const QAbstractButton& button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    const bool radio = qobject_cast<const QRadioButton*>(&button) != nullptr;
    return button.style()->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option,
                                          &button);
}

// The text a control shows and its room; an empty text for controls without a label.
TextRoom RoomOf(const QWidget& control)
{
    if (const auto* label = qobject_cast<const QLabel*>(&control)) {
        QString text = label->text();
        if (label->textFormat() == Qt::RichText || Qt::mightBeRichText(text)) {
            QTextDocument document;
            document.setHtml(text);
            text = document.toPlainText();
        }
        const int margin = label->margin();
        return {text, label->contentsRect().adjusted(margin, margin, -margin, -margin)};
    }
    if (const auto* push = qobject_cast<const QPushButton*>(&control)) {
        // Text and icon side by side inside the style's margins.
        const int margin = push->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, push);
        const int icon = push->icon().isNull() ? 0 : push->iconSize().width() + 4;
        return {push->text(), push->rect().adjusted(margin + icon, 0, -margin, 0)};
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control))
        return {button->text(), IndicatorButtonRoom(*button)};
    if (const auto* group = qobject_cast<const CXPGroupBox*>(&control)) {
        // The caption starts 10 pixels into the frame, which is 1 pixel inside the box.
        return {group->title(), group->rect().adjusted(11, 0, -11, 0)};
    }
    return {};
}

// "name: text (needs w x h, has w x h)" for every label of `parent` that does not fit.
std::vector<std::string> CutLabels(const QWidget& parent)
{
    std::vector<std::string> cut;
    for (const QWidget* control : parent.findChildren<QWidget*>()) {
        if (!control->isVisibleTo(&parent))
            continue;
        const TextRoom shown = RoomOf(*control);
        if (shown.text.isEmpty())
            continue;
        const auto* group = qobject_cast<const CXPGroupBox*>(control);
        const QFontMetrics used(group != nullptr ? group->CaptionFont() : control->font());
        const int width = used.horizontalAdvance(shown.text);
        const int height = used.height();
        if (width > shown.room.width() || height > shown.room.height())
            cut.push_back(control->objectName().toStdString() + ": \"" + shown.text.toStdString() + "\" needs "
                          + std::to_string(width) + " x " + std::to_string(height) + ", has "
                          + std::to_string(shown.room.width()) + " x " + std::to_string(shown.room.height()));
    }
    return cut;
}

class LabelsInEveryLook : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { StartWithLook(GetParam()); }
    void TearDown() override { StartWithLook(214); }

    // Shows `page` at a size where the wizard's layout applies.
    static void ShowLaidOut(QWidget& page)
    {
        page.resize(800, 560);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    }

    RunState state;
};

TEST_P(LabelsInEveryLook, PageSettings)
{
    Cviewpagesettings page(state);
    ShowLaidOut(page);
    const std::vector<std::string> cut = CutLabels(page);
    EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
}

TEST_P(LabelsInEveryLook, SecuritySettings)
{
    Cviewsecuritysettings page;
    ShowLaidOut(page);
    const std::vector<std::string> cut = CutLabels(page);
    EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
}

// The radios and check boxes paint a white background of their own: their text must stand
// out on it also in the dark look, whose text colour is light (#17: "Yes" and "No" were white
// on white).
TEST_P(LabelsInEveryLook, TextsOnWhiteButtonsStandOut)
{
    Cviewsecuritysettings page;
    ShowLaidOut(page);
    page.m_radYes->click();  // enables the four boxes
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
             page.m_radYes, page.m_radNo, page.m_chkPrint, page.m_chkCopy, page.m_chkModify, page.m_chkAnnotate}) {
        ASSERT_TRUE(button->isEnabled());
        const QImage text = button->grab().toImage().copy(IndicatorButtonRoom(*button));
        EXPECT_GE(testing_support::StrongestContrast(text, Qt::white), 4.5) << button->text().toStdString();
    }
}

TEST_P(LabelsInEveryLook, AboutBox)
{
    CAboutDlg about;
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    const std::vector<std::string> cut = CutLabels(about);
    EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
    // The texts stand out on the picture behind them (in the dark look they were light on
    // light).
    const QImage shown = about.grab().toImage();
    const QImage picture(shell::kAboutBackgroundImage);
    for (const char* id : {"1040", "1046", "1042"}) {
        const auto* label = about.findChild<QLabel*>(QLatin1String(id));
        ASSERT_NE(label, nullptr) << id;
        const QRect area = label->geometry();
        double best = 1.0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                best = std::max(best,
                                testing_support::Contrast(QColor(shown.pixel(x, y)), QColor(picture.pixel(x, y))));
        EXPECT_GE(best, 4.5) << id;
    }
}

INSTANTIATE_TEST_SUITE_P(Looks, LabelsInEveryLook, ::testing::Range(210, 219),
                         [](const ::testing::TestParamInfo<int>& look) { return "Look" + std::to_string(look.param); });

}  // namespace
