// Folder conversion on the in-memory store, driven through a real conversion run: the rows of
// the checked folders, the progress texts, skipped meeting requests, stop, failures that stay
// with their item, and the attachment names on disk. The printer's output is written by a print
// job sink (the real pipeline is covered by FolderConversionRealTest).
#include "mailstore/CZorlaOutlookHandler.h"

#include "conversion/ConversionWorker.h"
#include "mailstore/AttachmentNaming.h"
#include "mailstore/ListColumns.h"
#include "pdfprinter/PrintJob.h"
#include "platform/dispatch/DispatchFailure.h"
#include "platform/mailapi/MailLibrary.h"
#include "platform/mailapi/ItemPrint.h"
#include "platform/mailapi/MemoryStore.h"
#include "platform/mailapi/StoreObject.h"
#include "platform/system/SystemPaths.h"
#include "mailstore/PathHelpers.h"
#include "shell/RunState.h"
#include "common/TestSupport.h"
#include "MailstoreTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <map>
#include <optional>
#include <vector>

using platform::mailapi::CallRecord;
using platform::mailapi::ItemField;
using platform::mailapi::MemoryStore;

namespace {

// Name under which each test registers its in-memory store description; TearDown unregisters it,
// so every test opens a store built from its own description.
const QString kStoreName = QStringLiteral("folder-conversion");

// Every cell write of the folder list, in order.
class RecordingList : public mailstore_test::FakeList {
public:
    // Records the write before passing it to FakeList, so a test sees every text a cell went
    // through, such as each progress step, and not only the cell's final text.
    bool SetItemText(int row, int column, const QString& text) override
    {
        writes.push_back({row, column, text});
        return FakeList::SetItemText(row, column, text);
    }
    // Gives the texts written to `column` in write order, across all rows and with repeats;
    // RunListed clears `writes` before each run, so only the latest run is covered.
    QStringList Column(int column) const
    {
        QStringList texts;
        for (const Write& w : writes) {
            if (w.column == column)
                texts << w.text;
        }
        return texts;
    }
    // One recorded cell write: the row, the column and the text written.
    struct Write {
        int row;
        int column;
        QString text;
    };
    std::vector<Write> writes;
};

// The printer side of a run over the handler: a folder row is handed to ConvertFolderItems, as
// the engine's PrintPdfAuto does; an item row is "printed" by writing a small finished PDF.
class HandlerPrinter : public conversion::RunPrinterSide {
public:
    // Keeps a reference to the handler; the fixture declares m_handler before m_printer, so the
    // handler is constructed first and outlives this object.
    explicit HandlerPrinter(CZorlaOutlookHandler& handler) : m_handler(handler) {}
    void BeginRun(const conversion::RunOptions&) override {}
    // Accepts the parameters of every row, so the run always goes on to PrintPdfAuto.
    int InitParams(int) override { return 1; }
    // In folder scope the row index and the shared job go to ConvertFolderItems and the result is
    // kept; only a result of 1 counts as printed, so both -1 (stopped) and 0 (folder failed)
    // report 0. In item scope a minimal PDF is written to the job's output file, and 0 is reported
    // when that file cannot be opened.
    int PrintPdfAuto(int index) override
    {
        if (folders) {
            folderResults.push_back(m_handler.ConvertFolderItems(index, job));
            return folderResults.back() == 1 ? 1 : 0;
        }
        // Item scope: the row's item counts as printed once this file exists.
        QFile file(job.g_strGsOutputFile);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write("%PDF-1.4\n%%EOF\n");
        return 1;
    }
    // The run reads the printed PDF from this path, the same file that the fixture's print job
    // sink and the item-scope branch write.
    QString OutputFile() const override { return job.g_strGsOutputFile; }

    // SetUp points its output file into the temporary working folder and sets the paper size.
    pdfprinter::PrintJob job;  // the run's job
    // Set by RunListed before each run to pick folder or item behaviour in PrintPdfAuto.
    bool folders = true;
    // One result per folder row, in row order; tests clear it when they reuse the fixture.
    std::vector<int> folderResults;

private:
    CZorlaOutlookHandler& m_handler;
};

class HandlerMail : public mailstore::RunMailSide {
public:
    // `stop` is the fixture's m_stop, the same flag the run and the handler's state read.
    HandlerMail(CZorlaOutlookHandler& handler, std::atomic<int>& stop) : m_handler(handler), m_stop(stop) {}
    QString GetItemFileTitle(const QString& entryId) override { return m_handler.GetItemFileTitle(entryId); }
    // Adds three test controls around the handler call: a stop, a callback and a disk-size limit.
    // It records each result in order. Tests expect 1 when the attachments are saved, 0 outside a
    // run or for an unknown item, -1 once stopped and -2 when an attachment fails.
    int SaveItemAttachments(const QString& entryId) override
    {
        // Stop is set before the handler is called, so the handler sees it on entry; the test then
        // expects -1 and no attachment folder.
        if (stopBeforeAttachments)
            m_stop = 1;
        if (beforeAttachments)
            beforeAttachments();
        // The limit lasts only for this block, so only the attachment writes are limited and the
        // item's PDF is written without a limit.
        if (diskRoom >= 0) {
            // The disk is full while the attachments are saved: no file grows past diskRoom.
            testing_support::FileSizeLimit full(diskRoom);
            results.push_back(m_handler.SaveItemAttachments(entryId));
        } else {
            results.push_back(m_handler.SaveItemAttachments(entryId));
        }
        return results.back();
    }
    QString AttachmentError() const override { return m_handler.AttachmentError(); }
    void SetConvertedFileSink(mailstore::ConvertedFileSink* run) override { m_handler.SetConvertedFileSink(run); }
    bool stopBeforeAttachments = false;
    std::function<void()> beforeAttachments;
    // Size in bytes that no file may grow past while attachments are saved.
    qint64 diskRoom = -1;  // -1: the disk has room
    std::vector<int> results;

private:
    CZorlaOutlookHandler& m_handler;
    std::atomic<int>& m_stop;
};

// Builds one message of a MemoryStore description; the default class is a plain note, and the body
// "Body of <subject>" is what a test looks for in an attached item's ".mht".
QJsonObject Message(const QString& subject, const QString& messageClass = QStringLiteral("IPM.Note"))
{
    return QJsonObject{{QStringLiteral("subject"), subject},
                       {QStringLiteral("message_class"), messageClass},
                       {QStringLiteral("sender_name"), QStringLiteral("Ann Example")},
                       {QStringLiteral("body"), QStringLiteral("Body of ") + subject}};
}

// Numbers each attachment's data text from 1 in list order, so {a.txt, a.txt, b.doc} hold "data
// 1", "data 2" and "data 3"; tests read a file's contents to tell which attachment was saved under
// which name.
QJsonObject WithAttachments(QJsonObject message, const QStringList& names)
{
    QJsonArray attachments;
    int i = 0;
    for (const QString& name : names)
        attachments.append(QJsonObject{{QStringLiteral("filename"), name},
                                       {QStringLiteral("data_text"), QStringLiteral("data %1").arg(++i)}});
    message.insert(QStringLiteral("attachments"), attachments);
    return message;
}

// `message` with `attachment` appended to its attachments.
QJsonObject Attach(QJsonObject message, const QJsonObject& attachment)
{
    // A message without attachments yields an empty array here, so the new attachment is simply
    // the first; otherwise it comes after the existing ones.
    QJsonArray attachments = message.value(QStringLiteral("attachments")).toArray();
    attachments.append(attachment);
    message.insert(QStringLiteral("attachments"), attachments);
    return message;
}

// An attached item: `message` attached as an item (saved as "<subject>.mht").
QJsonObject AttachedItem(const QJsonObject& message)
{
    return QJsonObject{{QStringLiteral("message"), message}};
}

// A folder with its messages and, by default, no child folders.
QJsonObject Folder(const QString& name, const QJsonArray& messages, const QJsonArray& children = {})
{
    return QJsonObject{
        {QStringLiteral("name"), name}, {QStringLiteral("messages"), messages}, {QStringLiteral("folders"), children}};
}

// Subjects run "<prefix> 1" to "<prefix> count"; a count of 0 gives an empty array, an empty
// folder.
QJsonArray Notes(int count, const QString& prefix = QStringLiteral("Note"))
{
    QJsonArray messages;
    for (int i = 1; i <= count; ++i)
        messages.append(Message(QStringLiteral("%1 %2").arg(prefix).arg(i)));
    return messages;
}

// A file that cannot be opened reads as empty, so it never matches expected contents such as "data
// 1".
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file and folder below `folder`, relative, sorted.
QStringList Tree(const QString& folder)
{
    QStringList entries;
    // Hidden entries are included, so a saved dot file would show; each path is made relative to
    // `folder` and the list is sorted, so comparisons do not depend on directory order.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(folder).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

// Each test builds a store, runs rows through a real ConversionWorker against the handler, then
// checks list writes, row statuses, run state and the files under the dated folder.
class FolderConversionTest : public ::testing::Test {
protected:
    // The working folder must exist before the job's output file is placed in it; the stop pointer
    // links the handler's state to m_stop, and the destination must exist so the run can make its
    // dated folder inside it.
    void SetUp() override
    {
        ASSERT_TRUE(platform::CreateWorkingFolder());
        m_printer.job.g_strGsOutputFile = m_root.WorkingFolder() + QStringLiteral("/temp");
        m_printer.job.g_strPaperSize = QStringLiteral("A4");
        m_state.m_pConversionStop = &m_stop;
        m_state.m_nScope = Folders;
        m_destination = m_dir.filePath(QStringLiteral("out"));
        QDir().mkpath(m_destination);
    }

    // Clears the state's pointer to m_stop and unregisters the store so the next test can register
    // its own.
    void TearDown() override
    {
        m_state.m_pConversionStop = nullptr;
        MemoryStore::Unregister(kStoreName);
    }

    // The handler gets a dispatch driver over a StoreObject built with m_library's options, so
    // every store call passes through the callHook (m_onCall) and every print job reaches the
    // printJobSink.
    void OpenStore(const QJsonArray& folders)
    {
        const QJsonObject description{{QStringLiteral("store_name"), QStringLiteral("Folder test")},
                                      {QStringLiteral("folders"), folders}};
        MemoryStore::Register(kStoreName, QJsonDocument(description).toJson());
        m_store = MemoryStore::Open(kStoreName);
        m_handler.SetStore(
            COleDispatchDriver(std::make_shared<platform::mailapi::StoreObject>(m_library.Options(), m_store)));
    }

    // EntryIDs of the items of the first-level folder `index`.
    QStringList EntryIds(int index) const
    {
        // Reads the IDs straight from m_store, not through the handler, so the call hook and
        // m_onCall are not involved.
        QStringList ids;
        auto folder = m_store->RootFolder()->Folder(index);
        for (int i = 0; i < folder->MessageCount(); ++i)
            ids << folder->Message(i)->Field(ItemField::EntryId).ToText();
        return ids;
    }

    // Runs the folder rows `paths` (or the item keys, `folders` false) through a conversion run.
    void Run(const QStringList& keys, bool folders = true)
    {
        // Rows are cleared first so row indices start at 0 and match the positions of `keys`,
        // which m_statuses is keyed by.
        m_list.rows.clear();
        for (const QString& key : keys)
            m_list.InsertItem(m_list.GetItemCount(), key, -1);
        RunListed(keys, folders);
    }

    // Runs the rows of the checked folders of `tree`, as the conversion view makes them.
    void RunCheckedFolders(mailstore_test::FakeTree& tree)
    {
        // The handler builds the rows; the FolderName text of each row becomes a key, so the run
        // gets the folder paths the handler wrote.
        m_list.rows.clear();
        m_handler.AddCheckedFoldersToConversionList(&m_list, tree.GetRootItem(), &tree);
        QStringList keys;
        for (int row = 0; row < m_list.GetItemCount(); ++row)
            keys << m_list.GetItemText(row, FolderName);
        RunListed(keys, true);
    }

    // Sets the scope on both the shared state and the run options, clears the recorded writes so
    // Column covers this run only, runs synchronously, and keeps the last status per row from the
    // RowStatusChanged signals.
    void RunListed(const QStringList& keys, bool folders)
    {
        m_state.m_nScope = folders ? Folders : Items;
        m_printer.folders = folders;
        m_list.writes.clear();
        conversion::RunOptions options;
        options.keys = keys;
        options.scope = folders ? Folders : Items;
        options.destination = m_destination;
        ConversionWorker run(options, m_printer, m_mail, m_stop, m_state);
        // A fixed clock fixes the dated folder's name; Dated() builds the same path and must stay
        // in step with this time.
        run.m_clock = [] { return QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::LocalTime); };
        if (folders)
            run.SetFolderList(&m_list);
        // The spy is connected before Run, so it records every status signal emitted during the
        // run; a later signal for a row overwrites an earlier one in m_statuses.
        QSignalSpy status(&run, &ConversionWorker::RowStatusChanged);
        run.Run();
        m_statuses.clear();
        for (const QList<QVariant>& args : status)
            m_statuses[args.at(0).toInt()] = args.at(1).toString();
    }

    // Path of the folder the run makes inside the destination for the fixed clock time.
    QString Dated() const { return m_destination + QStringLiteral("/Pagevane March05_2024"); }

    testing_support::TempSystemRoot m_root;
    testing_support::MessageScript m_messages;
    QTemporaryDir m_dir;
    QString m_destination;
    RunState m_state;
    // Shared by the run state, HandlerMail, the ConversionWorker and the tests' own hooks; tests
    // that stop a run reset it before the next run.
    std::atomic<int> m_stop{0};
    int m_pauses = 0;
    // The pause hook counts every wait for printer output; after 50 it fails the test and sets
    // stop, so a wait for output that never comes ends instead of hanging.
    CZorlaOutlookHandler m_handler{&m_state, {.pause = [this](int) {
                                       if (++m_pauses > 50) {
                                           ADD_FAILURE() << "the output wait never ended";
                                           m_stop = 1;
                                       }
                                   }}};
    // Declared after m_handler so the reference they take is to an already constructed handler.
    HandlerPrinter m_printer{m_handler};
    HandlerMail m_mail{m_handler, m_stop};
    RecordingList m_list;
    std::shared_ptr<MemoryStore> m_store;
    // Filled by RunListed, row index to the last status text emitted for it.
    std::map<int, QString> m_statuses;  // row -> last status
    // Counts print jobs the sink receives; the count is 1 for the first job and is what m_onJob
    // receives.
    int m_jobs = 0;
    // Set by a test to decide per job whether its output is written.
    std::function<bool(int job)> m_onJob;  // false: the job leaves no output
    // Set by a test to watch store calls; it may throw DispatchFailure to make that call fail.
    std::function<void(const CallRecord&)> m_onCall;
    // The store's objects: calls go to m_onCall; the printer's output is the job's PDF, unless
    // the test says otherwise.
    platform::mailapi::MailLibrary m_library{{
        .callHook =
            [this](const CallRecord& call) {
                // Calls go on unchanged unless a test set m_onCall.
                if (m_onCall)
                    m_onCall(call);
            },
        .printJobSink =
            [this](const QString&, const QByteArray& job) {
                // Counted before m_onJob is asked, so a job that leaves no output still counts;
                // the stop test expects 2.
                ++m_jobs;
                if (m_onJob && !m_onJob(m_jobs))
                    return;
                // The job's bytes become the output file the run reads; when m_onJob returns false
                // this is skipped and no output appears for that job.
                QFile file(m_printer.job.g_strGsOutputFile);
                if (file.open(QIODevice::WriteOnly))
                    file.write(job);
            },
    }};
};

// Builds a tree by hand with mixed check states and checks which folders become rows, in which
// order, with which path, status and key.
TEST_F(FolderConversionTest, RowsForTheCheckedFoldersDepthFirstWithTheirEntryIds)
{
    mailstore_test::FakeTree tree;
    const HTREEITEM root = tree.InsertItem(QStringLiteral("Folder test"), 0, 0, TVI_NONE);
    tree.SetItemKey(root, QStringLiteral("id:root"));
    const auto add = [&](const char* name, HTREEITEM parent, int state) {
        const HTREEITEM item = tree.InsertItem(QLatin1String(name), 10, 10, parent);
        tree.SetCheckState(item, state);
        tree.SetItemKey(item, QStringLiteral("id:") + QLatin1String(name));
        return item;
    };
    // In this tree a node with state 3 gets its own row, a node with state 2 only passes on its
    // children, and a node with state 1 gives no row but its checked children still do.
    tree.SetCheckState(root, 3);
    const HTREEITEM inbox = add("Inbox", root, 3);
    add("Old", inbox, 3);
    const HTREEITEM sent = add("Sent Items", root, 2);
    add("2019", sent, 3);
    add("2020", sent, 1);
    const HTREEITEM drafts = add("Drafts", root, 1);
    add("Folder test", drafts, 3);  // named like the store: still a path component
    // Both lists start with a stale entry; the final checks show that filling the conversion list
    // empties them.
    m_state.m_Converted.Set({QStringLiteral("old")});
    m_state.m_Failed.Set({QStringLiteral("old")});

    mailstore_test::FakeList list;
    // A successful fill reports 1.
    EXPECT_EQ(m_handler.AddCheckedFoldersToConversionList(&list, root, &tree), 1);

    QStringList rows;
    // Each row is flattened to "name|status|key"; names below the root are paths joined with a
    // backslash, and the root row carries the store's own name.
    for (const auto& row : list.rows)
        rows << row.text.at(0) + QLatin1Char('|') + row.text.at(1) + QLatin1Char('|') + row.data;
    // NOTE: the checked root is a row of its own, for the items of the store's top folder (#15).
    EXPECT_EQ(
        rows,
        (QStringList{QStringLiteral("Folder test|Pending.|id:root"), QStringLiteral("Inbox|Pending.|id:Inbox"),
                     QStringLiteral("Inbox\\Old|Pending.|id:Old"), QStringLiteral("Sent Items\\2019|Pending.|id:2019"),
                     QStringLiteral("Drafts\\Folder test|Pending.|id:Folder test")}));

    // A root that is only partly checked stands for no items of its own.
    tree.SetCheckState(root, 2);
    // Root now in state 2: same tree, but no row of its own.
    list.rows.clear();
    m_handler.AddCheckedFoldersToConversionList(&list, root, &tree);
    // Four rows: the five of the first fill without the root row, Inbox now first.
    ASSERT_EQ(list.rows.size(), 4u);
    EXPECT_EQ(list.rows.front().text.at(0), QStringLiteral("Inbox"));
    EXPECT_TRUE(m_state.m_Converted.Get().isEmpty());
    EXPECT_TRUE(m_state.m_Failed.Get().isEmpty());
}

// The store comes from a test data file of look-alike folder names; the tree is filled from the
// store and every node checked, then the rows are run and each folder must appear once with its
// own item.
TEST_F(FolderConversionTest, FoldersNamedAlikeAreEachConvertedOnce)
{
    // #15: a folder named "a\b" beside "a" with a child "b", two siblings named "Same", and
    // "($Sent)" beside "Sent" were all found by their paths, so one of each pair was converted
    // twice and the other never, and the run said every item was done.
    QFile json(testing_support::TestDataPath(QStringLiteral("look-alike-folders.json")));
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    MemoryStore::Register(kStoreName, json.readAll());
    m_store = MemoryStore::Open(kStoreName);
    m_handler.SetStore(
        COleDispatchDriver(std::make_shared<platform::mailapi::StoreObject>(m_library.Options(), m_store)));
    mailstore_test::FakeTree tree;
    const HTREEITEM root = tree.InsertItem(QStringLiteral("Folders named alike"), 0, 0, TVI_NONE);
    // Fills the tree from the store itself, so the keys are the handler's own.
    ASSERT_EQ(m_handler.FillFolderTree(&tree, root), 1);
    // A std::function lets the lambda call itself to check every descendant with state 3.
    std::function<void(HTREEITEM)> check = [&](HTREEITEM item) {
        tree.SetCheckState(item, 3);
        for (HTREEITEM child = tree.GetChildItem(item); child != TVI_NONE; child = tree.GetNextSiblingItem(child))
            check(child);
    };
    check(root);

    RunCheckedFolders(tree);

    QStringList rows;
    // Each row's path is paired with the subject last written in it; the root row's subject is
    // expected to stay empty.
    for (int row = 0; row < m_list.GetItemCount(); ++row)
        rows << m_list.GetItemText(row, FolderName) + QLatin1Char('|') + m_list.GetItemText(row, FolderSubject);
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Folders named alike|"), QStringLiteral("a|First folder mail"),
                                 QStringLiteral("a\\b|Nested b mail"), QStringLiteral("a\\b|Backslash name mail"),
                                 QStringLiteral("Same|Same name first"), QStringLiteral("Same|Same name second"),
                                 QStringLiteral("($Sent)|Dollar sent mail"), QStringLiteral("Sent|Plain sent mail")}));
    EXPECT_EQ(QDir(Dated()).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("Backslash name mail.pdf"), QStringLiteral("Dollar sent mail.pdf"),
                           QStringLiteral("First folder mail.pdf"), QStringLiteral("Nested b mail.pdf"),
                           QStringLiteral("Plain sent mail.pdf"), QStringLiteral("Same name first.pdf"),
                           QStringLiteral("Same name second.pdf")}));
    // Seven IDs before and after removeDuplicates: no item was converted twice.
    QStringList converted = m_state.m_Converted.Get();
    EXPECT_EQ(converted.size(), 7);
    converted.removeDuplicates();
    EXPECT_EQ(converted.size(), 7);
    EXPECT_TRUE(m_state.m_Failed.Get().isEmpty());
    for (const auto& [row, status] : m_statuses)
        EXPECT_EQ(status, QStringLiteral("Done.")) << row;
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join(QLatin1Char('|')).toStdString();
}

// Progress texts are truncated percentages of items done: with seven items 1/7 gives 14, 2/7
// (28.57) gives 28 and 3/7 (42.86) gives 42. A meeting request counts toward the total but gets no
// progress write and no PDF, and an empty folder is expected to write "100%" without a space.
TEST_F(FolderConversionTest, ProgressTextsAndSkippedMeetingRequests)
{
    struct Case {
        const char* name;
        QJsonArray messages;
        QStringList progress;
        QString lastSubject;
        int converted;
    };
    QJsonArray withMeeting = Notes(2);
    withMeeting.append(Message(QStringLiteral("Team meeting"), QStringLiteral("IPM.Schedule.Meeting.Request")));
    const Case kCases[] = {
        {.name = "three items",
         .messages = Notes(3),
         .progress = {QStringLiteral("33 %"), QStringLiteral("66 %"), QStringLiteral("100 %")},
         .lastSubject = QStringLiteral("Note 3"),
         .converted = 3},
        {.name = "seven items",
         .messages = Notes(7),
         .progress = {QStringLiteral("14 %"), QStringLiteral("28 %"), QStringLiteral("42 %"), QStringLiteral("57 %"),
                      QStringLiteral("71 %"), QStringLiteral("85 %"), QStringLiteral("100 %")},
         .lastSubject = QStringLiteral("Note 7"),
         .converted = 7},
        {.name = "a meeting request last",
         .messages = withMeeting,
         .progress = {QStringLiteral("33 %"), QStringLiteral("66 %")},
         .lastSubject = QStringLiteral("Note 2"),
         .converted = 2},
        {.name = "no items", .messages = {}, .progress = {QStringLiteral("100%")}, .lastSubject = {}, .converted = 0},
    };
    // Each case reopens the store and empties the destination so counts of files and results
    // belong to that case only.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        OpenStore({Folder(QStringLiteral("Inbox"), c.messages)});
        m_printer.folderResults.clear();
        QDir(m_destination).removeRecursively();
        QDir().mkpath(m_destination);

        Run({QStringLiteral("Inbox")});

        // Exactly one folder row, and it succeeds even when a meeting request was skipped.
        EXPECT_EQ(m_printer.folderResults, std::vector<int>{1});
        EXPECT_EQ(m_list.Column(FolderProgress), c.progress);
        const QStringList subjects = m_list.Column(FolderSubject);
        // value() of -1 yields an empty string when no subject was written, which matches the
        // empty lastSubject of the empty folder.
        EXPECT_EQ(subjects.value(subjects.size() - 1), c.lastSubject);
        EXPECT_EQ(m_state.m_Converted.Get().size(), c.converted);
        EXPECT_TRUE(m_state.m_Failed.Get().isEmpty());
        EXPECT_EQ(m_statuses[0], QStringLiteral("Done."));
        // Each converted item left exactly one file.
        EXPECT_EQ(QDir(Dated()).entryList(QDir::Files).size(), c.converted);
        EXPECT_FALSE(QFile::exists(Dated() + QStringLiteral("/Team meeting.pdf")));
    }
}

// Stop is pressed during the second of five print jobs: the first item is converted, the second is
// failed and listed, and nothing after it is started.
TEST_F(FolderConversionTest, StopWhileTheSecondOfFiveItemsPrints)
{
    OpenStore({Folder(QStringLiteral("Inbox"), Notes(5))});
    const QStringList ids = EntryIds(0);
    // Returning false keeps the sink from writing output for job 2, so the run waits; the stop set
    // here must end that wait before the pause hook's limit does.
    m_onJob = [this](int job) {
        if (job != 2)
            return true;
        m_stop = 1;  // Stop pressed: this job never finishes
        return false;
    };

    Run({QStringLiteral("Inbox")});

    // -1 is the folder result of a stopped walk.
    EXPECT_EQ(m_printer.folderResults, std::vector<int>{-1});
    EXPECT_EQ(m_state.m_Converted.Get(), QStringList{ids[0]});
    EXPECT_EQ(m_state.m_Failed.Get(), QStringList{ids[1]});
    EXPECT_EQ(m_state.m_FailedItems.Get(), (TextMultiMap{{QStringLiteral("Inbox\\"), QStringLiteral("Note 2")}}));
    // Progress stops at 2 of 5, 40 %.
    EXPECT_EQ(m_list.Column(FolderProgress), (QStringList{QStringLiteral("20 %"), QStringLiteral("40 %")}));
    EXPECT_EQ(m_jobs, 2);
    EXPECT_EQ(m_statuses[0], QStringLiteral("Stopped."));
    EXPECT_EQ(QDir(Dated()).entryList(QDir::Files), QStringList{QStringLiteral("Note 1.pdf")});
}

// One item cannot be read at all and another is gone by print time; both are failed and listed
// while the rest of the folder converts.
TEST_F(FolderConversionTest, FailedItemsStayWithTheirItemAndTheFolderGoesOn)
{
    OpenStore({Folder(QStringLiteral("Inbox"), Notes(4))});
    const QStringList ids = EntryIds(0);
    // `ids` is captured by reference; ids[2] is the third item's EntryID.
    m_onCall = [&](const CallRecord& call) {
        // Item 2 cannot be read at all; item 3 is gone when it is printed.
        if (call.object == QLatin1String("Items") && call.dispid == 9 && call.args.at(0).ToInt() == 2)
            throw platform::dispatch::DispatchFailure(QStringLiteral("The item cannot be read."));
        if (call.object == QLatin1String("Store") && call.dispid == 7 && call.args.at(0).ToText() == ids[2])
            throw platform::dispatch::DispatchFailure(QStringLiteral("Not found."));
    };

    Run({QStringLiteral("Inbox")});

    EXPECT_EQ(m_printer.folderResults, std::vector<int>{1});
    // Only the first and fourth items were converted.
    EXPECT_EQ(m_state.m_Converted.Get(), (QStringList{ids[0], ids[3]}));
    // The unreadable item has no EntryID, so its failed entry is an empty string and its listed
    // name is a positional text.
    EXPECT_EQ(m_state.m_Failed.Get(), (QStringList{QString(), ids[2]}));
    EXPECT_EQ(m_state.m_FailedItems.Get(),
              (TextMultiMap{{QStringLiteral("Inbox\\"), QStringLiteral("(item 2 could not be read)")},
                            {QStringLiteral("Inbox\\"), QStringLiteral("Note 3")}}));
    // Progress still reaches 100 %, since every item was attempted.
    EXPECT_EQ(m_list.Column(FolderProgress), (QStringList{QStringLiteral("25 %"), QStringLiteral("50 %"),
                                                          QStringLiteral("75 %"), QStringLiteral("100 %")}));
    EXPECT_EQ(m_messages.Texts(), QStringList{QStringLiteral("mail item not found.")});
    EXPECT_EQ(m_statuses[0], QStringLiteral("Failed."));  // not every item made it
    EXPECT_EQ(QDir(Dated()).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("Note 1.pdf"), QStringLiteral("Note 4.pdf")}));
}

// Rows for folders the store lacks, including a missing child of an existing folder, fail without
// stopping the remaining row.
TEST_F(FolderConversionTest, AFolderThatIsNotInTheStoreFailsAndIsNotMade)
{
    OpenStore(
        {Folder(QStringLiteral("Inbox"), Notes(1)), Folder(QStringLiteral("Sent"), Notes(1, QStringLiteral("Sent")))});

    Run({QStringLiteral("Gone"), QStringLiteral("Inbox\\Old"), QStringLiteral("Sent")});

    // 0 for each missing folder, 1 for Sent.
    EXPECT_EQ(m_printer.folderResults, (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(m_statuses[0], QStringLiteral("Failed."));
    EXPECT_EQ(m_statuses[1], QStringLiteral("Failed."));
    EXPECT_EQ(m_statuses[2], QStringLiteral("Done."));
    EXPECT_EQ(m_state.m_Converted.Get(), EntryIds(1));
    // Failed folders are recorded by their row key, not by an EntryID.
    EXPECT_EQ(m_state.m_Failed.Get(), (QStringList{QStringLiteral("Gone"), QStringLiteral("Inbox\\Old")}));
    // Only Sent converted an item, and its single item gives one "100 %".
    EXPECT_EQ(m_list.Column(FolderProgress), QStringList{QStringLiteral("100 %")});
    // The walk did not make the missing folders in the store.
    auto root = m_store->RootFolder();
    EXPECT_EQ(root->FolderCount(), 2);
    EXPECT_EQ(root->Folder(0)->FolderCount(), 0);
}

// Printing works but the output cannot be placed: the item then counts as failed, not converted.
TEST_F(FolderConversionTest, PrintedButNotSavedIsFailedAndListed)
{
    OpenStore({Folder(QStringLiteral("Inbox"), Notes(2))});
    const QStringList ids = EntryIds(0);
    // The destination is a file now: nothing can be saved there.
    QDir(m_destination).removeRecursively();
    // Opening for writing creates an empty file at the destination path, so no dated folder can be
    // made there.
    QFile blocker(m_destination);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    Run({QStringLiteral("Inbox")});

    // The folder walk itself still succeeds; the failure stays with each item.
    EXPECT_EQ(m_printer.folderResults, std::vector<int>{1});
    EXPECT_TRUE(m_state.m_Converted.Get().isEmpty());
    EXPECT_EQ(m_state.m_Failed.Get(), ids);
    EXPECT_EQ(m_state.m_FailedItems.Get().size(), 2u);
    EXPECT_EQ(m_statuses[0], QStringLiteral("Failed."));
}

// One item per case, each with the case's attachments, converted in item scope; each item gets a
// PDF named after it and, only if it saved something, a folder of the same name.
TEST_F(FolderConversionTest, AttachmentNamesOnDisk)
{
    // long70 has 70 characters: 65 L's and ".docx". The expected name keeps the first 56
    // characters of the whole name and then adds the extension again; long60 has no extension and
    // is simply cut to 56.
    const QString long70 = QString(65, QLatin1Char('L')) + QStringLiteral(".docx");
    const QString long60 = QString(60, QLatin1Char('N'));
    struct Case {
        const char* name;
        QStringList attachments;
        QStringList saved;  // below the item's folder; empty: no folder stays
    };
    const Case kCases[] = {
        {.name = "Duplicates",
         .attachments = {QStringLiteral("a.txt"), QStringLiteral("a.txt"), QStringLiteral("b.doc")},
         .saved = {QStringLiteral("a(1).txt"), QStringLiteral("a.txt"), QStringLiteral("b.doc")}},
        {.name = "Long names",
         .attachments = {long70, long60},
         .saved = {QString(56, QLatin1Char('L')) + QStringLiteral(".docx"), QString(56, QLatin1Char('N'))}},
        {.name = "No dot",
         .attachments = {QStringLiteral("README"), QStringLiteral("README")},
         .saved = {QStringLiteral("README"), QStringLiteral("README(1)")}},
        {.name = "No name", .attachments = {QString()}, .saved = {QStringLiteral("(1)")}},
        {.name = "Traversal",
         .attachments = {QStringLiteral("../../escape.txt"), QStringLiteral("..\\..\\win.txt"), QStringLiteral(".."),
                         QStringLiteral("."), QStringLiteral("/etc/x.conf"),
                         QStringLiteral("nul") + QChar(u'\0') + QStringLiteral("x.txt")},
         .saved = {QStringLiteral("_"), QStringLiteral("__"), QStringLiteral("_._.._escape.txt"),
                   QStringLiteral("_._.._win.txt"), QStringLiteral("_etc_x.conf"), QStringLiteral("nul_x.txt")}},
        {.name = "Nothing attached", .attachments = {}, .saved = {}},
    };
    QJsonArray messages;
    for (const Case& c : kCases)
        messages.append(WithAttachments(Message(QLatin1String(c.name)), c.attachments));
    OpenStore({Folder(QStringLiteral("Inbox"), messages)});

    // Item scope: one row per EntryID, in store order.
    Run(EntryIds(0), false);

    // Every case, including the item with nothing attached, reports 1.
    EXPECT_EQ(m_mail.results, (std::vector<int>{1, 1, 1, 1, 1, 1}));
    QStringList expected;
    for (const Case& c : kCases) {
        expected << QLatin1String(c.name) + QStringLiteral(".pdf");
        if (!c.saved.isEmpty())
            expected << QLatin1String(c.name);
        for (const QString& file : c.saved)
            expected << QLatin1String(c.name) + QLatin1Char('/') + file;
    }
    expected.sort();
    EXPECT_EQ(Tree(Dated()), expected);
    // One more entry than expected: the dated folder itself, so nothing was written outside it.
    EXPECT_EQ(Tree(m_destination).size(), expected.size() + 1);  // only the dated folder beside them
    // The first a.txt keeps its name and the second gets "(1)", as the data texts show.
    EXPECT_EQ(ReadAll(Dated() + QStringLiteral("/Duplicates/a.txt")), QByteArray("data 1"));
    EXPECT_EQ(ReadAll(Dated() + QStringLiteral("/Duplicates/a(1).txt")), QByteArray("data 2"));
    // "../../escape.txt" has its separators replaced, giving ".._.._escape.txt", then its leading
    // dot, giving "_._.._escape.txt"; data 1 confirms it was the first attachment.
    EXPECT_EQ(ReadAll(Dated() + QStringLiteral("/Traversal/_._.._escape.txt")), QByteArray("data 1"));
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join(QLatin1Char('|')).toStdString();
}

// Attachments refused under their own names are saved as "Unknown", then "Unknown(1)" and so on,
// in attachment order; when even that is refused, the item fails and removes everything it saved.
TEST_F(FolderConversionTest, AttachmentsThatCannotBeSavedUnderTheirNames)
{
    OpenStore(
        {Folder(QStringLiteral("Inbox"), {WithAttachments(Message(QStringLiteral("Refused")),
                                                          {QStringLiteral("bad1.txt"), QStringLiteral("bad2.txt"),
                                                           QStringLiteral("bad3.txt"), QStringLiteral("ok.txt")})})});
    bool refuseUnknown2 = false;
    m_onCall = [&](const CallRecord& call) {
        // Only Attachment calls with dispid 11 are looked at; their first argument is the target
        // path, and the hook refuses it by throwing.
        if (call.object != QLatin1String("Attachment") || call.dispid != 11)
            return;
        const QString path = call.args.at(0).ToText();
        // refuseUnknown2 is false in the first run and true in the second.
        if (path.contains(QLatin1String("/bad")) || (refuseUnknown2 && path.endsWith(QLatin1String("/Unknown(2)"))))
            throw platform::dispatch::DispatchFailure(QStringLiteral("Access denied."));
    };

    Run(EntryIds(0), false);

    // All three refused names found a fallback, so the item succeeded.
    EXPECT_EQ(m_mail.results, std::vector<int>{1});
    const QString folder = Dated() + QStringLiteral("/Refused");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("Unknown"), QStringLiteral("Unknown(1)"), QStringLiteral("Unknown(2)"),
                           QStringLiteral("ok.txt")}));
    // The fallbacks keep attachment order: bad1.txt carries data 1 and lands in "Unknown".
    EXPECT_EQ(ReadAll(folder + QStringLiteral("/Unknown")), QByteArray("data 1"));
    EXPECT_EQ(ReadAll(folder + QStringLiteral("/Unknown(1)")), QByteArray("data 2"));
    EXPECT_EQ(ReadAll(folder + QStringLiteral("/Unknown(2)")), QByteArray("data 3"));
    EXPECT_EQ(ReadAll(folder + QStringLiteral("/ok.txt")), QByteArray("data 4"));
    EXPECT_EQ(m_statuses[0], QStringLiteral("Done."));

    // The third cannot be saved as "Unknown" either: the item fails and takes back what it saved.
    QDir(m_destination).removeRecursively();
    QDir().mkpath(m_destination);
    refuseUnknown2 = true;
    m_mail.results.clear();

    Run(EntryIds(0), false);

    // -2 is the result of an item whose attachments could not all be saved.
    EXPECT_EQ(m_mail.results, std::vector<int>{-2});
    // The refusal text of the failed call is reported.
    EXPECT_EQ(m_handler.AttachmentError(), QStringLiteral("Access denied."));
    EXPECT_EQ(m_statuses[0], QStringLiteral("Failed."));
    // The item's PDF and the files saved before the failure are gone, and so is its folder.
    EXPECT_EQ(Tree(Dated()), QStringList{});
}

// #15: with the disk full, an item stayed "Done." with empty attachment files and counted as
// converted. Now it fails, is listed, and leaves nothing; the other items go on.
TEST_F(FolderConversionTest, AttachmentsOnAFullDiskFailTheirItemAndLeaveNothing)
{
    // Big holds small.txt (data 1, six bytes) and big.bin with 1000 bytes; a 100-byte limit lets
    // small.txt and Small's x.txt through, and big.bin fails with EFBIG.
    QJsonObject big = WithAttachments(Message(QStringLiteral("Big")), {QStringLiteral("small.txt")});
    QJsonArray attachments = big.value(QStringLiteral("attachments")).toArray();
    attachments.append(QJsonObject{{QStringLiteral("filename"), QStringLiteral("big.bin")},
                                   {QStringLiteral("data_text"), QString(1000, QLatin1Char('b'))}});
    big.insert(QStringLiteral("attachments"), attachments);
    OpenStore({Folder(QStringLiteral("Inbox"),
                      {big, Message(QStringLiteral("Plain")),
                       WithAttachments(Message(QStringLiteral("Small")), {QStringLiteral("x.txt")})})});
    const QStringList ids = EntryIds(0);
    m_mail.diskRoom = 100;  // small.txt and x.txt fit, big.bin does not

    // The same store is run in folder scope and in item scope with the same expectations.
    for (const bool folders : {true, false}) {
        SCOPED_TRACE(folders ? "folder scope" : "item scope");
        QDir(m_destination).removeRecursively();
        QDir().mkpath(m_destination);
        m_mail.results.clear();
        // Set before each run; the listed failure is expected under this folder key in both
        // scopes.
        m_state.m_strCurrentFolder.Set(QStringLiteral("Inbox\\"));

        Run(folders ? QStringList{QStringLiteral("Inbox")} : ids, folders);

        // Results follow store order: Big, Plain, Small.
        EXPECT_EQ(m_mail.results, (std::vector<int>{-2, 1, 1}));
        // AttachmentError holds the last item's outcome; Small succeeded, so it is empty.
        EXPECT_EQ(m_handler.AttachmentError(), QString());  // the last item saved its own
        EXPECT_EQ(m_statuses[0], QStringLiteral("Failed."));
        // Only item scope has one row per item; in folder scope row 0 is the single folder row,
        // which fails because one item did.
        if (!folders) {
            EXPECT_EQ(m_statuses[1], QStringLiteral("Done."));
            EXPECT_EQ(m_statuses[2], QStringLiteral("Done."));
        }
        EXPECT_EQ(m_state.m_Failed.Get().size(), 1);
        EXPECT_EQ(m_state.m_Converted.Get().size(), 2);
        EXPECT_EQ(m_state.m_FailedItems.Get(), (TextMultiMap{{QStringLiteral("Inbox\\"), QStringLiteral("Big")}}));
        // The first failure of the run is the system's text for a file grown too large.
        EXPECT_EQ(m_state.m_strFirstFailure.Get(), qt_error_string(EFBIG));
        EXPECT_EQ(m_state.m_nStatusText.load(), DoneWithFailures);
        // Nothing of Big: no PDF, no folder, no empty big.bin, no small.txt without its item.
        EXPECT_EQ(Tree(Dated()), (QStringList{QStringLiteral("Plain.pdf"), QStringLiteral("Small"),
                                              QStringLiteral("Small.pdf"), QStringLiteral("Small/x.txt")}));
        // Small's attachment is its own first one, data 1, whole.
        EXPECT_EQ(ReadAll(Dated() + QStringLiteral("/Small/x.txt")), QByteArray("data 1"));
    }
}

// An attachment folder that cannot be made, not even as "Unknown", fails the item with the
// reason of making it, not with "No such file or directory" of the files meant for it. The
// dated folder turns read-only after the item's PDF was saved into it.
TEST_F(FolderConversionTest, AnAttachmentFolderThatCannotBeMadeFailsItsItemAndSaysWhy)
{
    // The dated folder becomes read-only after the item's PDF is in it and just before its
    // attachments are saved, so the attachment folder cannot be made.
    OpenStore({Folder(QStringLiteral("Inbox"),
                      {WithAttachments(Message(QStringLiteral("Locked")), {QStringLiteral("x.txt")})})});
    // Made inside the callback and kept until the test ends, so the folder stays read-only while
    // the run saves attachments.
    std::optional<testing_support::ReadOnlyFolder> locked;
    m_mail.beforeAttachments = [&] { locked.emplace(Dated()); };

    Run(EntryIds(0), false);

    ASSERT_TRUE(locked.has_value());
    // An error of 0 means no read-only folder could be made, so the rest of the test would prove
    // nothing.
    if (locked->Error() == 0)
        GTEST_SKIP() << "no read-only folder can be made here (root without the right to mount)";
    EXPECT_EQ(m_mail.results, std::vector<int>{-2});
    // The reason given is the error of making the folder.
    EXPECT_EQ(m_handler.AttachmentError(), ErrorText(locked->Error()));
    EXPECT_EQ(m_statuses[0], QStringLiteral("Failed."));
    EXPECT_EQ(m_state.m_strFirstFailure.Get(), ErrorText(locked->Error()));
    EXPECT_EQ(m_state.m_Failed.Get().size(), 1);
}

// Where an item's attachment folder goes when its subject's name is already taken, or when the
// subject ends in a blank.
TEST_F(FolderConversionTest, AttachmentFolderTakenOrEndingInABlank)
{
    struct Case {
        const char* name;
        QStringList existing;  // folders made beforehand in the dated folder
        QString subject;
        QString folder;  // where the attachment lands
    };
    // A taken name falls back to "Unknown", then to "Unknown(1)" if that is taken too; "Trailing "
    // gives the folder "Trailing", since trailing blanks are dropped from a folder name.
    const Case kCases[] = {
        {.name = "taken",
         .existing = {QStringLiteral("Taken")},
         .subject = QStringLiteral("Taken"),
         .folder = QStringLiteral("Unknown")},
        {.name = "taken and Unknown too",
         .existing = {QStringLiteral("Taken"), QStringLiteral("Unknown")},
         .subject = QStringLiteral("Taken"),
         .folder = QStringLiteral("Unknown(1)")},
        {.name = "trailing blank",
         .existing = {},
         .subject = QStringLiteral("Trailing "),
         .folder = QStringLiteral("Trailing")},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        QDir(m_destination).removeRecursively();
        QDir().mkpath(m_destination);
        // The folders are made inside the dated folder before the run, so the run finds them
        // taken.
        for (const QString& existing : c.existing)
            QDir().mkpath(Dated() + QLatin1Char('/') + existing);
        OpenStore({Folder(QStringLiteral("Inbox"), {WithAttachments(Message(c.subject), {QStringLiteral("x.txt")})})});
        m_mail.results.clear();

        Run(EntryIds(0), false);

        EXPECT_EQ(m_mail.results, std::vector<int>{1});
        EXPECT_EQ(ReadAll(Dated() + QLatin1Char('/') + c.folder + QStringLiteral("/x.txt")), QByteArray("data 1"));
        // The PDF keeps the subject as written, trailing blank included.
        EXPECT_TRUE(QFile::exists(Dated() + QLatin1Char('/') + c.subject + QStringLiteral(".pdf")));
    }
    // No folder was made under the name with the trailing blank.
    EXPECT_FALSE(QFile::exists(Dated() + QStringLiteral("/Trailing ")));
}

// #23: an attached item was saved as "<subject>.mht" without its own attachments, nor those of
// the items attached to it. They go into a folder beside its ".mht", named like it without
// ".mht", by the rules of an item's attachment folder.
TEST_F(FolderConversionTest, AttachedItemsKeepTheirAttachmentsAllTheWayDown)
{
    // Subject "Inner: re?" becomes "Inner_ re_", since ':' and '?' are replaced.
    const QJsonObject deep = WithAttachments(Message(QStringLiteral("Deep")), {QStringLiteral("b.txt")});
    const QJsonObject inner = Attach(WithAttachments(Message(QStringLiteral("Inner: re?")), {QStringLiteral("a.txt")}),
                                     AttachedItem(deep));
    // An attached item with the same subject as `inner`: its ".mht" and folder take "(1)".
    const QJsonObject sameName = WithAttachments(Message(QStringLiteral("Inner: re?")), {QStringLiteral("c.txt")});
    const QJsonObject clash = WithAttachments(Message(QStringLiteral("Clash")), {QStringLiteral("d.txt")});
    // note.txt and a plain attachment named "Clash" are saved before the attached items, so the
    // attached item "Clash" finds its folder name taken by that file and uses "Unknown".
    QJsonObject forward = WithAttachments(Message(QStringLiteral("Forward")),
                                          {QStringLiteral("note.txt"), QStringLiteral("Clash")});
    // Attached after the two plain attachments, in this order; "Empty" has no attachments and gets
    // only its ".mht".
    for (const QJsonObject& item : {inner, sameName, Message(QStringLiteral("Empty")), clash})
        forward = Attach(forward, AttachedItem(item));
    OpenStore({Folder(QStringLiteral("Inbox"), {forward})});

    Run(EntryIds(0), false);

    EXPECT_EQ(m_mail.results, std::vector<int>{1});
    EXPECT_EQ(m_statuses[0], QStringLiteral("Done."));
    EXPECT_EQ(
        Tree(Dated()),
        (QStringList{QStringLiteral("Forward"), QStringLiteral("Forward.pdf"),
                     QStringLiteral("Forward/Clash"),  // the file: the item's folder becomes Unknown
                     QStringLiteral("Forward/Clash.mht"), QStringLiteral("Forward/Empty.mht"),
                     QStringLiteral("Forward/Inner_ re_"), QStringLiteral("Forward/Inner_ re_(1)"),
                     QStringLiteral("Forward/Inner_ re_(1).mht"), QStringLiteral("Forward/Inner_ re_(1)/c.txt"),
                     QStringLiteral("Forward/Inner_ re_.mht"), QStringLiteral("Forward/Inner_ re_/Deep"),
                     QStringLiteral("Forward/Inner_ re_/Deep.mht"), QStringLiteral("Forward/Inner_ re_/Deep/b.txt"),
                     QStringLiteral("Forward/Inner_ re_/a.txt"), QStringLiteral("Forward/Unknown"),
                     QStringLiteral("Forward/Unknown/d.txt"), QStringLiteral("Forward/note.txt")}));
    // Each file is the first attachment of its own item, so each holds data 1.
    EXPECT_EQ(ReadAll(Dated() + QStringLiteral("/Forward/Inner_ re_/Deep/b.txt")), QByteArray("data 1"));
    EXPECT_EQ(ReadAll(Dated() + QStringLiteral("/Forward/Inner_ re_(1)/c.txt")), QByteArray("data 1"));
    // An attached item's ".mht" holds its body.
    EXPECT_TRUE(ReadAll(Dated() + QStringLiteral("/Forward/Inner_ re_/Deep.mht")).contains("Body of Deep"));
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join(QLatin1Char('|')).toStdString();
}

// Items attached inside each other without end (a hostile or broken store) are followed 16
// levels down and no further; the item is converted with everything above that.
TEST_F(FolderConversionTest, AttachedItemsNestedWithoutEndStopAtABoundedDepth)
{
    // Builds 25 items from the innermost up: "Level 0" is the outermost, each level has one file
    // and, below level 24, the next level attached as an item.
    constexpr int kLevels = 24;
    QJsonObject item = WithAttachments(Message(QStringLiteral("Level %1").arg(kLevels)),
                                       {QStringLiteral("level%1.txt").arg(kLevels)});
    for (int level = kLevels - 1; level >= 0; --level)
        item = Attach(
            WithAttachments(Message(QStringLiteral("Level %1").arg(level)), {QStringLiteral("level%1.txt").arg(level)}),
            AttachedItem(item));
    OpenStore({Folder(QStringLiteral("Inbox"), {item})});

    Run(EntryIds(0), false);

    EXPECT_EQ(m_mail.results, std::vector<int>{1});
    EXPECT_EQ(m_statuses[0], QStringLiteral("Done."));
    QString folder = Dated() + QStringLiteral("/Level 0");
    // Levels 0 to 16 each keep their file and the next level's ".mht"; after the loop `folder` is
    // the path of "Level 17", whose ".mht" was saved but whose folder must not exist.
    for (int level = 0; level <= 16; ++level) {
        SCOPED_TRACE(level);
        EXPECT_EQ(ReadAll(folder + QStringLiteral("/level%1.txt").arg(level)), QByteArray("data 1"));
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Level %1.mht").arg(level + 1)));
        folder += QStringLiteral("/Level %1").arg(level + 1);
    }
    EXPECT_FALSE(QFileInfo::exists(folder)) << "no folder below the last level followed";
}

// An attachment of an attached item that cannot be saved fails the item like any of its
// attachments: nothing of it stays, the folders made for attached items included.
TEST_F(FolderConversionTest, AnAttachedItemsAttachmentThatCannotBeSavedLeavesNothing)
{
    // Outer has x.txt and the attached item Inner; Inner has ok.txt and big.bin.
    const QJsonObject inner = WithAttachments(Message(QStringLiteral("Inner")),
                                              {QStringLiteral("ok.txt"), QStringLiteral("big.bin")});
    OpenStore({Folder(
        QStringLiteral("Inbox"),
        {Attach(WithAttachments(Message(QStringLiteral("Outer")), {QStringLiteral("x.txt")}), AttachedItem(inner))})});
    // Refuses big.bin and its "Unknown" fallback, so the attachment of the attached item cannot be
    // saved under any name.
    m_onCall = [](const CallRecord& call) {
        if (call.object != QLatin1String("Attachment") || call.dispid != 11)
            return;
        const QString path = call.args.at(0).ToText();
        if (path.endsWith(QLatin1String("/big.bin")) || path.endsWith(QLatin1String("/Unknown")))
            throw platform::dispatch::DispatchFailure(QStringLiteral("No space left on device"));
    };

    Run(EntryIds(0), false);

    // The failure two levels down fails the whole item.
    EXPECT_EQ(m_mail.results, std::vector<int>{-2});
    EXPECT_EQ(m_handler.AttachmentError(), QStringLiteral("No space left on device"));
    EXPECT_EQ(m_statuses[0], QStringLiteral("Failed."));
    // Nothing stays: no PDF, no Outer folder, no folder for Inner, no x.txt or ok.txt.
    EXPECT_EQ(Tree(Dated()), QStringList{});
}

// SaveItemAttachments outside a run, after a stop, and for an EntryID the store does not hold.
TEST_F(FolderConversionTest, AttachmentsOfAnItemNotFoundStoppedOrOutsideARun)
{
    OpenStore({Folder(QStringLiteral("Inbox"),
                      {WithAttachments(Message(QStringLiteral("Kept")), {QStringLiteral("x.txt")})})});
    const QString id = EntryIds(0).front();

    // No run: there is no folder to save into.
    EXPECT_EQ(m_handler.SaveItemAttachments(id), 0);

    // Stop set before the attachments are saved.
    m_mail.stopBeforeAttachments = true;
    // HandlerMail sets stop on entry, so the handler returns -1 before making any folder.
    Run({id}, false);
    EXPECT_EQ(m_mail.results, std::vector<int>{-1});
    EXPECT_FALSE(QFileInfo::exists(Dated() + QStringLiteral("/Kept")));

    // An item the store does not know.
    m_stop = 0;
    m_mail.stopBeforeAttachments = false;
    m_mail.results.clear();
    // Cleared so that Shown().back() is this run's message.
    m_messages.Clear();
    // An EntryID the store does not hold: the result is 0 and an information box is shown.
    Run({QStringLiteral("00DEADBEEF")}, false);
    EXPECT_EQ(m_mail.results, std::vector<int>{0});
    ASSERT_FALSE(m_messages.Shown().empty());
    EXPECT_EQ(m_messages.Shown().back().text, QStringLiteral("mail item not found."));
    EXPECT_EQ(m_messages.Shown().back().flags, platform::MB_OK | platform::MB_ICONINFORMATION);
    // No folder at all was made for the unknown item.
    EXPECT_TRUE(QDir(Dated()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

// Direct checks of the naming rules behind the file names above.
TEST(AttachmentNaming, NamesAndFolders)
{
    struct Case {
        const char* name;
        QString input;
        QString expected;
    };
    // Names longer than 56 characters keep their first 56 and then the extension again: 53 x's
    // plus ".pdf" (57 characters) keeps 53 x's and ".pd", then adds ".pdf".
    const Case kNames[] = {
        {.name = "short", .input = QStringLiteral("report.pdf"), .expected = QStringLiteral("report.pdf")},
        {.name = "exactly 56", .input = QString(56, QLatin1Char('x')), .expected = QString(56, QLatin1Char('x'))},
        {.name = "57 with extension",
         .input = QString(53, QLatin1Char('x')) + QStringLiteral(".pdf"),
         .expected = QString(53, QLatin1Char('x')) + QStringLiteral(".pd.pdf")},
        {.name = "separators", .input = QStringLiteral("a/b\\c.txt"), .expected = QStringLiteral("a_b_c.txt")},
        {.name = "dots", .input = QStringLiteral(".."), .expected = QStringLiteral("__")},
        // #23: the characters of the PDF names' rule, and no hidden file.
        {.name = "refused characters",
         .input = QStringLiteral("why? *now*: <a|b> \"c\".txt"),
         .expected = QStringLiteral("why_ _now__ _a_b_ _c_.txt")},
        {.name = "control character",
         .input = QStringLiteral("tab\there.txt"),
         .expected = QStringLiteral("tab_here.txt")},
        {.name = "leading dot", .input = QStringLiteral(".profile"), .expected = QStringLiteral("_profile")},
        {.name = "empty", .input = QString(), .expected = QString()},
        {.name = "no half character",
         .input = QString(55, QLatin1Char('x')) + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("tail"),
         .expected = QString(55, QLatin1Char('x'))},
    };
    // The "no half character" case has 55 x's followed by a character that takes two QString
    // units; cutting at 56 would split it, so the name ends after the 55 x's.
    for (const Case& c : kNames)
        EXPECT_EQ(mailstore::AttachmentFileName(c.input), c.expected) << c.name;
    // The number goes before the last dot, or at the end when there is none: "a.b.c" with 3 gives
    // "a.b(3).c".
    EXPECT_EQ(mailstore::NumberedName(QStringLiteral("report.pdf"), 1), QStringLiteral("report(1).pdf"));
    EXPECT_EQ(mailstore::NumberedName(QStringLiteral("README"), 2), QStringLiteral("README(2)"));
    EXPECT_EQ(mailstore::NumberedName(QStringLiteral("a.b.c"), 3), QStringLiteral("a.b(3).c"));
    // Trailing blanks and dots are dropped from the last component only; the blank after "My docs"
    // stays.
    EXPECT_EQ(mailstore::FolderAsCreated(QStringLiteral("/o/My docs /Title . ")), QStringLiteral("/o/My docs /Title"));
    // A last component of blanks only is left as it is.
    EXPECT_EQ(mailstore::FolderAsCreated(QStringLiteral("/o/  ")), QStringLiteral("/o/  "));
    // "..", an empty last component and an empty path are not names of a folder of its own.
    EXPECT_FALSE(mailstore::IsOwnFolderName(QStringLiteral("/o/..")));
    EXPECT_FALSE(mailstore::IsOwnFolderName(QStringLiteral("/o/")));
    EXPECT_FALSE(mailstore::IsOwnFolderName(QString()));
    EXPECT_TRUE(mailstore::IsOwnFolderName(QStringLiteral("/o/Title")));
}

}  // namespace
