// The main window as the user first sees it. With PAGEVANE_SCREENSHOT set to a file name the
// picture is also saved there (the README's picture is made this way under Xvfb).
#include "shell/CMainFrame.h"
#include "app/ProgramViews.h"

#include "shell/CBCGPMSMToolBar.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>

TEST(MainWindowPicture, ShowsMenuToolbarSplittersAndStatusBar)
{
    testing_support::TempSystemRoot root;
    CMainFrame frame{std::make_unique<app::ProgramViews>()};
    frame.resize(1280, 800);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    frame.m_nStatusText = Done;
    frame.OnUpdateStatusPane();

    EXPECT_TRUE(frame.m_wndMenuBar->isVisible());
    EXPECT_TRUE(frame.m_wndToolBar->isVisible());
    EXPECT_TRUE(frame.m_wndStatusBar->isVisible());
    EXPECT_TRUE(frame.m_wndSplitter->isVisible());
    // The tree column starts 200 pixels wide, the item list 200 pixels high.
    EXPECT_EQ(frame.m_wndSplitter->sizes().value(0), 200);
    EXPECT_EQ(qobject_cast<QSplitter*>(frame.m_wndSplitter->widget(1))->sizes().value(0), 200);

    const QPixmap picture = frame.grab();
    ASSERT_EQ(picture.size(), frame.size());
    const QString target = qEnvironmentVariable("PAGEVANE_SCREENSHOT");
    if (!target.isEmpty()) {
        EXPECT_TRUE(picture.save(target, "PNG"));
    }
}
