#include "shell/BusyState.h"

#include <QCursor>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

using shell::BusyState;

namespace {

bool WaitCursorShown()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
}

}  // namespace

// Waits nest: a click's scope inside the conversion list's fill, and the fill ending inside a
// scope, leave the wait cursor until the last wait closes, and no cursor behind.
TEST(BusyState, WaitsNestAndLeaveNoCursorBehind)
{
    BusyState busy;
    ASSERT_FALSE(WaitCursorShown());
    busy.BeginWait();
    {
        BusyState::WaitCursor click(busy);
        EXPECT_TRUE(WaitCursorShown());
        busy.EndWait();
        EXPECT_TRUE(WaitCursorShown()) << "the click's scope is still open";
    }
    EXPECT_FALSE(WaitCursorShown());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "every override was taken back";
    busy.EndWait();  // one too many is ignored
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The idle flag may be written on any thread; the change is announced on the GUI thread, once.
TEST(BusyState, IdleChangesAreAnnouncedOnTheGuiThread)
{
    BusyState busy;
    EXPECT_TRUE(busy.IsIdle());
    QThread* announcedOn = nullptr;
    QObject::connect(&busy, &BusyState::IdleChanged, &busy, [&announcedOn] { announcedOn = QThread::currentThread(); });
    QSignalSpy changed(&busy, &BusyState::IdleChanged);
    busy.SetIdle(false);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_FALSE(changed.at(0).at(0).toBool());
    busy.SetIdle(false);
    EXPECT_EQ(changed.size(), 1) << "no change, no announcement";

    std::thread worker([&busy] { busy.SetIdle(true); });
    worker.join();
    EXPECT_TRUE(busy.IsIdle()) << "readable at once on any thread";
    EXPECT_TRUE(changed.wait(5000));
    ASSERT_EQ(changed.size(), 2);
    EXPECT_TRUE(changed.at(1).at(0).toBool());
    EXPECT_EQ(announcedOn, busy.thread());
}
