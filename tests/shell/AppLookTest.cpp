// "ApplicationLook" to looks: the table, the registry value, and what the main window and its
// toolbar show.
#include "platform/registry/Registry.h"
#include "app/ProgramViews.h"
#include "shell/AppLook.h"
#include "shell/CBCGPMSMToolBar.h"
#include "shell/CMainFrame.h"
#include "shell/CMyVisualManager.h"
#include "shell/FrameTexts.h"
#include "shell/Office2007Style.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QProxyStyle>
#include <QStyle>

using shell::LookManager;

namespace {

// Expected LookFor result for one id. colourStyle is -1 for the managers that carry no colour
// style.
struct LookCase {
    const char* name;
    int id;
    LookManager manager;
    int colourStyle;
};

// Ids 209 and 219, just outside 210..218, both give Unchanged with -1, so an out-of-range id
// leaves the look as it is. 210 and 217 give the same look.
const LookCase kLookCases[] = {
    {.name = "210 silver 2007", .id = 210, .manager = LookManager::Office2007, .colourStyle = 3},
    {.name = "211 Office XP", .id = 211, .manager = LookManager::OfficeXP, .colourStyle = -1},
    {.name = "212 Windows XP", .id = 212, .manager = LookManager::WinXP, .colourStyle = -1},
    {.name = "213 Office 2003", .id = 213, .manager = LookManager::Office2003, .colourStyle = -1},
    {.name = "214 leaves the look", .id = 214, .manager = LookManager::Unchanged, .colourStyle = -1},
    {.name = "215 our own, blue", .id = 215, .manager = LookManager::Own, .colourStyle = 0},
    {.name = "216 black", .id = 216, .manager = LookManager::Office2007, .colourStyle = 1},
    {.name = "217 silver", .id = 217, .manager = LookManager::Office2007, .colourStyle = 3},
    {.name = "218 aqua", .id = 218, .manager = LookManager::Office2007, .colourStyle = 2},
    {.name = "209 out of range", .id = 209, .manager = LookManager::Unchanged, .colourStyle = -1},
    {.name = "219 out of range", .id = 219, .manager = LookManager::Unchanged, .colourStyle = -1},
};

// Creates the key before writing, so the value can be set in a freshly made root.
void SetLook(quint32 id)
{
    platform::Registry::CreateKey(platform::RegHive::CurrentUser, QStringLiteral("Software\\Pagevane"));
    ASSERT_EQ(platform::Registry::SetDword(platform::RegHive::CurrentUser, QStringLiteral("Software\\Pagevane"),
                                           QStringLiteral("ApplicationLook"), id),
              platform::ERROR_SUCCESS);
}

// Whether the toolbar shows the logo's red flag where the logo goes.
bool ShowsLogo(CBCGPMSMToolBar& toolbar)
{
    const QImage logo(shell::kToolbarLogoImage);
    const QImage image = toolbar.grab().toImage();
    // Samples the rendered toolbar at the point LogoPosition gives plus the sample offset. It
    // compares that pixel with the same pixel of the logo image.
    const QPoint at = CMyVisualManager::LogoPosition(toolbar.rect(), logo.size());
    const QPoint flag(61, 18);  // inside the red pennant of our logo
    const QColor expected(logo.pixel(flag));
    const QColor shown(image.pixel(at + flag));
    // Each channel must lie within 7 of the logo's, which allows small blending changes while a
    // plain background fails.
    return std::abs(shown.red() - expected.red()) < 8 && std::abs(shown.green() - expected.green()) < 8
           && std::abs(shown.blue() - expected.blue()) < 8;
}

}  // namespace

TEST(AppLook, IdsToLooks)
{
    for (const LookCase& c : kLookCases) {
        SCOPED_TRACE(c.name);
        const shell::LookSpec look = shell::LookFor(c.id);
        EXPECT_EQ(look.manager, c.manager);
        EXPECT_EQ(look.colourStyle, c.colourStyle);
    }
}

TEST(AppLook, MissingValueMeans215)
{
    testing_support::TempSystemRoot root;
    // A fresh root holds no value, so 215 is read. Once a value is written, the stored id wins.
    EXPECT_EQ(shell::ReadApplicationLook(), 215);
    SetLook(217);
    EXPECT_EQ(shell::ReadApplicationLook(), 217);
}

TEST(AppLook, MainWindowAppliesTheLookOfTheRegistry)
{
    testing_support::TempSystemRoot root;
    {
        // Each frame lives in its own block, so it is destroyed before the registry changes and
        // the next frame applies the new look on construction.
        CMainFrame frame{std::make_unique<app::ProgramViews>()};
        EXPECT_EQ(frame.m_nAppLook, 215);
        const auto* own = qobject_cast<CMyVisualManager*>(QApplication::style());
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->ColourStyle(), 0);
    }
    SetLook(216);
    {
        CMainFrame frame{std::make_unique<app::ProgramViews>()};
        EXPECT_EQ(frame.m_nAppLook, 216);
        // Look 216 replaces our own style outright instead of layering on top of it.
        EXPECT_EQ(qobject_cast<CMyVisualManager*>(QApplication::style()), nullptr);
        const auto* office = qobject_cast<shell::Office2007Style*>(QApplication::style());
        ASSERT_NE(office, nullptr);
        EXPECT_EQ(office->ColourStyle(), 1);
    }
    SetLook(211);
    {
        CMainFrame frame{std::make_unique<app::ProgramViews>()};
        // Look 211 gives a proxy style whose base is the "windows" style.
        const auto* look = qobject_cast<QProxyStyle*>(QApplication::style());
        ASSERT_NE(look, nullptr);
        EXPECT_EQ(look->baseStyle()->name(), QStringLiteral("windows"));
    }
    SetLook(214);
    {
        // Look 214 must keep the very same application style object, compared by pointer.
        const QStyle* before = QApplication::style();
        CMainFrame frame{std::make_unique<app::ProgramViews>()};
        EXPECT_EQ(frame.m_nAppLook, 214);
        EXPECT_EQ(QApplication::style(), before);
    }
    // The look is read, never written back.
    quint32 stored = 0;
    platform::Registry::QueryDword(platform::RegHive::CurrentUser, QStringLiteral("Software\\Pagevane"),
                                   QStringLiteral("ApplicationLook"), &stored);
    EXPECT_EQ(stored, 214u);
}

TEST(AppLook, LogoOnlyOnTheDockedToolbarOfLook215)
{
    testing_support::TempSystemRoot root;
    CMainFrame frame{std::make_unique<app::ProgramViews>()};
    // The frame is shown at 1100x700, so the toolbar is docked and laid out before it is grabbed.
    frame.resize(1100, 700);
    frame.show();
    ASSERT_NE(frame.m_wndToolBar, nullptr);
    EXPECT_TRUE(ShowsLogo(*frame.m_wndToolBar));

    // OnAppLook switches the look at run time. 216 drops the logo, and 215 brings it back on the
    // same toolbar.
    frame.OnAppLook(216);
    EXPECT_FALSE(ShowsLogo(*frame.m_wndToolBar));

    frame.OnAppLook(215);
    EXPECT_TRUE(ShowsLogo(*frame.m_wndToolBar));

    // A toolbar that is a window of its own is floating: plain background.
    CBCGPMSMToolBar floating(QStringLiteral("floating"));
    // This toolbar has no frame to dock in, so it counts as floating and must show the plain
    // background.
    floating.resize(1100, 60);
    ASSERT_TRUE(floating.isFloating());
    EXPECT_FALSE(ShowsLogo(floating));
}

TEST(AppLook, LogoPositionFollowsTheRightEdge)
{
    // In the first rect x = 1000 - 95 - 30 = 875. For y, these numbers fit the bar's bottom minus
    // the logo's height: 0 + 56 - 59 = -3, and 4 + 56 - 59 = 1.
    EXPECT_EQ(CMyVisualManager::LogoPosition(QRect(0, 0, 1000, 56), QSize(95, 59)), QPoint(875, -3));
    // NOTE: the left edge is subtracted once more, so a bar starting at 10 moves the logo left.
    EXPECT_EQ(CMyVisualManager::LogoPosition(QRect(10, 4, 990, 56), QSize(95, 59)), QPoint(865, 1));
}
