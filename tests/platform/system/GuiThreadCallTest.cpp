#include "platform/system/GuiThreadCall.h"

#include <QEventLoop>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

// Hand-overs from one thread keep their order across context objects: the wait dialog's close,
// posted after the last rows, never overtakes them; blocking calls fall in line as well.
TEST(GuiThreadCall, HandOversFromOneThreadKeepTheirOrderAcrossContexts)
{
    QObject rows;
    QObject dialog;
    std::vector<int> seen;
    int rowsWhenClosed = -1;
    QEventLoop closed;
    std::unique_ptr<QThread> loader(platform::MakeThread([&] {
        for (int batch = 0; batch < 200; ++batch) {
            platform::PostToThreadOf(&rows, [&seen, batch] { seen.push_back(batch); });
            if (batch % 50 == 49) {
                const int count = platform::CallOnThreadOf(&rows, [&seen] { return static_cast<int>(seen.size()); });
                EXPECT_EQ(count, batch + 1);
            }
        }
        platform::PostToThreadOf(&dialog, [&] {
            rowsWhenClosed = static_cast<int>(seen.size());
            closed.quit();
        });
    }));
    loader->start();
    closed.exec();
    platform::WaitForThread(loader.get());
    EXPECT_EQ(rowsWhenClosed, 200);
    ASSERT_EQ(seen.size(), 200u);
    for (int batch = 0; batch < 200; ++batch)
        EXPECT_EQ(seen[static_cast<std::size_t>(batch)], batch);
}

// Waiting for a worker's end in a local loop serves the calls it makes meanwhile (a join here
// would hang), and a thread never started counts as finished.
TEST(GuiThreadCall, WaitForThreadServesTheWorkersCalls)
{
    QObject gui;
    std::atomic<int> answered{0};
    std::unique_ptr<QThread> worker(platform::MakeThread([&] {
        for (int i = 0; i < 20; ++i)
            answered += platform::CallOnThreadOf(&gui, [] { return 1; });
    }));
    worker->start();
    platform::WaitForThread(worker.get());
    EXPECT_TRUE(worker->isFinished());
    EXPECT_EQ(answered.load(), 20);

    std::unique_ptr<QThread> idle(platform::MakeThread([] {}));
    platform::WaitForThread(idle.get());
    EXPECT_FALSE(idle->isRunning());
}

// A caller on another thread gets an empty answer at once once the context is detached: it
// never waits for the GUI thread, which serves no event here.
TEST(GuiThreadCall, DetachedCallsAnswerEmptyAtOnce)
{
    QObject gui;
    std::atomic<bool> detached{true};
    int answer = -1;
    std::unique_ptr<QThread> reader(
        platform::MakeThread([&] { answer = platform::CallOnThreadOf(&gui, detached, [] { return 5; }); }));
    reader->start();
    platform::JoinThread(reader.get());
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(platform::CallOnThreadOf(&gui, detached, [] { return 5; }), 5) << "the GUI thread itself";
}
