// The folder tree: folder paths from the labels, the check-box spread over a branch, the
// calls of a loader thread carried out on the GUI thread, and the browser on a real PST file
// (support.pst): open it through the PST dialog, check and list "Sent Messages", sort it and
// preview an item.
#include "shell/CTreeviewfolders.h"
#include "platform/mailapi/DispatchIds.h"
#include "platform/mailapi/MailLibrary.h"
#include "app/ProgramViews.h"

#include "shell/CListviewmails.h"
#include "shell/CMainFrame.h"
#include "shell/CdlgProgressCtrl.h"
#include "shell/Cdlgselectpst.h"
#include "shell/Chtmlpreview.h"
#include "common/PreviewPage.h"
#include "shell/FolderTreeModel.h"
#include "platform/system/GuiThreadCall.h"
#include "shell/RunState.h"

#include "common/BrowserPanes.h"
#include "common/ModelCheck.h"
#include "common/TestSupport.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QFile>
#include <QTest>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <thread>

namespace {

using shell::Checked;
using shell::Partly;
using shell::Unchecked;

constexpr int kSentMessages = 11;

// A tree of named folders below a root item, inserted the way the handler inserts them.
class TreeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.m_strRootName = QStringLiteral("MailBox");
        tree.resize(400, 600);
        Add(QStringLiteral("MailBox"), QString());
        Add(QStringLiteral("Inbox"), QStringLiteral("MailBox"));
        Add(QStringLiteral("Old"), QStringLiteral("Inbox"));
        Add(QStringLiteral("Deep"), QStringLiteral("Old"));
        Add(QStringLiteral("New"), QStringLiteral("Inbox"));
        Add(QStringLiteral("mailbox"), QStringLiteral("MailBox"));
        Add(QStringLiteral("Child"), QStringLiteral("mailbox"));
        Add(QStringLiteral("Sent"), QStringLiteral("MailBox"));
        tree.expandAll();
        tree.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    }

    void Add(const QString& name, const QString& parent)
    {
        const HTREEITEM item = tree.m_pTree->InsertItem(name, 10, 10, parent.isEmpty() ? TVI_NONE : items.at(parent));
        items[name] = item;
    }

    int StateOf(const char* name) { return tree.m_pTree->GetCheckState(items.at(QString::fromLatin1(name))); }

    void ClickCheckBox(const char* name)
    {
        const QRect box = tree.CheckBoxRect(items.at(QString::fromLatin1(name)));
        ASSERT_TRUE(box.isValid());
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, box.center());
    }

    RunState state;
    CTreeviewfolders tree{state};
    testing_support::ModelCheck check{tree.model()};
    std::map<QString, HTREEITEM> items;
};

TEST_F(TreeFixture, FolderPathsFromTheLabels)
{
    struct Case {
        const char* name;
        const char* item;
        const char* path;
    };
    const Case cases[] = {
        {.name = "the root gives its own label", .item = "MailBox", .path = "MailBox"},
        {.name = "a first-level folder", .item = "Inbox", .path = "Inbox"},
        {.name = "deeper folders joined by backslashes", .item = "Deep", .path = "Inbox\\Old\\Deep"},
        // NOTE: an ancestor labelled like the root, in any case, is left out.
        {.name = "folder named like the root", .item = "Child", .path = "Child"},
        {.name = "the folder named like the root itself", .item = "mailbox", .path = "mailbox"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tree.GetFolderPathFromTree(items.at(QString::fromLatin1(c.item))), QString::fromLatin1(c.path));
    }
}

TEST_F(TreeFixture, AllChildrenTests)
{
    tree.m_pTree->SetCheckState(items.at(QStringLiteral("Old")), Checked);
    EXPECT_FALSE(tree.AllChildrenChecked(items.at(QStringLiteral("Inbox"))));
    EXPECT_FALSE(tree.AllChildrenUnchecked(items.at(QStringLiteral("Inbox"))));
    tree.m_pTree->SetCheckState(items.at(QStringLiteral("New")), Checked);
    EXPECT_TRUE(tree.AllChildrenChecked(items.at(QStringLiteral("Inbox"))));
    EXPECT_TRUE(tree.AllChildrenUnchecked(items.at(QStringLiteral("Old")))) << "Deep is unchecked";
    EXPECT_TRUE(tree.AllChildrenChecked(items.at(QStringLiteral("Sent"))))
        << "a folder without children passes both tests";
    EXPECT_TRUE(tree.AllChildrenUnchecked(items.at(QStringLiteral("Sent"))));
}

TEST_F(TreeFixture, CheckBoxClickSetsTheBranchAndKeepsTheParents)
{
    struct Case {
        const char* name;
        std::map<const char*, int> before;
        const char* click;
        std::map<const char*, int> after;
    };
    const Case cases[] = {
        {.name = "unchecked folder: its branch is checked, the parents stay",
         .before = {},
         .click = "Inbox",
         .after = {{"Inbox", Checked},
                   {"Old", Checked},
                   {"Deep", Checked},
                   {"New", Checked},
                   {"MailBox", Unchecked},
                   {"Sent", Unchecked}}},
        {.name = "checked folder: its branch is unchecked",
         .before = {{"Inbox", Checked}, {"Old", Checked}, {"Deep", Checked}, {"New", Checked}, {"MailBox", Checked}},
         .click = "Inbox",
         .after =
             {{"Inbox", Unchecked}, {"Old", Unchecked}, {"Deep", Unchecked}, {"New", Unchecked}, {"MailBox", Checked}}},
        {.name = "partly checked folder: its branch is unchecked",
         .before = {{"Inbox", Partly}, {"Old", Checked}},
         .click = "Inbox",
         .after = {{"Inbox", Unchecked}, {"Old", Unchecked}, {"New", Unchecked}}},
        {.name = "the root: the whole tree",
         .before = {{"Sent", Checked}},
         .click = "MailBox",
         .after = {{"MailBox", Checked}, {"Inbox", Checked}, {"Deep", Checked}, {"Child", Checked}, {"Sent", Checked}}},
        {.name = "a leaf",
         .before = {},
         .click = "Deep",
         .after = {{"Deep", Checked}, {"Old", Unchecked}, {"Inbox", Unchecked}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [name, item] : items)
            tree.m_pTree->SetCheckState(item, Unchecked);
        for (const auto& [name, checkState] : c.before)
            tree.m_pTree->SetCheckState(items.at(QString::fromLatin1(name)), checkState);
        state.m_bStopShown = 1;
        ClickCheckBox(c.click);
        for (const auto& [name, checkState] : c.after)
            EXPECT_EQ(StateOf(name), checkState) << name;
        EXPECT_EQ(tree.m_hCurrentItem.load(), items.at(QString::fromLatin1(c.click)));
        EXPECT_EQ(state.m_bStopShown.load(), 0);
        EXPECT_EQ(state.m_bStopLoad.load(), 0);
    }
}

TEST_F(TreeFixture, InterruptedSpreadRecomputesTheAncestors)
{
    // A stop request during the spread: only the chain of first children below the clicked
    // folder takes the new state, and the ancestors of where it stopped are recomputed.
    state.m_bStopLoad = 1;
    tree.CheckSubtree(items.at(QStringLiteral("MailBox")));
    EXPECT_EQ(StateOf("Deep"), Checked);
    EXPECT_EQ(StateOf("Old"), Checked) << "all its children checked";
    EXPECT_EQ(StateOf("Inbox"), Partly) << "Old checked, New not";
    EXPECT_EQ(StateOf("New"), Unchecked);
    EXPECT_EQ(StateOf("Sent"), Unchecked);
    EXPECT_EQ(StateOf("MailBox"), Partly);
}

TEST_F(TreeFixture, KeysOtherThanUpDownRightDoNothing)
{
    tree.setCurrentIndex(tree.IndexFromItem(items.at(QStringLiteral("Sent"))));
    for (const Qt::Key key :
         {Qt::Key_Left, Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_A, Qt::Key_Right}) {
        SCOPED_TRACE(key);
        QTest::keyClick(&tree, key);
        EXPECT_EQ(tree.ItemFromIndex(tree.currentIndex()), items.at(QStringLiteral("Sent")));
    }
}

// #23: a label cut by a narrow pane showed no way to read it; its whole text is its tooltip, and
// a label shown whole has none.
TEST_F(TreeFixture, ACutLabelShowsItsWholeTextAsATooltip)
{
    const QString longName = QStringLiteral("Projects of the year two thousand and twenty four, kept for the auditors");
    Add(longName, QStringLiteral("Inbox"));
    tree.expandAll();
    const HTREEITEM cut = items.at(longName);
    const HTREEITEM whole = items.at(QStringLiteral("Sent"));
    auto hover = [this](HTREEITEM item) {
        const QPoint at = tree.LabelRect(item).center();
        QHelpEvent help(QEvent::ToolTip, at, tree.viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree.viewport(), &help);
    };

    tree.resize(220, 600);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree.IsLabelCut(cut); }));
    EXPECT_FALSE(tree.IsLabelCut(whole));
    hover(whole);
    EXPECT_FALSE(QToolTip::isVisible()) << QToolTip::text().toStdString();
    hover(cut);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), longName);

    // Wide enough, the label is whole.
    tree.resize(1600, 600);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tree.IsLabelCut(cut); }));
    QToolTip::hideText();
}

TEST(CTreeviewfolders, LoaderThreadCallsRunOnTheGuiThread)
{
    RunState state;
    CTreeviewfolders tree(state);
    const testing_support::ModelCheck check(tree.model());
    tree.m_strRootName = QStringLiteral("C:/mail/archive.pst");
    TreeControl* control = tree.m_pTree;
    QString deepPath;
    int folders = 0;
    QEventLoop served;
    std::thread worker([&] {
        const HTREEITEM root = control->InsertItem(QStringLiteral("C:/mail/archive.pst"), 0, 0, TVI_NONE);
        HTREEITEM parent = root;
        for (int level = 0; level < 50; ++level) {
            parent = control->InsertItem(QStringLiteral("F%1").arg(level), 10, 10, parent);
            control->SetCheckState(parent, level % 2 == 0 ? Checked : Unchecked);
        }
        deepPath = tree.GetFolderPathFromTree(parent);
        for (HTREEITEM item = control->GetChildItem(root); item != TVI_NONE; item = control->GetChildItem(item))
            ++folders;
        platform::PostToThreadOf(&served, [&served] { served.quit(); });
    });
    served.exec();  // serves the worker's calls until it is done
    worker.join();
    EXPECT_EQ(folders, 50);
    EXPECT_TRUE(deepPath.startsWith(QStringLiteral("F0\\F1\\F2\\")));
    EXPECT_TRUE(deepPath.endsWith(QStringLiteral("\\F49")));
    EXPECT_EQ(tree.model()->rowCount(), 1);
    // A handle kept past the emptying of the tree is simply unknown.
    const HTREEITEM root = control->GetRootItem();
    control->DeleteAllItems();
    EXPECT_EQ(control->GetItemText(root), QString());
    EXPECT_EQ(control->GetCheckState(root), 0);
    EXPECT_FALSE(tree.Expand(root));
}

// The browser as the main window lays it out: tree on the left, item list above the preview.
class BrowserOnSupportPst : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sort of the process: no heading clicked yet.
        g_nSortColumn = -1;
        g_bSortAscending = true;
        ASSERT_TRUE(panes.Show());
        tree = panes.tree;
        list = panes.list;
        preview = panes.preview;
        treeCheck = std::make_unique<testing_support::ModelCheck>(tree->model());
        listCheck = std::make_unique<testing_support::ModelCheck>(list->model());
    }

    HTREEITEM FindFolder(const QString& label) const
    {
        const QModelIndexList found = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, label, 1,
                                                           Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? TVI_NONE : tree->ItemFromIndex(found.constFirst());
    }

    // support.pst open, with "Sent Messages" checked by its check box.
    void OpenWithSentChecked()
    {
        tree->LoadStore(testing_support::TestDataPath(QStringLiteral("pst/support.pst")), false);
        const HTREEITEM sent = FindFolder(QStringLiteral("Sent Messages"));
        ASSERT_NE(sent, TVI_NONE);
        ASSERT_NE(FindFolder(QStringLiteral("Drafts")), TVI_NONE);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->CheckBoxRect(sent).center());
        ASSERT_EQ(tree->m_pTree->GetCheckState(sent), Checked);
    }

    void ClickSubjectHeading()
    {
        QHeaderView* header = list->header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(ColSubject) + 20, header->height() / 2));
    }

    // The subjects of "Sent Messages" as listed, expected sorted by "Subject" ignoring case.
    QStringList SentSubjectsInOrder() const
    {
        const QStringList subjects = Column(ColSubject);
        EXPECT_EQ(subjects.size(), kSentMessages);
        for (int i = 1; i < subjects.size(); ++i)
            EXPECT_LE(subjects[i - 1].compare(subjects[i], Qt::CaseInsensitive), 0) << i;
        EXPECT_EQ(list->m_nSortColumn, ColSubject);
        return subjects;
    }

    QStringList Column(int column) const
    {
        QStringList texts;
        for (int row = 0; row < list->GetListCtrl()->GetItemCount(); ++row)
            texts << list->GetListCtrl()->GetItemText(row, column);
        return texts;
    }

    testing_support::TempSystemRoot root;
    testing_support::MessageScript messages;
    BrowserPanes panes;
    RunState& state = panes.state;
    CTreeviewfolders* tree = nullptr;
    CListviewmails* list = nullptr;
    Chtmlpreview* preview = nullptr;
    std::unique_ptr<testing_support::ModelCheck> treeCheck;
    std::unique_ptr<testing_support::ModelCheck> listCheck;
};

TEST_F(BrowserOnSupportPst, OpenCheckListSortAndPreview)
{
    const QString pst = testing_support::TestDataPath(QStringLiteral("pst/support.pst"));
    Cdlgselectpst choose;
    choose.m_editPath->setText(QStringLiteral("  ") + pst + QStringLiteral(" "));
    QTest::mouseClick(choose.m_btnOK, Qt::LeftButton);
    ASSERT_EQ(choose.result(), QDialog::Accepted) << messages.Texts().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(choose.GetPstPath(), pst);

    tree->LoadStore(choose.GetPstPath(), false);
    EXPECT_EQ(state.m_bStoreLoaded.load(), 1);
    EXPECT_EQ(tree->GetRootName(), pst);
    const HTREEITEM rootItem = tree->m_pTree->GetRootItem();
    EXPECT_EQ(tree->m_pTree->GetItemText(rootItem), pst);
    EXPECT_TRUE(tree->isExpanded(tree->IndexFromItem(rootItem)));
    const HTREEITEM sent = FindFolder(QStringLiteral("Sent Messages"));
    ASSERT_NE(sent, TVI_NONE);
    EXPECT_NE(FindFolder(QStringLiteral("Deletions")), TVI_NONE);
    EXPECT_EQ(tree->GetFolderPathFromTree(FindFolder(QStringLiteral("Deletions"))),
              QStringLiteral("Recoverable Items\\Deletions"));

    // A label click on an unchecked folder lists its items behind the wait dialog.
    // NOTE: "Sent Messages" holds 11 mails (pffexport lists Message00001 to Message00011).
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->LabelRect(sent).center());
    EXPECT_EQ(list->GetListCtrl()->GetItemCount(), kSentMessages);
    EXPECT_EQ(state.m_strCurrentFolder.Get(), QStringLiteral("Sent Messages"));
    EXPECT_EQ(tree->m_hCurrentItem.load(), sent);

    // Its check box checks its branch; the parents keep their states.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->CheckBoxRect(sent).center());
    EXPECT_EQ(tree->m_pTree->GetCheckState(sent), Checked);
    EXPECT_EQ(tree->m_pTree->GetCheckState(rootItem), Unchecked);

    // Moving onto the checked folder with the keys lists it without the wait dialog.
    list->GetListCtrl()->DeleteAllItems();
    QSignalSpy quietDone(tree, &CTreeviewfolders::QuietFillFinished);
    QTest::keyClick(tree, Qt::Key_Up);
    QTest::keyClick(tree, Qt::Key_Down);
    ASSERT_EQ(tree->ItemFromIndex(tree->currentIndex()), sent);
    ASSERT_TRUE(quietDone.wait(20000));
    EXPECT_EQ(list->GetListCtrl()->GetItemCount(), kSentMessages);

    // Sorting by "Subject" orders the rows, ignoring case.
    ClickSubjectHeading();
    const QStringList subjects = SentSubjectsInOrder();

    // Selecting an item shows its body in the preview.
    const int row = static_cast<int>(subjects.indexOf(QStringLiteral("Release 9.5.2")));
    ASSERT_GE(row, 0);
    const QRect cell = list->visualRect(list->model()->index(row, ColSubject));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_TRUE(testing_support::PreviewText(*preview).contains(QStringLiteral("AV invisibility enhancements")))
        << testing_support::PreviewText(*preview).left(300).toStdString();
    EXPECT_TRUE(preview->CurrentPath().endsWith(QStringLiteral(".mht")));
}

// The views work with the panes they are handed: a preview pane that is hidden (in the main
// window, while the lower pane shows another view) loads no page, neither for a row click nor for
// the first item of a listing.
TEST_F(BrowserOnSupportPst, AHiddenPreviewLoadsNoPage)
{
    preview->hide();
    tree->LoadStore(testing_support::TestDataPath(QStringLiteral("pst/support.pst")), false);
    const HTREEITEM sent = FindFolder(QStringLiteral("Sent Messages"));
    ASSERT_NE(sent, TVI_NONE);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->LabelRect(sent).center());
    ASSERT_EQ(list->GetListCtrl()->GetItemCount(), kSentMessages);
    const QRect cell = list->visualRect(list->model()->index(1, ColSubject));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(preview->CurrentPath(), QString()) << "nothing loaded while hidden";

    preview->show();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_TRUE(preview->CurrentPath().endsWith(QStringLiteral(".mht")));
}

TEST_F(BrowserOnSupportPst, ClickOnTheRootLabelListsTheTopFolder)
{
    // support.pst keeps no items in its top folder: the root lists none.
    tree->LoadStore(testing_support::TestDataPath(QStringLiteral("pst/support.pst")), false);
    list->GetListCtrl()->InsertItem(0, QStringLiteral("kept"));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->LabelRect(tree->m_pTree->GetRootItem()).center());
    EXPECT_EQ(list->GetListCtrl()->GetItemCount(), 0);
    EXPECT_FALSE(tree->m_dlgProgress->isVisible());

    // #15: a store whose mail lies in its top folder showed none of it.
    const QString pst = root.Path() + QStringLiteral("/top.pst");
    ASSERT_TRUE(testing_support::WriteTestPst(QStringLiteral("top-folder-store.json"), pst));
    tree->LoadStore(pst, false);
    const HTREEITEM rootItem = tree->m_pTree->GetRootItem();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->LabelRect(rootItem).center());
    EXPECT_EQ(Column(ColSubject),
              (QStringList{QStringLiteral("Top folder first note"), QStringLiteral("Top folder second note"),
                           QStringLiteral("Top folder third note")}));
    EXPECT_EQ(state.m_strCurrentFolder.Get(), pst);
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(BrowserOnSupportPst, FoldersNamedAlikeListTheirOwnItems)
{
    // #15: the folder named "a\b" listed the items of "a" > "b", and the second of two folders
    // named "Same" those of the first.
    const QString pst = root.Path() + QStringLiteral("/alike.pst");
    ASSERT_TRUE(testing_support::WriteTestPst(QStringLiteral("look-alike-folders.json"), pst));
    tree->LoadStore(pst, false);
    tree->expandAll();
    struct Case {
        const char* label;
        int nth;  // among the items with that label, in tree order
        QString subject;
    };
    const Case cases[] = {
        {.label = "b", .nth = 0, .subject = QStringLiteral("Nested b mail")},
        {.label = "a\\b", .nth = 0, .subject = QStringLiteral("Backslash name mail")},
        {.label = "Same", .nth = 0, .subject = QStringLiteral("Same name first")},
        {.label = "Same", .nth = 1, .subject = QStringLiteral("Same name second")},
        {.label = "($Sent)", .nth = 0, .subject = QStringLiteral("Dollar sent mail")},
        {.label = "Sent", .nth = 0, .subject = QStringLiteral("Plain sent mail")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QModelIndexList found = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole,
                                                           QString::fromUtf8(c.label), -1,
                                                           Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_GT(found.size(), c.nth);
        const HTREEITEM item = tree->ItemFromIndex(found.at(c.nth));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->LabelRect(item).center());
        EXPECT_EQ(Column(ColSubject), QStringList{c.subject});
    }
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(BrowserOnSupportPst, StopInTheWaitDialog)
{
    // Stop pressed as soon as the wait dialog runs: the tree fill empties the whole tree.
    QTimer::singleShot(0, tree->m_dlgProgress, [this] { tree->m_dlgProgress->OnStop(); });
    tree->LoadStore(testing_support::TestDataPath(QStringLiteral("pst/support.pst")), false);
    EXPECT_EQ(tree->model()->rowCount(), 0);
    EXPECT_EQ(state.m_bStopLoad.load(), 0);

    // In an item-list fill it ends the listing with the rows so far (here: none).
    tree->LoadStore(testing_support::TestDataPath(QStringLiteral("pst/support.pst")), false);
    const HTREEITEM sent = FindFolder(QStringLiteral("Sent Messages"));
    ASSERT_NE(sent, TVI_NONE);
    QTimer::singleShot(0, tree->m_dlgProgress, [this] { tree->m_dlgProgress->OnStop(); });
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->LabelRect(sent).center());
    EXPECT_LT(list->GetListCtrl()->GetItemCount(), kSentMessages);
    EXPECT_EQ(state.m_bStopLoad.load(), 0);

    // The next fill is not stopped by what is left of that request.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->LabelRect(sent).center());
    EXPECT_EQ(list->GetListCtrl()->GetItemCount(), kSentMessages);
}

// #18: the rows of a folder reach the list in a few batches, not one blocking call per cell.
TEST_F(BrowserOnSupportPst, AListingHandsTheRowsOverInBatches)
{
    tree->LoadStore(testing_support::TestDataPath(QStringLiteral("pst/support.pst")), false);
    const HTREEITEM sent = FindFolder(QStringLiteral("Sent Messages"));
    ASSERT_NE(sent, TVI_NONE);
    QSignalSpy inserted(list->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(list->model(), &QAbstractItemModel::dataChanged);
    QElapsedTimer listing;
    listing.start();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->LabelRect(sent).center());
    const qint64 tookMs = listing.elapsed();
    EXPECT_EQ(list->GetListCtrl()->GetItemCount(), kSentMessages);
    ASSERT_FALSE(inserted.isEmpty());
    EXPECT_EQ(inserted.first().at(1).toInt(), 0);
    EXPECT_EQ(inserted.first().at(2).toInt(), 0) << "the first row alone, at once";
    // Then the rest together, unless the listing was slow (a sanitizer, a loaded machine): a
    // batch goes out at least every 100 ms, so the list is never left waiting for the last row.
    EXPECT_LE(inserted.size(), 2 + tookMs / 100) << "the listing took " << tookMs << " ms";
    EXPECT_EQ(changed.size(), 0);
    EXPECT_FALSE(list->IsFillActive());
}

// #18: a click during a fill is carried out, never dropped: a heading or row click once the
// fill has ended, a click on another folder after the running fill.
TEST_F(BrowserOnSupportPst, ClicksDuringAFillAreServed)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithSentChecked());
    const HTREEITEM sent = FindFolder(QStringLiteral("Sent Messages"));
    const HTREEITEM drafts = FindFolder(QStringLiteral("Drafts"));

    // A key move onto the checked folder fills the list without the wait dialog; the heading is
    // clicked before the fill has ended (its end is handed to this thread's event loop, which
    // has not run yet).
    tree->setCurrentIndex(tree->indexAbove(tree->IndexFromItem(sent)));
    QSignalSpy quietDone(tree, &CTreeviewfolders::QuietFillFinished);
    QTest::keyClick(tree, Qt::Key_Down);
    ASSERT_TRUE(list->IsFillActive());
    ClickSubjectHeading();
    ASSERT_TRUE(quietDone.wait(20000));
    const QStringList subjects = SentSubjectsInOrder();

    // A row clicked during a fill is previewed when the fill ends, not before, so that the
    // fill's own preview of its first item never hides it.
    const int row = static_cast<int>(subjects.indexOf(QStringLiteral("Release 9.5.2")));
    ASSERT_GT(row, 0);
    list->SetFillActive(true);
    const QString before = preview->CurrentPath();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(row, ColSubject)).center());
    EXPECT_EQ(preview->CurrentPath(), before);
    list->SetFillActive(false);
    EXPECT_NE(preview->CurrentPath(), before);
    EXPECT_TRUE(testing_support::PreviewText(*preview).contains(QStringLiteral("AV invisibility enhancements")))
        << testing_support::PreviewText(*preview).left(300).toStdString();

    // Another folder clicked while a fill runs is listed after it.
    QTest::keyClick(tree, Qt::Key_Up);
    QTest::keyClick(tree, Qt::Key_Down);
    ASSERT_TRUE(list->IsFillActive());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->LabelRect(drafts).center());
    EXPECT_EQ(Column(ColSubject).size(), 6);
    EXPECT_EQ(state.m_strCurrentFolder.Get(), QStringLiteral("Drafts"));
    EXPECT_FALSE(list->IsFillActive());
}

// #18: clicks the window system delivers while the wait dialog of a label click is up (a real
// mouse, not a call into the widget) wait for the fill: a modal dialog used to drop them. The
// loader is held in the store until both clicks are made.
TEST_F(BrowserOnSupportPst, ClicksBehindTheWaitDialogAreCarriedOutAfterTheFill)
{
    tree->LoadStore(testing_support::TestDataPath(QStringLiteral("pst/support.pst")), false);
    const HTREEITEM sent = FindFolder(QStringLiteral("Sent Messages"));
    const HTREEITEM drafts = FindFolder(QStringLiteral("Drafts"));
    ASSERT_NE(sent, TVI_NONE);
    ASSERT_NE(drafts, TVI_NONE);

    std::promise<void> clicked;
    std::shared_future<void> clickedDone = clicked.get_future().share();
    std::atomic<bool> held{false};
    panes.calls.Set([&](const platform::mailapi::CallRecord& call) {
        if (call.object == QStringLiteral("Items") && !held.exchange(true))
            clickedDone.wait_for(std::chrono::seconds(20));
    });
    // Through the window, as the window system hands a click over (modality applies).
    QWindow* window = panes.splitter.windowHandle();
    const auto clickInWindow = [&](QWidget* widget, QPoint at) {
        QTest::mouseClick(window, Qt::LeftButton, {}, widget->mapTo(&panes.splitter, at));
    };
    bool dialogShown = false;
    QTimer whileWaiting;
    QObject::connect(&whileWaiting, &QTimer::timeout, [&] {
        if (!tree->m_dlgProgress->isVisible() || dialogShown)
            return;
        dialogShown = true;
        QHeaderView* header = list->header();
        clickInWindow(header->viewport(),
                      QPoint(header->sectionViewportPosition(ColSubject) + 20, header->height() / 2));
        clickInWindow(tree->viewport(), tree->LabelRect(drafts).center());
        clicked.set_value();
    });
    whileWaiting.start(5);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->LabelRect(sent).center());
    whileWaiting.stop();
    panes.calls.Set({});
    if (!dialogShown)
        clicked.set_value();
    ASSERT_TRUE(dialogShown);
    EXPECT_EQ(state.m_strCurrentFolder.Get(), QStringLiteral("Sent Messages"));

    // The kept clicks run once the fill is over: the heading sorts, then Drafts is listed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return state.m_strCurrentFolder.Get() == QStringLiteral("Drafts"); }, 20000))
        << state.m_strCurrentFolder.Get().toStdString();
    EXPECT_EQ(list->m_nSortColumn, ColSubject);
    EXPECT_EQ(Column(ColSubject).size(), 6);
    EXPECT_FALSE(tree->m_dlgProgress->isVisible());
}

// #17: a checked folder (one converted, for instance) showed the rows and the preview of the
// folder listed before it until Refresh; its label lists its own items and previews the first.
TEST_F(BrowserOnSupportPst, ACheckedFolderListsItsOwnItems)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithSentChecked());
    const HTREEITEM sent = FindFolder(QStringLiteral("Sent Messages"));
    const HTREEITEM drafts = FindFolder(QStringLiteral("Drafts"));
    for (const HTREEITEM folder : {drafts, sent, drafts, sent}) {
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->LabelRect(folder).center());
        const bool isSent = folder == sent;
        SCOPED_TRACE(isSent ? "Sent Messages" : "Drafts");
        EXPECT_EQ(list->GetListCtrl()->GetItemCount(), isSent ? kSentMessages : 6);
        EXPECT_EQ(state.m_strCurrentFolder.Get(), isSent ? QStringLiteral("Sent Messages") : QStringLiteral("Drafts"));
        // The preview shows the folder's first item.
        const QString first = list->GetListCtrl()->GetItemText(0, ColEntryID);
        ASSERT_FALSE(first.isEmpty());
        const std::optional<QString> expected = tree->SaveItemPreview(first);
        ASSERT_TRUE(expected.has_value());
        Chtmlpreview firstItem;
        firstItem.Navigate2(*expected);
        EXPECT_EQ(testing_support::PreviewText(*preview), testing_support::PreviewText(firstItem));
    }
    EXPECT_EQ(tree->m_pTree->GetCheckState(sent), Checked) << "listing keeps the check";
}

TEST_F(BrowserOnSupportPst, UnreadableFileLeavesTheTreeEmpty)
{
    QTemporaryDir folder;
    const QString notPst = folder.filePath(QStringLiteral("not-a-store.pst"));
    QFile file(notPst);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is not a personal folders file");
    file.close();
    const QString rootBefore = tree->GetRootName();
    tree->LoadStore(notPst, false);
    EXPECT_EQ(tree->model()->rowCount(), 0);
    EXPECT_FALSE(messages.Texts().isEmpty()) << "the handler says why";
    EXPECT_EQ(state.m_bStoreLoaded.load(), 1);
    EXPECT_EQ(tree->GetRootName(), rootBefore) << "a store that did not open names no root";
}

// A large store takes seconds to open (the PST library reads its whole item tree then): it is
// opened on the loader's thread, behind the wait dialog, and the window answers meanwhile.
TEST_F(BrowserOnSupportPst, TheStoreOpensWhileTheWindowAnswers)
{
    QThread* gui = QCoreApplication::instance()->thread();
    std::atomic<bool> openedOnLoader = false;
    std::atomic<int> answered = 0;
    panes.calls.Set([&](const platform::mailapi::CallRecord& call) {
        if (call.object != QStringLiteral("Stores") || call.dispid != platform::mailapi::dispid::kStoresAddPst)
            return;
        openedOnLoader = QThread::currentThread() != gui;
        if (openedOnLoader)
            platform::CallOnThreadOf(QCoreApplication::instance(), [&answered] { ++answered; });
    });
    tree->LoadStore(testing_support::TestDataPath(QStringLiteral("pst/support.pst")), false);
    panes.calls.Set({});
    EXPECT_TRUE(openedOnLoader);
    EXPECT_EQ(answered, 1) << "the window ran a call while the store opened";
    EXPECT_NE(FindFolder(QStringLiteral("Sent Messages")), TVI_NONE);
    EXPECT_EQ(tree->GetRootName(), testing_support::TestDataPath(QStringLiteral("pst/support.pst")));
}

// The main window hands its tree the item list and the preview pane: a listed folder's rows land
// in the window's list, a row click previews in the window's preview, and while a wizard view
// takes the lower pane no page is loaded.
TEST(MainWindowPanes, TheTreeAndTheListWorkWithTheWindowsPanes)
{
    testing_support::TempSystemRoot root;
    testing_support::MessageScript messages;
    CMainFrame frame{std::make_unique<app::ProgramViews>()};
    frame.resize(1200, 800);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    CTreeviewfolders* tree = frame.m_pFolderTree;
    CListviewmails* list = frame.ItemListPane();
    Chtmlpreview* preview = frame.GetPreviewView();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(frame.m_pItemListView, nullptr) << "no source opened yet";
    tree->LoadStore(testing_support::TestDataPath(QStringLiteral("pst/support.pst")), false);
    EXPECT_EQ(frame.m_pItemListView, list);
    const QModelIndexList sent = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole,
                                                      QStringLiteral("Sent Messages"), 1,
                                                      Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(sent.size(), 1);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->LabelRect(tree->ItemFromIndex(sent.constFirst())).center());
    ASSERT_EQ(list->GetListCtrl()->GetItemCount(), kSentMessages);
    const QString firstItem = preview->CurrentPath();
    EXPECT_TRUE(firstItem.endsWith(QStringLiteral(".mht"))) << "the listing previews its first item";

    frame.ShowPageSettingsView();
    list->selectionModel()->select(list->model()->index(2, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list->PreviewFirstSelected();
    EXPECT_EQ(preview->CurrentPath(), firstItem) << "the lower pane shows the page settings";

    frame.ReturnToBrowsing();
    list->PreviewFirstSelected();
    EXPECT_NE(preview->CurrentPath(), firstItem);
    EXPECT_TRUE(preview->CurrentPath().endsWith(QStringLiteral(".mht")));
}

// The browser inside the main window with support.pst open: the tree, the listed folder sorted
// by subject, and an item in the preview. With PAGEVANE_BROWSER_SCREENSHOT set to a file name
// the picture is saved there (docs/browser.png is made this way under Xvfb).
TEST(BrowserPicture, MainWindowWithAPstOpen)
{
    testing_support::TempSystemRoot root;
    testing_support::MessageScript messages;
    CMainFrame frame{std::make_unique<app::ProgramViews>()};
    frame.resize(1400, 850);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    CTreeviewfolders* tree = frame.m_pFolderTree;
    tree->LoadStore(testing_support::TestDataPath(QStringLiteral("pst/support.pst")), false);
    const QModelIndexList sent = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole,
                                                      QStringLiteral("Sent Messages"), 1,
                                                      Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(sent.size(), 1);
    const HTREEITEM sentItem = tree->ItemFromIndex(sent.constFirst());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->LabelRect(sentItem).center());
    CListviewmails* list = frame.ItemListPane();
    ASSERT_EQ(frame.m_pItemListView, list);
    ASSERT_EQ(list->GetListCtrl()->GetItemCount(), kSentMessages);
    list->OnColumnClick(ColSubject);
    const QRect cell = list->visualRect(list->model()->index(3, ColSubject));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_NE(frame.GetPreviewView(), nullptr);
    EXPECT_FALSE(testing_support::PreviewText(*frame.GetPreviewView()).isEmpty());
    EXPECT_TRUE(frame.GetPreviewView()->CurrentPath().endsWith(QStringLiteral(".mht")));

    const QPixmap picture = frame.grab();
    ASSERT_EQ(picture.size(), frame.size());
    const QString target = qEnvironmentVariable("PAGEVANE_BROWSER_SCREENSHOT");
    if (!target.isEmpty()) {
        EXPECT_TRUE(picture.save(target, "PNG"));
    }
}

}  // namespace
