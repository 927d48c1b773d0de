// The conversion view driven offscreen with fake rows, printer and mail store: refusals, a full
// run to the results dialog, Stop (No and Yes), Open and the context menu.
#include "conversion/CBCGPListCtrlEx.h"
#include "conversion/CDlgSaveLocation.h"
#include "conversion/Cviewpagesettings.h"
#include "conversion/Cviewpdfconversion.h"
#include "conversion/Cviewsecuritysettings.h"
#include "shell/RunState.h"
#include "common/TestSupport.h"
#include "QtPrinters.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <functional>
#include <mutex>
#include <vector>

namespace {

using testing_support::MessageScript;

// One object stands in for the services, the printer side and the mail side at once. Printer() and
// Mail() return this same object, so whatever the view's run does through either side lands on
// these counters and fields. It records the options of BeginRun, counts monitor-name and purge
// calls, and can hold the print at holdAt or fail the print at failAt.
class FakeServices : public conversion::ConversionServices,
                     public conversion::RunPrinterSide,
                     public mailstore::RunMailSide {
public:
    // Every print writes to this one path, and OutputFile reports it to the run.
    explicit FakeServices(QString output) : m_output(std::move(output)) {}

    // Rows: one per selected item, with its EntryID.
    void FillFolderRows(ListControl& list) override
    {
        // In folder scope each entry of folders becomes one row, appended at the end of the list
        // with the status "Pending.".
        for (const QString& folder : folders) {
            const int row = list.InsertItem(list.GetItemCount(), folder);
            list.SetItemText(row, FolderStatus, QStringLiteral("Pending."));
        }
    }
    void FillItemRows(ListControl& list, const TextMultiMap& selected) override
    {
        // Rows follow the multimap's own order. The entry ID goes into both the Subject and the
        // EntryID cells, so a test can tell which key a row holds.
        for (const auto& [folder, entryId] : selected) {
            const int row = list.InsertItem(list.GetItemCount(), folder);
            list.SetItemText(row, MailSubject, entryId);
            list.SetItemText(row, MailEntryID, entryId);
            list.SetItemText(row, MailStatus, QStringLiteral("Pending."));
        }
    }
    conversion::RunPrinterSide& Printer() override { return *this; }
    mailstore::RunMailSide& Mail() override { return *this; }
    // Counts the calls, so a test can tell whether a run began: a refused run leaves this at 0 and
    // a full run leaves it at 1.
    void SetMonitorNames() override { ++monitorNames; }
    // The purged hook runs inside the purge. A test can use it to read the stop flag at that
    // moment, or to release a held print.
    void PurgePrinterQueue() override
    {
        ++purges;
        if (purged)
            purged();
    }

    void BeginRun(const conversion::RunOptions& options) override { begun = options; }
    int InitParams(int) override { return 1; }
    // This runs on the run's thread. At holdAt it marks itself held, wakes any waiter and then
    // blocks until Release sets m_released. The test thread polls Held() meanwhile. The print then
    // returns 0, as a print that was ended by the purge would.
    int PrintPdfAuto(int index) override
    {
        if (index == holdAt) {
            std::unique_lock lock(m_lock);
            m_held = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_released; });
            return 0;  // the print saw the stop request
        }
        // The failAt print returns 0 without writing anything, so its row ends as "Failed.".
        if (index == failAt)
            return 0;
        // Any other print overwrites the single output file with a minimal PDF and returns 1, and
        // the run then takes that file as this key's result.
        QFile file(m_output);
        file.open(QIODevice::WriteOnly);
        file.write("%PDF-1.4\n%%EOF\n");
        return 1;
    }
    QString OutputFile() const override { return m_output; }
    // The title feeds the file name, so key e0 is saved as "Subject e0.pdf", which the full-run
    // test checks.
    QString GetItemFileTitle(const QString& entryId) override { return QStringLiteral("Subject ") + entryId; }
    int SaveItemAttachments(const QString&) override { return 1; }

    // Held, Release and the held print all use the same lock, so the flags are read and written
    // without a race between the test thread and the run's thread.
    bool Held()
    {
        std::lock_guard lock(m_lock);
        return m_held;
    }
    // Release wakes the print blocked in PrintPdfAuto. Until it is called, that print never
    // returns.
    void Release()
    {
        std::lock_guard lock(m_lock);
        m_released = true;
        m_changed.notify_all();
    }

    QStringList folders;
    // The value -1 matches no index, since indexes start at 0. With it, no print is held and no
    // print fails.
    int holdAt = -1;
    int failAt = -1;
    int monitorNames = 0;
    int purges = 0;
    // Left empty by default, and PurgePrinterQueue calls it only when it has been set.
    std::function<void()> purged;
    conversion::RunOptions begun;

private:
    QString m_output;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_released = false;
};

// The member order matters. dir comes before services, whose output path is made from it, and
// state comes before pageSettings and view, which are both built on it.
struct ViewFixture {
    QTemporaryDir dir;
    RunState state;
    Cviewpagesettings pageSettings{state};
    Cviewsecuritysettings securitySettings;
    Cviewpdfconversion view{state, pageSettings, securitySettings};
    std::shared_ptr<FakeServices> services = std::make_shared<FakeServices>(dir.filePath(QStringLiteral("temp")));
    MessageScript messages;

    // The destination folder is made and typed into the page settings before OnNext, so the page
    // takes a path that exists. The refusal test deletes it only after this point. The view is
    // sized and shown so that the isVisible checks mean something.
    ViewFixture()
    {
        QDir().mkpath(dir.filePath(QStringLiteral("out")));
        pageSettings.m_editPath->setText(dir.filePath(QStringLiteral("out")));
        pageSettings.OnNext();
        view.SetServices(services);
        view.resize(1000, 600);
        view.show();
        state.m_nPhase = Wizard;
    }

    // Makes count keys, e0 to e(count-1), all under the one folder key "Inbox\\". The multimap
    // keeps every one of them. A count of 0 leaves the selection empty, which is the "no rows"
    // refusal.
    void SelectItems(int count)
    {
        TextMultiMap selected;
        for (int i = 0; i < count; ++i)
            selected.emplace(QStringLiteral("Inbox\\"), QStringLiteral("e%1").arg(i));
        state.m_SelectedItems.Set(selected);
        state.m_nScope = Items;
    }

    // The run shows the results dialog at its end. This returns false after 20 s without it, which
    // lets the ASSERT at the call site fail instead of hanging.
    bool WaitForResults()
    {
        return QTest::qWaitFor([&] { return view.m_dlgResult->isVisible(); }, 20000);
    }
    QString Status(int row) const { return view.m_listMails->GetItemText(row, MailStatus); }
};

// Each case uses a fresh fixture. The refusal arrives only after StartConversion has returned, so
// the test first sees the view busy, then waits for the message, then checks that the view is idle
// again with Back shown and that no run began (monitorNames stays 0).
TEST(ConversionView, RefusesARunWithoutRowsOrDestination)
{
    struct Case {
        const char* name;
        int items;
        bool removeDestination;
        QString message;
    };
    const std::vector<Case> cases = {
        {.name = "no rows",
         .items = 0,
         .removeDestination = false,
         .message = QStringLiteral("No file(s) selected for conversion.")},
        {.name = "destination deleted after the page",
         .items = 2,
         .removeDestination = true,
         .message = QStringLiteral("Provide a valid output directory path.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewFixture f;
        f.SelectItems(c.items);
        if (c.removeDestination)
            QDir(f.dir.filePath(QStringLiteral("out"))).removeRecursively();
        f.view.StartConversion();
        EXPECT_EQ(f.state.m_busy.IsIdle(), false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.messages.Texts().isEmpty(); }, 10000));
        EXPECT_EQ(f.messages.Texts(), QStringList{c.message});
        // Only the icon bits of the flags are compared: the message must show the hand icon.
        EXPECT_EQ(f.messages.Shown()[0].flags & platform::kIconMask, platform::MB_ICONHAND);
        EXPECT_TRUE(f.view.m_btnBack->isVisible());
        EXPECT_FALSE(f.view.m_btnStop->isVisible());
        EXPECT_FALSE(f.view.m_btnWait->isVisible());
        EXPECT_EQ(f.state.m_busy.IsIdle(), true);
        EXPECT_TRUE(f.view.m_Items.isEmpty());
        EXPECT_EQ(f.services->monitorNames, 0);
    }
}

// Three keys, with the print of index 1 failing. Page size index 1 must reach BeginRun as
// paperSize 1. While the rows are being filled, the view shows Wait but not Stop.
TEST(ConversionView, RunsTheSelectedItemsToTheResultsDialog)
{
    ViewFixture f;
    f.SelectItems(3);
    f.services->failAt = 1;
    f.pageSettings.m_cmbPageSize->setCurrentIndex(1);
    QSignalSpy started(&f.view, &Cviewpdfconversion::RunStarted);
    QSignalSpy finished(&f.view, &Cviewpdfconversion::RunFinished);
    f.view.StartConversion();
    EXPECT_TRUE(f.view.m_btnWait->isVisible());
    EXPECT_FALSE(f.view.m_btnStop->isVisible()) << "no Stop while the rows are filled";
    ASSERT_TRUE(f.WaitForResults());

    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(f.services->monitorNames, 1);
    EXPECT_EQ(f.services->begun.paperSize, 1);
    EXPECT_EQ(f.services->begun.keys, (QStringList{QStringLiteral("e0"), QStringLiteral("e1"), QStringLiteral("e2")}));
    EXPECT_EQ(f.state.m_nPhase.load(), Converting);
    EXPECT_EQ(f.Status(0), QStringLiteral("Done."));
    EXPECT_EQ(f.Status(1), QStringLiteral("Failed."));
    EXPECT_EQ(f.Status(2), QStringLiteral("Done."));
    const QString first = f.view.m_listMails->GetItemText(0, MailDestinationPath);
    EXPECT_TRUE(first.endsWith(QStringLiteral("/Subject e0.pdf"))) << first.toStdString();
    EXPECT_TRUE(QFile::exists(first));
    EXPECT_TRUE(f.view.m_listMails->GetItemText(1, MailDestinationPath).isEmpty());
    EXPECT_EQ(f.view.m_dlgResult->m_strSuccessText, QStringLiteral("Total success : 2 files"));
    // With one failure the text reads "1 file", singular; with two successes it reads "2 files".
    EXPECT_EQ(f.view.m_dlgResult->m_strFailText, QStringLiteral("Total Fail : 1 file"));
    // The output folder is a dated folder under the chosen destination, and its name starts with
    // "Pagevane ".
    EXPECT_TRUE(f.view.m_dlgResult->m_strOutputFolder.startsWith(f.dir.filePath(QStringLiteral("out/Pagevane "))));
    EXPECT_EQ(f.state.m_busy.IsIdle(), false) << "busy until the results dialog is closed";

    // Clicking the dialog's button, found by its object name, closes the dialog. Only then are
    // RunFinished emitted and the busy state cleared.
    f.view.m_dlgResult->findChild<QPushButton*>(QStringLiteral("1017"))->click();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(f.state.m_busy.IsIdle(), true);
    EXPECT_TRUE(f.view.m_btnBack->isVisible());
    EXPECT_FALSE(f.view.m_btnStop->isVisible());

    // Open on each kind of row.
    QStringList opened;
    // Open is redirected to a recorder, so no real file is opened during the test.
    f.view.m_openFile = [&](const QString& path) { opened << path; };
    f.view.m_listMails->selectRow(0);
    f.view.OnOpen();
    f.view.OnListDoubleClick();
    // Both OnOpen and the double click open row 0's saved PDF, which gives two entries of the same
    // path.
    EXPECT_EQ(opened, (QStringList{first, first}));
    f.view.m_listMails->selectRow(1);
    f.view.OnOpen();
    f.view.OnListDoubleClick();
    EXPECT_EQ(opened.size(), 2) << "a row that is not done has no path to open";
    // A failed row has no destination path, so neither call opens anything, and across the two
    // calls the script holds a single "File not Found.".
    EXPECT_EQ(f.messages.Texts(), QStringList{QStringLiteral("File not Found.")});

    QSignalSpy back(&f.view, &Cviewpdfconversion::BackToBrowsingRequested);
    f.view.m_btnBack->click();
    EXPECT_EQ(back.count(), 1);
    // Back hands the view over to browsing and sets the status text to Done, while the mail list
    // keeps its three rows.
    EXPECT_EQ(f.state.m_nPhase.load(), Browsing);
    EXPECT_EQ(f.state.m_nStatusText.load(), Done);
    EXPECT_EQ(f.view.m_listMails->rowCount(), 3) << "the item list keeps its rows";
}

// Row 0 finishes and the print of row 1 blocks. A Stop answered No leaves the flag at 0, purges
// nothing and keeps Stop shown. A Stop answered Yes sets the flag before the purge, which is why
// the hook reads 1 and row 1 ends "Stopped." rather than "Failed.".
TEST(ConversionView, StopAnsweredNoChangesNothingAndYesStopsAtTheCurrentRow)
{
    ViewFixture f;
    f.SelectItems(5);
    f.services->holdAt = 1;
    f.view.StartConversion();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.services->Held(); }, 10000));
    EXPECT_TRUE(f.view.m_btnStop->isVisible());
    EXPECT_EQ(f.state.m_nStatusText.load(), Wait);

    f.messages.QueueAnswer(platform::IDNO);
    f.view.m_btnStop->click();
    EXPECT_EQ(f.view.m_bStop.load(), 0);
    EXPECT_EQ(f.services->purges, 0);
    EXPECT_TRUE(f.view.m_btnStop->isVisible());

    f.messages.QueueAnswer(platform::IDYES);
    // #16: the purge fails the running job at once; the request is already set by then, so the
    // row is stopped, not failed.
    int stopAtPurge = -1;
    f.services->purged = [&] { stopAtPurge = f.view.m_bStop.load(); };
    f.view.m_btnStop->click();
    EXPECT_EQ(stopAtPurge, 1);
    EXPECT_EQ(f.view.m_bStop.load(), 1);
    EXPECT_TRUE(f.state.ConversionStopRequested());
    EXPECT_EQ(f.services->purges, 1);
    // After a confirmed Stop, the view shows Wait in place of Stop until the run has ended.
    EXPECT_TRUE(f.view.m_btnWait->isVisible());
    EXPECT_FALSE(f.view.m_btnStop->isVisible());
    const auto asked = f.messages.Shown();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].text, QStringLiteral("Are you sure you want to stop conversion?"));
    EXPECT_EQ(asked[1].flags, platform::MB_YESNO | platform::MB_ICONQUESTION);

    f.services->Release();
    ASSERT_TRUE(f.WaitForResults());
    EXPECT_EQ(f.Status(0), QStringLiteral("Done."));
    EXPECT_EQ(f.Status(1), QStringLiteral("Stopped."));
    for (int row = 2; row < 5; ++row)
        EXPECT_EQ(f.Status(row), QStringLiteral("Pending."));
    EXPECT_EQ(f.state.m_nStatusText.load(), Stopped);
    EXPECT_TRUE(f.view.m_btnBack->isVisible());
    EXPECT_EQ(f.view.m_dlgResult->m_strSuccessText, QStringLiteral("Total success : 1 file"));
    // Row 0's print wrote the output file. After the stopped run that file no longer exists, so
    // the run removes the printer's output.
    EXPECT_FALSE(QFile::exists(f.services->OutputFile()));

    // Open on a stopped and on a pending row.
    f.messages.Clear();
    f.view.m_listMails->selectRow(1);
    f.view.OnOpen();
    f.view.m_listMails->selectRow(3);
    f.view.OnOpen();
    EXPECT_EQ(f.messages.Texts(), (QStringList{QStringLiteral("File Conversion Stopped."),
                                               QStringLiteral("File still not converted. Try later.")}));
    // Closes the results dialog before the fixture goes.
    f.view.m_dlgResult->accept();
}

// #17: the view destroyed while its run's job is held in the printer (the port holds a job for
// up to its time-out of 300 s). The view stops the run as Stop does, purging the queue, which
// ends the job; it waits for the run and goes without deleting a running thread (which aborts).
TEST(ConversionView, DestroyedDuringALongJobPurgesTheQueueAndWaitsForTheRun)
{
    // The fixture lives on the heap so the test can destroy the view in the middle of the run. The
    // services copy keeps the fake alive after that, so its counters can still be read.
    auto f = std::make_unique<ViewFixture>();
    const std::shared_ptr<FakeServices> services = f->services;
    f->SelectItems(3);
    services->holdAt = 1;
    std::atomic<int> stopAtPurge{-1};
    // Releasing the held print from inside the purge is what lets the run end during the view's
    // destruction. Reading m_bStop here shows the stop request was set before the purge ran. The
    // hook captures raw pointers, and it is called while the view still exists.
    services->purged = [&stopAtPurge, view = &f->view, printer = services.get()] {
        stopAtPurge = view->m_bStop.load();
        printer->Release();
    };
    f->view.StartConversion();
    ASSERT_TRUE(QTest::qWaitFor([&] { return services->Held(); }, 10000));
    EXPECT_EQ(services->purges, 0);

    f.reset();
    EXPECT_EQ(services->purges, 1);
    EXPECT_EQ(stopAtPurge.load(), 1);    // the request was set before the purge ended the job
    // Only the test's own copy of the services is left, so both the view and the run have let go
    // of theirs.
    EXPECT_EQ(services.use_count(), 1);  // the run has gone with the view
}

// Folder scope: the folder names become the run's keys, the folder list is shown in place of the
// mail list, and Back empties the folder list, unlike the mail list.
TEST(ConversionView, FolderScopeShowsTheFolderList)
{
    ViewFixture f;
    f.state.m_nScope = Folders;
    f.services->folders = {QStringLiteral("Inbox"), QStringLiteral("Inbox\\Old")};
    f.view.StartConversion();
    ASSERT_TRUE(f.WaitForResults());
    EXPECT_TRUE(f.view.m_listFolders->isVisible());
    EXPECT_FALSE(f.view.m_listMails->isVisible());
    EXPECT_EQ(f.services->begun.keys, (QStringList{QStringLiteral("Inbox"), QStringLiteral("Inbox\\Old")}));
    EXPECT_EQ(f.view.m_listFolders->GetItemText(0, FolderStatus), QStringLiteral("Done."));
    EXPECT_EQ(f.view.m_listFolders->GetItemText(1, FolderStatus), QStringLiteral("Done."));
    f.view.m_dlgResult->accept();
    f.view.m_btnBack->click();
    EXPECT_EQ(f.view.m_listFolders->rowCount(), 0) << "Back empties the folder list";
}

// A right-click below the only row opens no menu. A right-click on the row's centre opens the menu
// and makes that row the selection mark. The menu is hidden again afterwards.
TEST(ConversionView, ContextMenuOnlyOnARowWhichItSelects)
{
    ViewFixture f;
    f.view.m_listMails->InsertItem(0, QStringLiteral("Inbox"));
    f.view.m_listMails->SetItemText(0, MailStatus, QStringLiteral("Pending."));
    f.view.OnListContextMenu(QPoint(5, f.view.m_listMails->viewport()->height() - 2));
    EXPECT_FALSE(f.view.m_menuPopup->isVisible());
    const QRect rowRect = f.view.m_listMails->visualRect(f.view.m_listMails->model()->index(0, 0));
    f.view.OnListContextMenu(rowRect.center());
    EXPECT_TRUE(f.view.m_menuPopup->isVisible());
    EXPECT_EQ(f.view.m_listMails->GetSelectionMark(), 0);
    f.view.m_menuPopup->hide();
}

// Checks the column headers of both lists, the hidden EntryID column and the destination column's
// width. Both lists are looked up by object name. At a width of 1000 the list keeps a 50-pixel
// margin on each side, since 50 + 900 + 50 = 1000.
TEST(ConversionView, ListsAndColumns)
{
    ViewFixture f;
    QStringList mailHeaders, folderHeaders;
    for (int i = 0; i < f.view.m_listMails->columnCount(); ++i)
        mailHeaders << f.view.m_listMails->horizontalHeaderItem(i)->text();
    for (int i = 0; i < f.view.m_listFolders->columnCount(); ++i)
        folderHeaders << f.view.m_listFolders->horizontalHeaderItem(i)->text();
    EXPECT_EQ(mailHeaders,
              (QStringList{QStringLiteral("Folder Name"), QStringLiteral("Sender"), QStringLiteral("Subject"),
                           QStringLiteral("To"), QStringLiteral("CC"), QStringLiteral("BCC"), QStringLiteral("Create"),
                           QStringLiteral("EntryID"), QStringLiteral("Status"), QStringLiteral("Destination Path")}));
    EXPECT_TRUE(f.view.m_listMails->isColumnHidden(MailEntryID));
    EXPECT_EQ(f.view.m_listMails->columnWidth(MailDestinationPath), 248);
    EXPECT_EQ(folderHeaders, (QStringList{QStringLiteral("Folder Name"), QStringLiteral("Status"),
                                          QStringLiteral("Subject"), QStringLiteral("Progress (%)")}));
    EXPECT_EQ(f.view.findChild<CBCGPListCtrlEx*>(QStringLiteral("207")), f.view.m_listMails);
    EXPECT_EQ(f.view.findChild<CBCGPListCtrlEx*>(QStringLiteral("310")), f.view.m_listFolders);
    EXPECT_EQ(f.view.m_listMails->geometry(), QRect(50, 50, 900, 450));
    EXPECT_EQ(f.view.m_btnBack->geometry(), QRect(850, 540, 100, 28));
    // At 501 pixels wide, both the list and the layout keep the geometry they had at 1000.
    f.view.resize(501, 700);
    EXPECT_EQ(f.view.m_listMails->geometry(), QRect(50, 50, 900, 450)) << "nothing moves below 502 pixels";
}

}  // namespace
