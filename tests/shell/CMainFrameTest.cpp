// The main window: commands and their enabled rule per phase, the status pane, closing, the
// convert commands' checks, the lower pane's views, help and the logo area.
#include "shell/CMainFrame.h"
#include "app/ProgramViews.h"

#include "mailstore/TreeControl.h"
#include "platform/registry/Registry.h"
#include "platform/system/MessageBox.h"
#include "platform/system/PrivateTempFolder.h"
#include "platform/system/SystemPaths.h"
#include "conversion/Cviewpagesettings.h"
#include "conversion/Cviewpdfconversion.h"
#include "conversion/Cviewsecuritysettings.h"
#include "shell/CBCGPMSMToolBar.h"
#include "shell/CListviewmails.h"
#include "shell/CSplitterwndmails.h"
#include "shell/CTreeviewfolders.h"
#include "shell/Chtmlpreview.h"
#include "shell/FrameTexts.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QSplitterHandle>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QUrl>

#include <atomic>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <thread>
#include <vector>

using testing_support::MessageScript;
using testing_support::ScopedEnvironmentVariable;
using testing_support::TempSystemRoot;

namespace {

namespace cmd = shell::cmd;

// A folder tree in memory: items by handle, each with a parent, children in order and a
// check state.
class SmallTree : public TreeControl {
public:
    // Handles are one-based: the first item gets 1 and is stored at m_items[0], which is why every
    // accessor below indexes with item - 1. A new item starts with check state 1 and an empty key,
    // and is appended to its parent's child list, so children keep insertion order. Top-level
    // items are listed under the TVI_NONE parent, which is where GetRootItem looks.
    HTREEITEM InsertItem(const QString& text, int, int, HTREEITEM parent) override
    {
        const HTREEITEM item = m_items.size() + 1;
        m_items.push_back({text, parent, 1, {}});
        m_children[parent].push_back(item);
        return item;
    }
    // Clearing both containers restarts handle numbering at 1 on the next insert, so handles given
    // out earlier must not be used after this call.
    bool DeleteAllItems() override
    {
        m_items.clear();
        m_children.clear();
        return true;
    }
    // Each accessor turns the handle into a vector index without a range check, so it must be a
    // handle InsertItem returned since the last DeleteAllItems.
    void SetCheckState(HTREEITEM item, int state) override { m_items[item - 1].state = state; }
    int GetCheckState(HTREEITEM item) const override { return m_items[item - 1].state; }
    // The root is the first child recorded under TVI_NONE. On an empty tree ChildAt finds no list
    // and returns TVI_NONE.
    HTREEITEM GetRootItem() const override { return ChildAt(TVI_NONE, 0); }
    HTREEITEM GetChildItem(HTREEITEM item) const override { return ChildAt(item, 0); }
    // Looks the item up in its parent's child list and returns the entry after it. For the tree
    // FillTree builds, Inbox gives Sent Items, Sent Items gives Deleted Items, and Deleted Items,
    // the last child, gives TVI_NONE. at() cannot miss here, because InsertItem always creates the
    // parent's list.
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const override
    {
        const auto& siblings = m_children.at(m_items[item - 1].parent);
        // Stopping one short of the end keeps siblings[i + 1] in range, so the last child falls
        // through to TVI_NONE.
        for (size_t i = 0; i + 1 < siblings.size(); ++i)
            if (siblings[i] == item)
                return siblings[i + 1];
        return TVI_NONE;
    }
    // Top-level items report TVI_NONE as their parent, since that is the parent they were inserted
    // under.
    HTREEITEM GetParentItem(HTREEITEM item) const override { return m_items[item - 1].parent; }
    QString GetItemText(HTREEITEM item) const override { return m_items[item - 1].text; }
    // The key is kept in its own field, apart from the display text, so setting a key never
    // changes what GetItemText returns.
    void SetItemKey(HTREEITEM item, const QString& key) override { m_items[item - 1].data = key; }
    QString GetItemKey(HTREEITEM item) const override { return m_items[item - 1].data; }

private:
    // Returns the index-th child, or TVI_NONE when the parent has no list or the index is past its
    // end. find is used rather than operator[] so a const lookup never inserts an empty list.
    HTREEITEM ChildAt(HTREEITEM parent, size_t index) const
    {
        const auto it = m_children.find(parent);
        return (it == m_children.end() || index >= it->second.size()) ? TVI_NONE : it->second[index];
    }
    // One entry per handle; parent links upward, while m_children holds the downward order.
    struct Item {
        QString text;
        HTREEITEM parent;
        int state;
        QString data;
    };
    std::vector<Item> m_items;
    // Keyed by parent handle; the TVI_NONE key holds the top-level items.
    std::map<HTREEITEM, std::vector<HTREEITEM>> m_children;
};

// root: Inbox (Work, Private), Sent Items, Deleted Items (Old)
struct TreeHandles {
    // Filled by FillTree in this order, so on a fresh SmallTree the handles are 1 through 7.
    HTREEITEM root, inbox, work, privat, sent, deleted, old;
};

// Inserts in a fixed order, giving on a fresh tree root 1, inbox 2, work 3, privat 4, sent 5,
// deleted 6 and old 7. Each child is inserted after its parent, so its parent handle already
// exists.
TreeHandles FillTree(SmallTree& tree)
{
    // Value-initialised so all seven handles are defined before any of them is assigned.
    TreeHandles h{};
    h.root = tree.InsertItem(QStringLiteral("Personal Folders"), 0, 0, TVI_NONE);
    h.inbox = tree.InsertItem(QStringLiteral("Inbox"), 0, 0, h.root);
    h.work = tree.InsertItem(QStringLiteral("Work"), 0, 0, h.inbox);
    h.privat = tree.InsertItem(QStringLiteral("Private"), 0, 0, h.inbox);
    h.sent = tree.InsertItem(QStringLiteral("Sent Items"), 0, 0, h.root);
    h.deleted = tree.InsertItem(QStringLiteral("Deleted Items"), 0, 0, h.root);
    h.old = tree.InsertItem(QStringLiteral("Old"), 0, 0, h.deleted);
    return h;
}

// Records the addresses the program asks the desktop to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // setUrlHandler sends every QDesktopServices::openUrl call for this scheme to the Open slot,
    // looked up by name, so no browser starts and each address is kept in urls.
    explicit UrlRecorder(const QString& scheme) : m_scheme(scheme)
    {
        QDesktopServices::setUrlHandler(scheme, this, "Open");
    }
    // Removing the handler on destruction keeps later tests from routing this scheme to a deleted
    // object.
    ~UrlRecorder() override { QDesktopServices::unsetUrlHandler(m_scheme); }
    // Addresses in the order the program asked for them.
    QList<QUrl> urls;

public slots:
    void Open(const QUrl& url) { urls << url; }

private:
    QString m_scheme;
};

// A frame whose confirmed close records the exit code instead of ending the test program.
struct FrameFixture {
    // Declared before frame, so the temporary root is constructed before the frame and, since
    // members are destroyed in reverse order, destroyed after it.
    TempSystemRoot root;
    CMainFrame frame{std::make_unique<app::ProgramViews>()};
    // Empty until the frame asks the process to end.
    std::optional<int> exitCode;
    // Counts calls to the convert checks, one per convert command that reaches them.
    int checks = 0;
    // What the checks answer; a test sets false to stop both convert commands at that point.
    bool checksPass = true;
    FrameFixture()
    {
        // The frame calls this instead of ending the process, so a confirmed close can be asserted
        // and the test program keeps running.
        frame.SetProcessEnd([this](int code) { exitCode = code; });
        // The mail-client and Ghostscript checks of the convert commands (the Ghostscript
        // prompt is modal), counted and answered here.
        frame.SetConversionChecks([this] {
            ++checks;
            return checksPass;
        });
    }
};

// The frame with a store opened whose folder tree has `checked` ticked.
void OpenWithChecked(FrameFixture& f, SmallTree& tree, HTREEITEM checked)
{
    // 3 is the ticked state, as the HasCheckedFolder test below uses it, where 2 is only partly
    // checked. The tree is handed over by pointer, so it must outlive the frame's use of it.
    tree.SetCheckState(checked, 3);
    f.frame.SetFolderTreeControl(&tree);
    // Marks a store as opened without loading one; without it the folders command returns at once,
    // as ConvertFoldersBeforeAnyOpeningDoesNothing shows.
    f.frame.m_bStoreLoaded = 1;
}

// Reads one menu by its position in the menu bar, with separators as "-", so a whole menu compares
// as one list. menuIndex must name an existing menu.
QStringList MenuTexts(CMainFrame& frame, int menuIndex)
{
    QStringList texts;
    const QMenu* menu = frame.m_wndMenuBar->actions().at(menuIndex)->menu();
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

}  // namespace

// Menu texts are compared exactly, including the spaces that line up the shortcuts and the
// ampersands of accelerator keys.
TEST(CMainFrame, MenusToolbarAndPrompts)
{
    FrameFixture f;
    EXPECT_EQ(f.frame.windowTitle(), QStringLiteral("Pagevane"));
    EXPECT_EQ(MenuTexts(f.frame, 0),
              (QStringList{QStringLiteral("Open               (Ctrl+O) "), QStringLiteral("My Mailbox     (Ctrl+M)"),
                           QStringLiteral("-"), QStringLiteral("E&xit")}));
    EXPECT_EQ(MenuTexts(f.frame, 1), (QStringList{QStringLiteral("Toolbar"), QStringLiteral("&Status Bar")}));
    EXPECT_EQ(MenuTexts(f.frame, 2), (QStringList{QStringLiteral("Refresh                                  (Ctrl+R)"),
                                                  QStringLiteral("Convert Selected Folders     (Ctrl+F)"),
                                                  QStringLiteral("Convert Selected Items         (Ctrl+I)")}));
    EXPECT_EQ(MenuTexts(f.frame, 3),
              (QStringList{QStringLiteral("Help     (Ctrl+H)"), QStringLiteral("&About Mailfolio...")}));

    QStringList buttons;
    for (const QAction* action : f.frame.m_wndToolBar->actions())
        buttons << action->objectName();
    // Toolbar actions are identified by object name, so this list fixes both which commands have
    // buttons and their order.
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("32771"), QStringLiteral("32772"), QStringLiteral("32773"),
                                    QStringLiteral("32810"), QStringLiteral("32774"), QStringLiteral("32775")}));
    // Each button must have an icon; the object name in the failure message tells which one lacks
    // it.
    for (const QAction* action : f.frame.m_wndToolBar->actions())
        EXPECT_FALSE(action->icon().isNull()) << action->objectName().toStdString();

    EXPECT_EQ(f.frame.CommandAction(cmd::ConvertItems)->statusTip(), QStringLiteral("It Converts mails  to PDF"));
    EXPECT_EQ(f.frame.CommandAction(cmd::ConvertItems)->toolTip(), QStringLiteral("Convert selected items"));
    EXPECT_EQ(f.frame.CommandAction(cmd::ConvertFolders)->statusTip(),
              QStringLiteral("It Converts Folder Mails  to pdf"));
    EXPECT_EQ(f.frame.CommandAction(cmd::Open)->toolTip(), QStringLiteral("Open"));
    EXPECT_EQ(f.frame.CommandAction(cmd::MyMailbox)->statusTip(), QStringLiteral("Open user Mailbox"));

    // Status bar: the text pane, then CAP, NUM, SCRL.
    EXPECT_NE(f.frame.m_wndStatusBar->findChild<QWidget*>(QStringLiteral("statusPane0")), nullptr);
    // The key-state panes are found by object name, after the text pane statusPane0.
    for (const char* id : {"59137", "59138", "59139"})
        EXPECT_NE(f.frame.m_wndStatusBar->findChild<QWidget*>(QLatin1String(id)), nullptr) << id;
}

namespace {

// One phase to set and whether the store commands should be enabled in it.
struct PhaseCase {
    const char* name;
    int phase;
    // Commands in alwaysIds are enabled in every phase, so only this set depends on the phase.
    bool storeCommands;  // Open, My Mailbox, Refresh and both convert commands
};

// Browsing is listed twice, so the last case shows that going back to phase 0 enables again what
// phases 1 and 2 disabled, not just the state at start.
const PhaseCase kPhaseCases[] = {
    {.name = "browsing", .phase = 0, .storeCommands = true},
    {.name = "wizard pages", .phase = 1, .storeCommands = false},
    {.name = "converting", .phase = 2, .storeCommands = false},
    {.name = "back to browsing", .phase = 0, .storeCommands = true},
};

}  // namespace

TEST(CMainFrame, CommandsEnabledPerPhase)
{
    FrameFixture f;
    // The store commands, whose enabled state follows PhaseCase::storeCommands.
    const int storeIds[] = {cmd::Open, cmd::MyMailbox, cmd::Refresh, cmd::ConvertFolders, cmd::ConvertItems};
    // Commands that must stay enabled in every phase, including while converting, so the window
    // can still be closed or helped.
    const int alwaysIds[] = {cmd::OpenPstFile, cmd::HelpFile,    cmd::About,
                             cmd::Exit,        cmd::ViewToolbar, cmd::ViewStatusBar};
    for (const PhaseCase& c : kPhaseCases) {
        SCOPED_TRACE(c.name);
        // One frame is used for all cases, so each phase change starts from the phase the case
        // before it left.
        f.frame.SetPhase(c.phase);
        for (int id : storeIds)
            EXPECT_EQ(f.frame.CommandAction(id)->isEnabled(), c.storeCommands) << id;
        for (int id : alwaysIds)
            EXPECT_TRUE(f.frame.CommandAction(id)->isEnabled()) << id;
    }
}

namespace {

// One change of the state the window shows, made as the program makes it: on the GUI thread (the
// views) or on another thread (the conversion worker's end of run).
struct ShownChange {
    // A step in a run, applied in table order to one frame.
    const char* name;
    bool fromWorker;
    // Called with the frame itself as the RunState, so the change writes the same fields the views
    // and the worker write.
    std::function<void(RunState&)> change;
    // Expected enabled state of the five store commands after the step.
    bool commandsEnabled;
    // Expected status pane text after the step; empty means the pane still shows its starting
    // text.
    const char* status;
};

// The steps build on each other: the worker's Done leaves the commands disabled because the phase
// is still Converting, and only Back enables them. The last step changes the phase alone from
// another thread, so the commands come back while the failure text stays.
const ShownChange kRunSteps[] = {
    {"convert command: the wizard", false, [](RunState& s) { s.m_nPhase = Wizard; }, false, ""},
    {"the run starts", false,
     [](RunState& s) {
         s.m_nPhase = Converting;
         s.m_nStatusText = Wait;
     },
     false, "Please Wait ..."},
    {"the worker ends the run", true, [](RunState& s) { s.m_nStatusText = Done; }, false, "Done."},
    {"Back", false,
     [](RunState& s) {
         s.m_nPhase = Browsing;
         s.m_nStatusText = Done;
     },
     true, "Done."},
    {"a second run, stopped", false,
     [](RunState& s) {
         s.m_nPhase = Converting;
         s.m_nStatusText = Wait;
     },
     false, "Please Wait ..."},
    {"the worker ends it stopped", true,
     [](RunState& s) {
         // The reason is set before the status value, so the pane's Failed text can end with it.
         s.m_strFirstFailure.Set(QStringLiteral("No space left on device"));
         s.m_nStatusText = Failed;
     },
     false, "Failed: No space left on device"},
    {"phase written from another thread", true, [](RunState& s) { s.m_nPhase = Browsing; }, true,
     "Failed: No space left on device"},
};

}  // namespace

// Nothing polls: the commands and the status pane follow each change of the state they show, at
// once when it is made on the GUI thread, with the next events when made on another thread.
TEST(CMainFrame, ShownStateFollowsEveryChangeWithoutPolling)
{
    FrameFixture f;
    for (const ShownChange& step : kRunSteps) {
        SCOPED_TRACE(step.name);
        // A worker step runs on its own thread and is joined first, so the change is complete
        // before events are processed.
        if (step.fromWorker) {
            std::thread worker([&] { step.change(f.frame); });
            worker.join();
            // Delivers only what the worker's change posted; the expectations hold only if that
            // hand-over is queued as an event, since no timer is waited for.
            QCoreApplication::processEvents();  // what the worker handed over; no timer is due
        } else {
            // A change on the GUI thread must show at once, with no event processing in between.
            step.change(f.frame);
        }
        // The same five store commands as storeIds above, checked after every step.
        for (int id : {cmd::Open, cmd::MyMailbox, cmd::Refresh, cmd::ConvertItems, cmd::ConvertFolders})
            EXPECT_EQ(f.frame.CommandAction(id)->isEnabled(), step.commandsEnabled) << id;
        EXPECT_EQ(f.frame.StatusText(), QString::fromUtf8(step.status));
    }
}

TEST(CMainFrame, KeysTriggerTheirCommandsUnlessDisabled)
{
    FrameFixture f;
    // Shortcuts reach the window only when it is active, hence the show, activate and wait.
    f.frame.show();
    f.frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.frame));
    // Counts triggers of the items command, so a disabled shortcut shows as no new count.
    QSignalSpy items(f.frame.CommandAction(cmd::ConvertItems), &QAction::triggered);

    f.frame.SetPhase(Wizard);
    QTest::keyClick(&f.frame, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(items.count(), 0);

    f.frame.SetPhase(Browsing);
    QTest::keyClick(&f.frame, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(items.count(), 1);

    // Help has two keys, and stays enabled in every phase. (Nothing can open the page here: each
    // press says so.)
    QTemporaryDir noOpener;
    // PATH points at an empty folder, so no opener can be found and each Help press ends in a
    // message.
    const ScopedEnvironmentVariable path("PATH", noOpener.path());
    MessageScript messages;
    QSignalSpy help(f.frame.CommandAction(cmd::HelpFile), &QAction::triggered);
    // Converting disables the store commands, but Help is in alwaysIds, so both keys still trigger
    // it.
    f.frame.SetPhase(Converting);
    QTest::keyClick(&f.frame, Qt::Key_H, Qt::ControlModifier);
    QTest::keyClick(&f.frame, Qt::Key_F1);
    EXPECT_EQ(help.count(), 2);
    // The messages come only after the opener fails, so they are waited for instead of being read
    // at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return messages.Texts().size() == 2; }, 30000));
}

namespace {

// One status value written before an update of the pane.
struct StatusCase {
    const char* name;
    // The value written to m_nStatusText.
    int value;
    const char* shown;  // null: the pane keeps its text
    // What m_nStatusText holds after the update; 3 is the "unchanged" value of the table, so
    // one-shot texts are shown once and then left alone.
    int after;
};

// Wait keeps its value 0, so each update writes it again; every other shown text resets the value
// to 3, and 3 itself changes nothing.
const StatusCase kStatusCases[] = {
    {.name = "wait, written again and again", .value = 0, .shown = "Please Wait ...", .after = 0},
    {.name = "stopped, once", .value = 1, .shown = "Stopped!", .after = 3},
    {.name = "done, once", .value = 2, .shown = "Done.", .after = 3},
    {.name = "unchanged", .value = 3, .shown = nullptr, .after = 3},
    {.name = "nothing converted, once", .value = 4, .shown = "Failed: Read-only file system", .after = 3},
    {.name = "some items failed, once",
     .value = 5,
     .shown = "Done. Some items failed: Read-only file system",
     .after = 3},
};

}  // namespace

TEST(CMainFrame, StatusPaneTexts)
{
    for (const StatusCase& c : kStatusCases) {
        SCOPED_TRACE(c.name);
        // A fresh frame per case, so before is the pane's starting text.
        FrameFixture f;
        const QString before = f.frame.StatusText();
        // The reason is set in every case, but only the nothing-converted and some-failed texts
        // include it.
        f.frame.m_strFirstFailure.Set(QStringLiteral("Read-only file system"));
        f.frame.m_nStatusText = c.value;
        // Called directly, so the update happens without an event loop.
        f.frame.OnUpdateStatusPane();
        EXPECT_EQ(f.frame.StatusText(), c.shown ? QString::fromUtf8(c.shown) : before);
        EXPECT_EQ(f.frame.m_nStatusText.load(), c.after);
    }
    // Without a known reason the failed run's texts end with a full stop.
    FrameFixture f;
    f.frame.m_nStatusText = Failed;
    f.frame.OnUpdateStatusPane();
    EXPECT_EQ(f.frame.StatusText(), QStringLiteral("Failed."));
    f.frame.m_nStatusText = DoneWithFailures;
    f.frame.OnUpdateStatusPane();
    EXPECT_EQ(f.frame.StatusText(), QStringLiteral("Done. Some items failed."));
}

TEST(CMainFrame, CloseRefusedWhileBusy)
{
    FrameFixture f;
    MessageScript messages;
    f.frame.show();
    // Marks the application busy; closing must then only warn.
    f.frame.m_busy.SetIdle(false);
    // The close goes through the window's own close handling, which is where the busy check takes
    // place.
    f.frame.close();
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].text, QStringLiteral("Please wait Application is busy!"));
    EXPECT_EQ(messages.Shown()[0].flags, platform::MB_OK | platform::MB_ICONEXCLAMATION);
    // A refused close never reaches the process-end callback and leaves the window shown.
    EXPECT_FALSE(f.exitCode.has_value());
    EXPECT_TRUE(f.frame.isVisible());
}

namespace {

// One answer to the confirm box and what must follow from it.
struct CloseCase {
    const char* name;
    int answer;
    bool filesGone;
    // Empty when the program must keep running; 1 when the close goes ahead.
    std::optional<int> exitCode;
};

// No keeps everything and the process running; Yes deletes the job files, the preview and the
// private temp folder, and ends with code 1.
const CloseCase kCloseCases[] = {
    {.name = "No keeps everything", .answer = platform::IDNO, .filesGone = false, .exitCode = std::nullopt},
    {.name = "Yes deletes the work files and ends with 1", .answer = platform::IDYES, .filesGone = true, .exitCode = 1},
};

// ASSERT_TRUE in a void helper ends only this helper on failure; the failure is still recorded
// against the test.
void Touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

}  // namespace

TEST(CMainFrame, CloseAsksThenDeletesTheWorkFiles)
{
    for (const CloseCase& c : kCloseCases) {
        SCOPED_TRACE(c.name);
        FrameFixture f;
        // Made under the fixture's temporary root, so the files touched below lie in a throwaway
        // folder.
        ASSERT_TRUE(platform::CreateWorkingFolder());
        const QDir work(platform::WorkingFolder());
        Touch(work.filePath(QStringLiteral("temp")));
        Touch(work.filePath(QStringLiteral("pdfwrite.txt")));
        Touch(work.filePath(QStringLiteral("cfg")));
        // The last preview stays until the program ends (#14).
        const QString preview = platform::PrivateTempFolder() + QStringLiteral("/NEW1A2B.tmp.mht");
        Touch(preview);
        MessageScript messages;
        // Answers the Yes/No box that Exit brings up.
        messages.QueueAnswer(c.answer);

        // Exit goes through the same confirm as closing the window.
        f.frame.CommandAction(cmd::Exit)->trigger();

        ASSERT_EQ(messages.Shown().size(), 1u);
        EXPECT_EQ(messages.Shown()[0].text, QStringLiteral("Are you sure you want to close the application?"));
        EXPECT_EQ(messages.Shown()[0].flags, platform::MB_YESNO | platform::MB_ICONQUESTION);
        EXPECT_EQ(f.exitCode, c.exitCode);
        EXPECT_EQ(QFile::exists(work.filePath(QStringLiteral("temp"))), !c.filesGone);
        EXPECT_EQ(QFile::exists(work.filePath(QStringLiteral("pdfwrite.txt"))), !c.filesGone);
        // The settings file is kept whatever the answer.
        EXPECT_TRUE(QFile::exists(work.filePath(QStringLiteral("cfg"))));  // settings stay
        EXPECT_EQ(QFile::exists(preview), !c.filesGone);
        // On Yes the whole private temp folder under the root goes as well, not only the preview.
        EXPECT_EQ(QFileInfo::exists(f.root.Path() + QStringLiteral("/tmp")), !c.filesGone);
    }
}

// The window hands the prompts it is given to what it builds: its own boxes, its folder tree's
// and its wizard pages' reach the handler handed in, the store's password prompt the prompt
// handed in; none of them goes the process-wide way.
TEST(CMainFrame, HandsItsPromptsToTheViewsItBuilds)
{
    TempSystemRoot root;
    // This script collects only messages given to its handler, so it can tell the frame's own
    // prompts apart from process-wide ones.
    MessageScript handed(MessageScript::Reach::HandedOnly);
    std::atomic<int> asked{0};
    // The prompts are handed in through MainFrameOptions: the password prompt counts requests and
    // answers with no password.
    CMainFrame frame(std::make_unique<app::ProgramViews>(), nullptr,
                     shell::MainFrameOptions{.askPassword =
                                                 [&asked](const platform::mailapi::PasswordRequest&) {
                                                     ++asked;
                                                     return std::optional<QString>();
                                                 },
                                             .showMessage = handed.Handler()});
    std::optional<int> exitCode;
    frame.SetProcessEnd([&exitCode](int code) { exitCode = code; });
    // Made after the frame, so anything shown the process-wide way from here on lands here instead
    // of in handed.
    MessageScript processWide;  // what goes the process-wide way lands here

    // The store is protected by a password, so loading it asks once; answering with no password
    // leads to the first expected message.
    frame.m_pFolderTree->LoadStore(testing_support::TestDataPath(QStringLiteral("pst/passworded.pst")), false);
    auto* page = frame.findChild<Cviewpagesettings*>();
    ASSERT_NE(page, nullptr);
    // A path made only of spaces, so the page's button leads to the invalid-path message.
    page->findChild<QLineEdit*>(QStringLiteral("m_editPath"))->setText(QStringLiteral("   "));
    page->findChild<QPushButton*>(QStringLiteral("202"))->click();
    // No refuses the close, so exitCode must stay empty.
    handed.QueueAnswer(platform::IDNO);
    frame.OnClose();

    EXPECT_EQ(asked, 1);
    // All three messages, from the tree, the page and the frame, arrive through the handed-in
    // handler, in this order.
    EXPECT_EQ(handed.Texts(), (QStringList{QStringLiteral("File Canceled by user"),
                                           QStringLiteral("Please provide a valid path to save the converted PDF.."),
                                           shell::kMsgConfirmClose}));
    EXPECT_TRUE(processWide.Texts().isEmpty()) << processWide.Texts().join(u'|').toStdString();
    EXPECT_FALSE(exitCode.has_value());
}

TEST(CMainFrame, CloseWithoutWorkFilesStillEnds)
{
    FrameFixture f;
    MessageScript messages;
    // No job files exist here; the close still ends with code 1.
    f.frame.OnClose();
    EXPECT_EQ(f.exitCode, std::optional<int>(1));
}

namespace {

// Which folders to tick, and whether a search from the root should find one.
struct CheckedCase {
    const char* name;
    // Pointers to TreeHandles members, so a case can name folders before FillTree gives their
    // handles.
    std::vector<HTREEITEM TreeHandles::*> checked;
    bool found;
};

// The search looks only below the item it starts from, so a ticked root alone does not count.
const CheckedCase kCheckedCases[] = {
    {.name = "nothing checked", .checked = {}, .found = false},
    {.name = "only the root checked", .checked = {&TreeHandles::root}, .found = false},
    {.name = "a top folder", .checked = {&TreeHandles::sent}, .found = true},
    {.name = "a folder two levels down", .checked = {&TreeHandles::old}, .found = true},
    {.name = "a child of the first folder", .checked = {&TreeHandles::privat}, .found = true},
};

}  // namespace

TEST(CMainFrame, HasCheckedFolderSearchesBelowTheItem)
{
    for (const CheckedCase& c : kCheckedCases) {
        SCOPED_TRACE(c.name);
        SmallTree tree;
        const TreeHandles h = FillTree(tree);
        // Each member pointer is applied to this tree's handles.
        for (auto member : c.checked)
            tree.SetCheckState(h.*member, 3);
        EXPECT_EQ(CMainFrame::HasCheckedFolder(tree, h.root), c.found);
    }
    SmallTree tree;
    const TreeHandles h = FillTree(tree);
    // State 2 is partly checked and does not count as checked.
    tree.SetCheckState(h.inbox, 2);  // partly checked is not checked
    EXPECT_FALSE(CMainFrame::HasCheckedFolder(tree, h.root));
    tree.SetCheckState(h.work, 3);
    // Work lies under Inbox, not under Sent Items, so a search starting at Sent Items does not
    // find it.
    EXPECT_FALSE(CMainFrame::HasCheckedFolder(tree, h.sent));  // not below Sent Items
    // No start item gives false.
    EXPECT_FALSE(CMainFrame::HasCheckedFolder(tree, TVI_NONE));
}

TEST(CMainFrame, ConvertFoldersBeforeAnyOpeningDoesNothing)
{
    FrameFixture f;
    MessageScript messages;
    // No tree control is set and no store is marked loaded, so the command ends quietly.
    f.frame.OnConvertSelectedFolders();
    EXPECT_TRUE(messages.Shown().empty());
    EXPECT_EQ(f.frame.m_nPhase.load(), Browsing);
}

TEST(CMainFrame, ConvertFoldersWithNothingCheckedRefuses)
{
    FrameFixture f;
    SmallTree tree;
    const TreeHandles h = FillTree(tree);
    // The helper ticks the root and marks the store loaded; the next line unticks it, leaving
    // nothing ticked.
    OpenWithChecked(f, tree, h.root);
    tree.SetCheckState(h.root, 1);
    MessageScript messages;
    f.frame.OnConvertSelectedFolders();
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].text, QStringLiteral("Please select atleast one Folder to convert."));
    EXPECT_EQ(messages.Shown()[0].flags, platform::MB_OK | platform::MB_ICONEXCLAMATION);
    // The scope is set to Folders even though the command is then refused.
    EXPECT_EQ(f.frame.m_nScope.load(), Folders);
    EXPECT_EQ(f.frame.m_nPhase.load(), Browsing);
    // The lower pane stays on view 0, the browsing view.
    EXPECT_EQ(f.frame.m_wndRightSplitter->m_nCurrent, 0);
}

TEST(CMainFrame, ConvertFoldersWithOnlyTheRootCheckedConvertsTheTopFolder)
{
    // #15: the root stands for the store's top folder, whose items are a row of their own.
    FrameFixture f;
    SmallTree tree;
    const TreeHandles h = FillTree(tree);
    // The command accepts a ticked root even though HasCheckedFolder from the root is false for
    // it.
    OpenWithChecked(f, tree, h.root);
    MessageScript messages;
    f.frame.OnConvertSelectedFolders();
    EXPECT_TRUE(messages.Shown().empty());
    EXPECT_EQ(f.frame.m_nPhase.load(), Wizard);
    EXPECT_EQ(f.frame.m_wndRightSplitter->m_nCurrent, 1);
}

TEST(CMainFrame, ConvertFoldersShowsThePageSettings)
{
    FrameFixture f;
    SmallTree tree;
    const TreeHandles h = FillTree(tree);
    OpenWithChecked(f, tree, h.work);
    // Shown at a real size, so visibility and splitter sizes have real values.
    f.frame.resize(1100, 700);
    f.frame.show();
    MessageScript messages;
    f.frame.OnConvertSelectedFolders();
    EXPECT_TRUE(messages.Shown().empty());
    EXPECT_EQ(f.frame.m_nPhase.load(), Wizard);
    EXPECT_EQ(f.frame.m_nScope.load(), Folders);
    EXPECT_EQ(f.frame.m_wndRightSplitter->m_nCurrent, 1);
    ASSERT_NE(f.frame.m_pPageSettingsView, nullptr);
    EXPECT_TRUE(f.frame.m_pPageSettingsView->isVisible());
    EXPECT_FALSE(f.frame.m_pFolderTree->isEnabled());
    // 0 freezes the splitter bar, as the CSplitterwndmails test shows, so the collapsed list
    // cannot be dragged back open.
    EXPECT_EQ(f.frame.m_wndRightSplitter->m_bTracking, 0);
    EXPECT_EQ(f.frame.m_wndRightSplitter->sizes().value(0), 0);  // the item list is collapsed
    EXPECT_FALSE(f.frame.CommandAction(cmd::Open)->isEnabled());
    // The preview is not among the views shown in the wizard.
    EXPECT_EQ(f.frame.GetPreviewView(), nullptr);  // the preview is not shown now
}

TEST(CMainFrame, ConvertCommandsStopWhenTheChecksFail)
{
    FrameFixture f;
    SmallTree tree;
    const TreeHandles h = FillTree(tree);
    OpenWithChecked(f, tree, h.work);
    // Setting the list view lets the items command get past its early return, so both commands
    // reach the checks.
    f.frame.m_pItemListView = f.frame.ItemListPane();
    f.checksPass = false;
    MessageScript messages;
    f.frame.OnConvertSelectedFolders();
    f.frame.OnConvertSelectedItems();
    // One check per command, and both stop there with no message and no phase change.
    EXPECT_EQ(f.checks, 2);
    EXPECT_TRUE(messages.Shown().empty());
    EXPECT_EQ(f.frame.m_nPhase.load(), Browsing);
    EXPECT_EQ(f.frame.m_wndRightSplitter->m_nCurrent, 0);
}

// #17: "Convert to PDF" in the item list's menu ran the command twice (its checks and dialogs
// came up twice).
TEST(CMainFrame, ConvertToPdfInTheListMenuRunsTheCommandOnce)
{
    FrameFixture f;
    f.frame.m_pItemListView = f.frame.ItemListPane();
    f.checksPass = false;
    MessageScript messages;
    // The first action of the list's context menu.
    QAction* convert = f.frame.ItemListPane()->m_menuPopup->actions().constFirst();
    ASSERT_EQ(convert->text(), QStringLiteral("Convert to PDF"));
    convert->trigger();
    // One trigger of the menu item runs the checks once.
    EXPECT_EQ(f.checks, 1);
    f.frame.CommandAction(cmd::ConvertItems)->trigger();
    EXPECT_EQ(f.checks, 2) << "the toolbar's command once as well";
}

TEST(CMainFrame, ConvertItemsBeforeAnyOpeningDoesNothing)
{
    FrameFixture f;
    MessageScript messages;
    // No list view is set yet, so the items command has nothing to read.
    ASSERT_EQ(f.frame.m_pItemListView, nullptr);
    f.frame.OnConvertSelectedItems();
    EXPECT_TRUE(messages.Shown().empty());
    EXPECT_EQ(f.frame.m_nPhase.load(), Browsing);
}

TEST(CMainFrame, ConvertItemsWithoutSelectionRefuses)
{
    FrameFixture f;
    f.frame.m_pItemListView = f.frame.ItemListPane();
    // A stale selection and the Folders scope are set first, so the refusal must clear the
    // selection and switch the scope.
    f.frame.m_SelectedItems.Set({{QStringLiteral("Inbox"), QStringLiteral("stale")}});
    f.frame.m_nScope = Folders;
    MessageScript messages;
    f.frame.OnConvertSelectedItems();
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].text, QStringLiteral("Please select atleast one mail to convert."));
    // The icon differs from the folders refusal, which uses the exclamation icon.
    EXPECT_EQ(messages.Shown()[0].flags, platform::MB_OK | platform::MB_ICONASTERISK);
    EXPECT_TRUE(f.frame.m_SelectedItems.Get().empty());
    EXPECT_EQ(f.frame.m_nScope.load(), Items);
    EXPECT_EQ(f.frame.m_nPhase.load(), Browsing);
}

TEST(CMainFrame, SelectedRowTextsTakesEveryRowInViewOrder)
{
    // Column 8 holds a two-digit id, row 5 giving "id05", so sorting the strings matches sorting
    // the numbers.
    QStandardItemModel model(0, 9);
    for (int i = 0; i < 60; ++i) {
        QList<QStandardItem*> row;
        for (int column = 0; column < 9; ++column)
            row << new QStandardItem(column == 8 ? QStringLiteral("id%1").arg(i, 2, 10, QLatin1Char('0'))
                                                 : QStringLiteral("s%1").arg(i));
        model.appendRow(row);
    }
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    // Descending, so proxy row 0 shows id59, row 2 id57 and row 40 id19.
    proxy.sort(8, Qt::DescendingOrder);
    QTableView view;
    view.setModel(&proxy);
    // The hidden column is still read for the texts.
    view.setColumnHidden(8, true);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Too small to show most rows; together with the scroll to the end below, it shows the result
    // does not depend on which rows are on screen.
    view.resize(300, 120);  // most rows are scrolled away
    // Selected in the order 40, 2, 0, yet the result follows view order 0, 2, 40.
    for (int row : {40, 2, 0})
        view.selectionModel()->select(proxy.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view.scrollTo(proxy.index(59, 0));
    EXPECT_EQ(CMainFrame::SelectedRowTexts(view, 8),
              (QStringList{QStringLiteral("id59"), QStringLiteral("id57"), QStringLiteral("id19")}));
}

TEST(CMainFrame, LowerPaneViews)
{
    FrameFixture f;
    CSplitterwndmails& right = *f.frame.m_wndRightSplitter;
    // Four lower views: preview 0, page settings 1, security settings 2 and conversion 3.
    ASSERT_EQ(right.m_Views.size(), 4u);
    EXPECT_EQ(right.m_nCurrent, 0);
    EXPECT_NE(qobject_cast<Chtmlpreview*>(right.m_Views[0]), nullptr);
    EXPECT_NE(f.frame.GetPreviewView(), nullptr);
    EXPECT_EQ(f.frame.m_pPreview, f.frame.GetPreviewView());
    EXPECT_NE(qobject_cast<CTreeviewfolders*>(f.frame.m_wndSplitter->widget(0)), nullptr);
    // The splitter's first part holds the item list; the switched views take the second part.
    EXPECT_EQ(right.widget(0), f.frame.ItemListPane());

    // Each Show method switches to its own index and keeps the view's pointer.
    f.frame.ShowSecuritySettingsView();
    EXPECT_EQ(right.m_nCurrent, 2);
    EXPECT_EQ(static_cast<QWidget*>(f.frame.m_pSecuritySettingsView), right.m_Views[2]);
    f.frame.ShowPageSettingsView();
    EXPECT_EQ(right.m_nCurrent, 1);
    EXPECT_EQ(static_cast<QWidget*>(f.frame.m_pPageSettingsView), right.m_Views[1]);
    // Leaving view 0 clears both preview pointers, so code that uses them must check for null.
    EXPECT_EQ(f.frame.GetPreviewView(), nullptr);
    EXPECT_EQ(f.frame.m_pPreview, nullptr);
    // An index past the four views returns null and leaves the current view as it was.
    EXPECT_EQ(right.SwitchView(4), nullptr);  // out of range: nothing changes
    EXPECT_EQ(right.m_nCurrent, 1);

    // Returns to the preview and frees the bar again.
    right.RestoreUpperPane();
    EXPECT_EQ(right.m_nCurrent, 0);
    EXPECT_EQ(right.m_bTracking, 1);
}

TEST(CMainFrame, ShowConversionViewStartsTheRun)
{
    FrameFixture f;
    MessageScript messages;
    f.frame.ShowConversionView();
    EXPECT_EQ(f.frame.m_wndRightSplitter->m_nCurrent, 3);
    ASSERT_NE(f.frame.m_pConversionView, nullptr);
    EXPECT_EQ(static_cast<QWidget*>(f.frame.m_pConversionView), f.frame.m_wndRightSplitter->m_Views[3]);
    // The run starts at once, so the application is busy straight after the switch.
    EXPECT_FALSE(f.frame.m_busy.IsIdle());  // the run has started: the application is busy
    // Nothing to convert: the run is refused and the application idle again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.frame.m_busy.IsIdle(); }, 10000));
}

TEST(CMainFrame, BackToBrowsingRestoresTheLayout)
{
    FrameFixture f;
    SmallTree tree;
    const TreeHandles h = FillTree(tree);
    OpenWithChecked(f, tree, h.sent);
    f.frame.resize(1100, 700);
    f.frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.frame));
    f.frame.OnConvertSelectedFolders();
    ASSERT_EQ(f.frame.m_nPhase.load(), Wizard);

    // The phase is set before the signal, as the page's Back does, so the frame finds it in
    // browsing when it restores the layout.
    f.frame.m_nPhase = Browsing;  // the page's Back sets the phase, then asks the frame
    emit qobject_cast<Cviewpagesettings*>(f.frame.m_pPageSettingsView)->BackToBrowsingRequested();
    EXPECT_TRUE(f.frame.m_pFolderTree->isEnabled());
    EXPECT_EQ(f.frame.m_wndRightSplitter->m_nCurrent, 0);
    EXPECT_EQ(f.frame.m_wndRightSplitter->m_bTracking, 1);
    // The item list gets back its height of 200, after the wizard collapsed it to 0.
    EXPECT_EQ(f.frame.m_wndRightSplitter->sizes().value(0), 200);
    EXPECT_TRUE(f.frame.CommandAction(cmd::Open)->isEnabled());
    EXPECT_NE(f.frame.GetPreviewView(), nullptr);
}

TEST(CSplitterwndmails, FrozenBarIgnoresTheMouse)
{
    FrameFixture f;
    f.frame.resize(1100, 800);
    f.frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.frame));
    CSplitterwndmails& right = *f.frame.m_wndRightSplitter;
    // Handle 1 is the bar between the splitter's first and second parts.
    QSplitterHandle* bar = right.handle(1);
    const QPoint middle = bar->rect().center();
    // Presses in the middle of the bar and drags 80 pixels down.
    auto drag = [&] {
        QTest::mousePress(bar, Qt::LeftButton, {}, middle);
        QTest::mouseMove(bar, middle + QPoint(0, 80));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, middle + QPoint(0, 80));
    };

    const int before = right.sizes().value(0);
    // With tracking off the drag is ignored and the first part keeps its size.
    right.m_bTracking = 0;
    drag();
    EXPECT_EQ(right.sizes().value(0), before);

    // With tracking on the same drag makes the first part taller.
    right.m_bTracking = 1;
    drag();
    EXPECT_GT(right.sizes().value(0), before);
}

// Help has the desktop open the page beside the program (xdg-open). #23: when nothing could
// show it (no xdg-open, or no browser behind it), Help did nothing; now a message names the page.
TEST(CMainFrame, HelpOpensThePageBesideTheProgramOrSaysItCannot)
{
    // The page lies in the program folder, and Help must hand it over by this path.
    const QString page = QDir(platform::ProgramFolder()).filePath(QStringLiteral("Pagevane.html"));
    ASSERT_TRUE(QFile::exists(page));
    QTemporaryDir bin;
    // A browser that shows the page: it notes what it was given.
    const QString opened = bin.filePath(QStringLiteral("opened"));
    const QString browser = bin.filePath(QStringLiteral("browser/xdg-open"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(browser).path()));
    {
        QFile script(browser);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s' \"$1\" > '" + QFile::encodeName(opened) + "'\n");
    }
    // Made executable, so a PATH search finds it.
    ASSERT_TRUE(QFile::setPermissions(browser, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // An empty folder for the "no xdg-open" case.
    ASSERT_TRUE(QDir().mkpath(bin.filePath(QStringLiteral("empty"))));
    // Looked up with the test's own PATH, before any case changes it.
    const QString realOpener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));

    struct Case {
        const char* name;
        QString path;  // PATH while Help runs
        bool shown;    // the page reached the browser, no message
    };
    const Case cases[] = {
        {.name = "a browser shows it", .path = QFileInfo(browser).path(), .shown = true},
        {.name = "no xdg-open", .path = bin.filePath(QStringLiteral("empty")), .shown = false},
        // Nothing named by BROWSER exists, and there is no display for a desktop's own browser.
        {.name = "xdg-open without a browser", .path = QStringLiteral("/usr/bin:/bin"), .shown = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only this case uses the installed xdg-open, so it needs that to exist; with run-mailcap
        // present it could still find a viewer, so the case is skipped.
        if (c.path == QStringLiteral("/usr/bin:/bin")) {
            ASSERT_FALSE(realOpener.isEmpty()) << "xdg-open (xdg-utils) is not installed";
            if (!QStandardPaths::findExecutable(QStringLiteral("run-mailcap")).isEmpty()) {
                std::cout << "skipped: run-mailcap may find a viewer for the page\n";
                continue;
            }
        }
        // Removes what an earlier case wrote, so only this run's output counts.
        QFile::remove(opened);
        FrameFixture f;
        MessageScript messages;
        const ScopedEnvironmentVariable path("PATH", c.path);
        // BROWSER names a program that does not exist, and the display and desktop variables are
        // overridden, so the installed xdg-open has nothing to start.
        const ScopedEnvironmentVariable noBrowser("BROWSER", QStringLiteral("no-such-browser"));
        const ScopedEnvironmentVariable noDisplay("DISPLAY", QString());
        const ScopedEnvironmentVariable noWayland("WAYLAND_DISPLAY", QString());
        const ScopedEnvironmentVariable noDesktop("XDG_CURRENT_DESKTOP", QString());
        f.frame.OnHelpFile();
        // The opener goes once it has ended, after its message, if any.
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.frame.findChildren<QProcess*>().isEmpty(); }, 30000));
        if (c.shown) {
            QFile file(opened);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), QFile::encodeName(page));
            EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(QLatin1Char('|')).toStdString();
        } else {
            EXPECT_EQ(messages.Texts(),
                      QStringList{QStringLiteral("The help page could not be opened: no web browser could show it.\n\n")
                                  + page});
            EXPECT_FALSE(QFile::exists(opened));
        }
    }
}

namespace {

// The program's views, with the Ghostscript prompt (a modal dialog) counted instead of shown.
class CountedPromptViews : public app::ProgramViews {
public:
    // Counts into the caller's integer, which must outlive these views.
    explicit CountedPromptViews(int* prompts) : m_prompts(prompts) {}
    // Counts instead of showing the modal prompt, so the test never blocks.
    void ShowGhostscriptPrompt(QWidget*) override { ++*m_prompts; }

private:
    int* m_prompts;
};

}  // namespace

// #23: with registry.json damaged, Convert said so twice and then offered to download
// Ghostscript. It names the file once per attempt, and offers nothing else.
TEST(CMainFrame, ConvertNamesADamagedRegistryOnceInsteadOfOfferingGhostscript)
{
    TempSystemRoot root;
    MessageScript messages;
    {
        QFile registry(platform::Registry::StorePath());
        ASSERT_TRUE(registry.open(QIODevice::WriteOnly));
        // Cut-off JSON, so reading the registry store fails.
        registry.write(R"({"keys": {"HKEY_LOCAL_MA)");
    }
    int prompts = 0;
    CMainFrame frame(std::make_unique<CountedPromptViews>(&prompts));
    // The process-end callback does nothing here, since no close is expected.
    frame.SetProcessEnd([](int) {});
    SmallTree tree;
    const TreeHandles h = FillTree(tree);
    tree.SetCheckState(h.inbox, 3);
    frame.SetFolderTreeControl(&tree);
    frame.m_bStoreLoaded = 1;
    // Two attempts, so the message must come once per attempt and not only the first time.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        messages.Clear();
        frame.OnConvertSelectedFolders();
        // What reading the registry queued for the GUI thread.
        QCoreApplication::sendPostedEvents();
        ASSERT_EQ(messages.Texts().size(), 1) << messages.Texts().join(QLatin1Char('|')).toStdString();
        // The one message must name the damaged file's path.
        EXPECT_TRUE(messages.Texts()[0].contains(platform::Registry::StorePath())) << messages.Texts()[0].toStdString();
        EXPECT_EQ(prompts, 0);
        EXPECT_EQ(frame.m_nPhase.load(), Browsing);
    }
}

namespace {

struct SizeCase {
    const char* name;
    QSize screen;
    QSize minimum;
};

// 1024 wide and 599 high each give the smaller minimum, while 1025 by 600 already gives the larger
// one; the cases sit on either side of the two edges.
const SizeCase kSizeCases[] = {
    {.name = "1024 wide", .screen = {1024, 768}, .minimum = {850, 526}},
    {.name = "599 high", .screen = {1920, 599}, .minimum = {850, 526}},
    {.name = "1025 x 600", .screen = {1025, 600}, .minimum = {1012, 557}},
    {.name = "full HD", .screen = {1920, 1080}, .minimum = {1012, 557}},
};

}  // namespace

TEST(CMainFrame, MinimumSizeByScreen)
{
    for (const SizeCase& c : kSizeCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CMainFrame::MinimumTrackSize(c.screen), c.minimum);
    }
}

TEST(CMainFrame, LogoArea)
{
    // For a 1000 by 700 window the logo area ends at x 995, 5 pixels from the edge; the click area
    // has the same width but is 10 pixels lower.
    EXPECT_EQ(CMainFrame::LogoHandRect(QSize(1000, 700)), QRect(905, 0, 90, 70));
    EXPECT_EQ(CMainFrame::LogoClickRect(QSize(1000, 700)), QRect(905, 0, 90, 60));
    // 390 wide gives no click area, while 391 already gives one.
    EXPECT_TRUE(CMainFrame::LogoClickRect(QSize(390, 700)).isEmpty());
    EXPECT_FALSE(CMainFrame::LogoClickRect(QSize(391, 700)).isEmpty());

    FrameFixture f;
    f.frame.resize(1100, 700);
    f.frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.frame));
    // Records the https addresses the logo asks the desktop to open.
    UrlRecorder web(QStringLiteral("https"));
    // 50 pixels from the right edge and 40 down lies inside the click area.
    const QPoint inLogo(f.frame.width() - 50, 40);
    QWidget* under = f.frame.childAt(inLogo);
    ASSERT_NE(under, nullptr);
    // The click goes to whatever child is under the point, in its own coordinates, as a real click
    // would.
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(&f.frame, inLogo));
    ASSERT_EQ(web.urls.size(), 1);
    EXPECT_EQ(web.urls[0], QUrl(shell::kMakerWebPage));

    // 65 pixels down still shows the hand cursor, which reaches 70, but lies below the click area,
    // which ends at 60, so no further address is opened.
    const QPoint belowLogo(f.frame.width() - 50, 65);  // hand cursor, but no click area
    under = f.frame.childAt(belowLogo);
    ASSERT_NE(under, nullptr);
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(&f.frame, belowLogo));
    EXPECT_EQ(web.urls.size(), 1);
}

#include "CMainFrameTest.moc"
