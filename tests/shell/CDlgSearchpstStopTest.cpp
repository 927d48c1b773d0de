// Stopping a PST search while the search thread may end at any moment (#17): whatever the order of
// the thread's end, the Stop question, the answer and a second Stop, the dialog ends idle with no
// wait left open that nothing would close; the dialog's end waits for a thread held in a folder
// that is slow to open. The thread is held in that folder through the listing seam, and the
// question is answered by a script that can end the search while it is open.
#include "shell/CDlgSearchpst.h"

#include "shell/CdlgProgressCtrl.h"
#include "shell/RunState.h"

#include "platform/system/MessageBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>

namespace {

// A folder that is slow to open: the search thread stays in its listing until Open().
class SlowFolder {
public:
    // Search thread.
    void Hold()
    {
        std::unique_lock lock(m_lock);
        m_entered = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    void Open()
    {
        {
            std::lock_guard lock(m_lock);
            m_open = true;
        }
        m_changed.notify_all();
    }
    // Until the search thread is inside the folder. The thread only posts to the GUI thread, so
    // the GUI thread may block here.
    void WaitUntilEntered()
    {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [this] { return m_entered; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_entered = false;
    bool m_open = false;
};

// Lists `folder` with `list`, sorted by name: "a.pst" is found first and the slow folder "zslow"
// comes last, so once it opens the thread has no entry left to pause at and ends.
QFileInfoList SortedListing(const std::function<QFileInfoList(const QString&)>& list, const QString& folder)
{
    QFileInfoList entries = list(folder);
    std::sort(entries.begin(), entries.end(),
              [](const QFileInfo& a, const QFileInfo& b) { return a.fileName() < b.fileName(); });
    return entries;
}

// When the thread ends, relative to Stop.
enum class End { BeforeStop, DuringQuestion, AfterAnswer };

struct Case {
    const char* name;
    End end;
    int answer;
    // Stop pressed once more: while the question is open (DuringQuestion) or while the wait is
    // shown (AfterAnswer).
    bool pressAgain;
    int questions;
    bool waitShown;
};

// One search of a tree {a.pst, zslow/}, held in zslow, stopped in the order `c` gives.
class StopRun {
public:
    explicit StopRun(const Case& c) : m_case(c)
    {
        EXPECT_TRUE(QDir(m_root.path()).mkdir(QStringLiteral("zslow")));
        QFile pst(m_root.filePath(QStringLiteral("a.pst")));
        EXPECT_TRUE(pst.open(QIODevice::WriteOnly));
        m_dialog.m_listFolder = [this, list = m_dialog.m_listFolder,
                                 slowPath = m_root.filePath(QStringLiteral("zslow"))](const QString& folder) {
            if (folder == slowPath)
                m_slow.Hold();
            return SortedListing(list, folder);
        };
        QObject::connect(&m_dialog, &CDlgSearchpst::SearchEnded, &m_dialog, [this] { ArmStuckCheck(); });
    }

    void Run()
    {
        QSignalSpy ended(&m_dialog, &CDlgSearchpst::SearchEnded);
        m_dialog.m_editFolder->setText(m_root.path());
        QTest::mouseClick(m_dialog.m_btnSearch, Qt::LeftButton);
        m_slow.WaitUntilEntered();
        ASSERT_TRUE(m_dialog.IsSearching());
        if (m_case.end == End::BeforeStop) {
            ASSERT_TRUE(EndSearch());
        }
        m_dialog.OnStop();
        if (m_dialog.IsSearching()) {
            ASSERT_TRUE(ended.wait(30000));
        }
        QCoreApplication::processEvents();  // the checks still posted
    }

    void Check()
    {
        EXPECT_FALSE(m_stuck) << "a wait was left open after the search had ended";
        EXPECT_EQ(m_questions.size(), m_case.questions) << m_questions.join(QLatin1Char('|')).toStdString();
        for (const QString& question : m_questions)
            EXPECT_EQ(question, QStringLiteral("Are you sure you want to stop searching?"));
        EXPECT_EQ(m_waitSeen, m_case.waitShown);
        EXPECT_FALSE(m_dialog.IsSearching());
        EXPECT_EQ(m_dialog.m_pSearchThread, nullptr);
        EXPECT_FALSE(m_dialog.m_dlgProgress->isVisible());
        EXPECT_EQ(m_dialog.m_bStop.load(), 0);
        EXPECT_TRUE(m_dialog.m_btnSearch->isEnabled());
        EXPECT_FALSE(m_dialog.m_btnSearch->isHidden());
        EXPECT_TRUE(m_dialog.m_btnStop->isHidden());
        EXPECT_TRUE(m_dialog.m_btnCancel->isEnabled()) << "the dialog can be left";
        ASSERT_EQ(m_dialog.m_listFiles->topLevelItemCount(), 1);
        EXPECT_EQ(m_dialog.m_listFiles->topLevelItem(0)->text(0), m_root.filePath(QStringLiteral("a.pst")));
    }

private:
    int Answer(const platform::MessageRequest& request)
    {
        m_questions << request.text;
        if (m_questions.size() > 1)
            return platform::IDNO;  // a second question is a fault already; let the search go on
        if (m_case.pressAgain && m_case.end == End::DuringQuestion)
            m_dialog.OnStop();
        if (m_case.end == End::DuringQuestion) {
            EXPECT_TRUE(EndSearch()) << "the thread ends while the question is open";
        }
        if (m_case.end == End::AfterAnswer) {
            // Runs in the first event loop after the answer: the wait's, when it is shown.
            QTimer::singleShot(0, &m_dialog, [this] {
                m_waitSeen = m_dialog.m_dlgProgress->IsWaiting();
                if (m_case.pressAgain)
                    m_dialog.OnStop();
                m_slow.Open();
            });
        }
        ArmStuckCheck();
        return m_case.answer;
    }

    // Opens the slow folder and runs the event loop until the search has ended.
    bool EndSearch()
    {
        QSignalSpy ended(&m_dialog, &CDlgSearchpst::SearchEnded);
        m_slow.Open();
        return ended.wait(30000);
    }

    // In the next event loop: a wait still open once the search is over would never close.
    // Closes it then, so that the test fails instead of hanging.
    void ArmStuckCheck()
    {
        QTimer::singleShot(0, &m_dialog, [this] {
            if (m_dialog.m_dlgProgress->IsWaiting() && !m_dialog.IsSearching()) {
                m_stuck = true;
                m_dialog.m_dlgProgress->OnWorkerDone();
            }
        });
    }

    const Case m_case;
    RunState m_state;
    QTemporaryDir m_root;
    SlowFolder m_slow;
    // Its questions are answered by Answer().
    CDlgSearchpst m_dialog{nullptr, [this](const platform::MessageRequest& request) { return Answer(request); }};
    QStringList m_questions;
    bool m_waitSeen = false;
    bool m_stuck = false;
};

TEST(CDlgSearchpstStop, EveryOrderOfTheEndLeavesTheDialogIdle)
{
    const Case cases[] = {
        {.name = "ends before Stop",
         .end = End::BeforeStop,
         .answer = platform::IDYES,
         .pressAgain = false,
         .questions = 0,
         .waitShown = false},
        {.name = "ends during the question, Yes",
         .end = End::DuringQuestion,
         .answer = platform::IDYES,
         .pressAgain = false,
         .questions = 1,
         .waitShown = false},
        {.name = "ends during the question, No",
         .end = End::DuringQuestion,
         .answer = platform::IDNO,
         .pressAgain = false,
         .questions = 1,
         .waitShown = false},
        {.name = "ends after Yes",
         .end = End::AfterAnswer,
         .answer = platform::IDYES,
         .pressAgain = false,
         .questions = 1,
         .waitShown = true},
        {.name = "ends after No",
         .end = End::AfterAnswer,
         .answer = platform::IDNO,
         .pressAgain = false,
         .questions = 1,
         .waitShown = false},
        {.name = "Stop twice, the second during the question",
         .end = End::DuringQuestion,
         .answer = platform::IDYES,
         .pressAgain = true,
         .questions = 1,
         .waitShown = false},
        {.name = "Stop twice, the second during the wait",
         .end = End::AfterAnswer,
         .answer = platform::IDYES,
         .pressAgain = true,
         .questions = 1,
         .waitShown = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StopRun run(c);
        run.Run();
        run.Check();
    }
}

TEST(CDlgSearchpstStop, DialogEndWaitsForAThreadInASlowFolder)
{
    RunState state;
    QTemporaryDir root;
    const QString slowPath = root.filePath(QStringLiteral("zslow"));
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("zslow")));
    std::promise<void> entered;
    std::atomic<bool> destroyed{false};
    std::atomic<bool> destroyedWhileListing{false};
    std::atomic<bool> listed{false};

    auto* dialog = new CDlgSearchpst;
    QObject::connect(dialog, &QObject::destroyed, [&] { destroyed = true; });
    // The folder opens only once the dialog asks the search to stop.
    dialog->m_listFolder = [&, dialog, list = dialog->m_listFolder](const QString& folder) {
        if (folder == slowPath) {
            entered.set_value();
            dialog->m_bStop.wait(0);
            destroyedWhileListing = destroyed.load();
        }
        QFileInfoList entries = SortedListing(list, folder);
        if (folder == slowPath)
            listed = true;
        return entries;
    };
    dialog->m_editFolder->setText(root.path());
    QTest::mouseClick(dialog->m_btnSearch, Qt::LeftButton);
    entered.get_future().wait();
    ASSERT_TRUE(dialog->IsSearching());

    delete dialog;  // the way the dialog goes when the program quits during a search
    EXPECT_TRUE(listed) << "the thread ended before the dialog died";
    EXPECT_FALSE(destroyedWhileListing);
    EXPECT_TRUE(destroyed);
    QCoreApplication::processEvents();  // what the thread posted finds the dialog gone
}

}  // namespace
