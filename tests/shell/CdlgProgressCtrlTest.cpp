// The "Please Wait ..." dialog: it closes only when its worker reports the end (also when the
// end came before the dialog was shown), offers Stop once per reset, and ignores Esc.
#include "shell/CdlgProgressCtrl.h"

#include "shell/RunState.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The worker's end can arrive before the dialog is shown. DoModal then still returns Accepted, and
// the dialog is not left visible.
TEST(CdlgProgressCtrl, EndReportedBeforeShowingClosesAtOnce)
{
    RunState state;
    CdlgProgressCtrl dialog(&state);
    dialog.OnWorkerDone();
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(CdlgProgressCtrl, OffersStopOnlyOncePerReset)
{
    RunState state;
    CdlgProgressCtrl dialog(&state);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Pagevane"));

    // m_bStopShown lives in the shared RunState, not in the dialog: 0 means reset. The first wait
    // after a reset shows Stop and sets the flag to 1, which hides Stop on later waits.
    state.m_bStopShown = 0;
    dialog.OnWorkerDone();
    dialog.DoModal();
    EXPECT_FALSE(dialog.m_btnStop->isHidden()) << "first wait after a reset offers Stop";
    EXPECT_EQ(state.m_bStopShown.load(), 1);

    dialog.OnWorkerDone();
    dialog.DoModal();
    EXPECT_TRUE(dialog.m_btnStop->isHidden()) << "later waits hide it";

    state.m_bStopShown = 0;
    // With Stop not offered, the button stays hidden and the shared flag is left at 0 for a later
    // dialog.
    dialog.SetStopOffered(false);
    dialog.OnWorkerDone();
    dialog.DoModal();
    EXPECT_TRUE(dialog.m_btnStop->isHidden()) << "a dialog that never offers Stop";
    EXPECT_EQ(state.m_bStopShown.load(), 0);
}

TEST(CdlgProgressCtrl, StopAsksTheLoaderAndWaitsForItsEnd)
{
    RunState state;
    state.m_bStopShown = 0;
    CdlgProgressCtrl dialog(&state);
    EXPECT_EQ(dialog.m_progress->minimum(), 0);
    // A range of 0 to 0 makes the bar a busy indicator with no percentage.
    EXPECT_EQ(dialog.m_progress->maximum(), 0) << "a marquee bar";
    bool stillOpenAfterStop = false;
    bool stillOpenAfterEsc = false;
    // A zero-delay timer fires only once DoModal's event loop runs, so the clicks below reach a
    // visible modal dialog.
    QTimer::singleShot(0, &dialog, [&] {
        QTest::keyClick(&dialog, Qt::Key_Escape);
        stillOpenAfterEsc = dialog.isVisible();
        // Stop disables its button and sets m_bStopLoad in the shared state, but the dialog closes
        // only on OnWorkerDone.
        QTest::mouseClick(dialog.m_btnStop, Qt::LeftButton);
        stillOpenAfterStop = dialog.isVisible();
        EXPECT_FALSE(dialog.m_btnStop->isEnabled());
        EXPECT_EQ(state.m_bStopLoad.load(), 1);
        dialog.OnWorkerDone();
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    EXPECT_TRUE(stillOpenAfterEsc);
    EXPECT_TRUE(stillOpenAfterStop);
    EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
