// A damaged document reported from a worker thread (a loader reading the registry or a store
// file): the box is shown on the GUI thread, once for each damaged version, after everything the
// worker handed over before it.
#include "platform/system/StoreFile.h"

#include "common/TestSupport.h"
#include "platform/system/GuiThreadCall.h"
#include "platform/system/MessageBox.h"

#include <QDir>
#include <QObject>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

// Reports `content`'s damage from a worker thread between two hand-overs of its own, and waits
// (serving the hand-overs) until the worker has ended. Gives the number of boxes shown when each
// of the two hand-overs ran.
std::pair<int, int> ReportFromWorker(const QString& path, const platform::StoreFile::Content& content,
                                     const testing_support::MessageScript& messages)
{
    QObject context;
    std::pair<int, int> shown{-1, -1};
    std::unique_ptr<QThread> worker(platform::MakeThread([&] {
        platform::PostToThreadOf(&context, [&] { shown.first = static_cast<int>(messages.Texts().size()); });
        platform::StoreFile::ReportDamage(path, content.version, QStringLiteral("damaged"));
        platform::PostToThreadOf(&context, [&] { shown.second = static_cast<int>(messages.Texts().size()); });
    }));
    worker->start();
    platform::WaitForThread(worker.get());
    return shown;
}

}  // namespace

TEST(StoreFileDamage, ReportedFromAWorkerIsShownOnTheGuiThreadOncePerVersion)
{
    testing_support::MessageScript messages;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("registry.json"));
    ASSERT_TRUE(QDir().mkdir(path));  // a folder where the document should be
    const platform::StoreFile::Content damaged = platform::StoreFile::Read(path);
    ASSERT_EQ(damaged.state, platform::StoreFile::State::Unreadable);

    EXPECT_EQ(ReportFromWorker(path, damaged, messages), std::make_pair(0, 1))
        << "shown from the GUI thread's loop, between the worker's hand-overs";
    ASSERT_EQ(messages.Texts(), QStringList{QStringLiteral("damaged")});
    EXPECT_EQ(messages.Shown().front().flags, platform::MB_OK | platform::MB_ICONEXCLAMATION);

    ReportFromWorker(path, damaged, messages);
    EXPECT_EQ(messages.Texts().size(), 1) << "the same damaged version is reported once";
    platform::StoreFile::ForgetDamage(path);
}
