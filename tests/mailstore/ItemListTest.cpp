// Listing a folder's items, the preview file, conversion rows and file titles: on support.pst
// compared with what pffexport prints, on a generated store with emoji, and the listing rules
// on the in-memory store.
#include "MailstoreTestSupport.h"
#include "common/TestSupport.h"
#include "mailstore/ListColumns.h"

#include "platform/dispatch/DispatchFailure.h"
#include "platform/dispatch/OleDate.h"
#include "platform/mailapi/MailLibrary.h"
#include "platform/mailapi/MemoryStore.h"
#include "platform/mailformat/MhtReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QTimeZone>

#include <QSet>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace mailstore_test;
using platform::mailapi::CallRecord;
using platform::mailapi::MemoryStore;

namespace {

using Fixture = HandlerFixture;

// One message as pffexport prints it.
struct Exported {
    QString subject;
    QString sender;
    QString created;  // as the list shows it
    QString modified;
    QStringList to;
    QStringList cc;
    QString body;  // text of Message.html or Message.txt
};

QString ShownTime(const QString& pffTime)
{
    // "Jun 06, 2015 08:25:52.136572400 UTC"
    const QString trimmed = pffTime.section(QLatin1Char('.'), 0, 0);
    QDateTime utc = QLocale::c().toDateTime(trimmed, QStringLiteral("MMM dd, yyyy HH:mm:ss"));
    utc.setTimeZone(QTimeZone::utc());
    QString text;
    platform::dispatch::OleDateToText(platform::dispatch::ToOleDate(utc), &text);
    return text;
}

QString HeaderValue(const QString& text, const QString& name)
{
    const QRegularExpression re(QStringLiteral("^%1:\\t+(.*)$").arg(QRegularExpression::escape(name)),
                                QRegularExpression::MultilineOption);
    return re.match(text).captured(1).trimmed();
}

std::vector<Exported> ExportFolder(const QString& pst, const QString& folder, QTemporaryDir& out)
{
    QProcess pffexport;
    pffexport.setWorkingDirectory(out.path());
    pffexport.start(QStringLiteral("pffexport"),
                    {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("x"), pst});
    pffexport.waitForFinished(60000);
    const QDir dir(out.path() + QStringLiteral("/x.export/Top of Personal Folders/") + folder);
    std::vector<Exported> result;
    for (const QString& m : dir.entryList({QStringLiteral("Message*")}, QDir::Dirs, QDir::Name)) {
        auto read = [&](const char* name) {
            QFile file(dir.filePath(m) + QLatin1Char('/') + QLatin1String(name));
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        const QString headers = read("OutlookHeaders.txt");
        Exported e;
        e.subject = HeaderValue(headers, QStringLiteral("Subject"));
        e.sender = HeaderValue(headers, QStringLiteral("Sender name"));
        e.created = ShownTime(HeaderValue(headers, QStringLiteral("Creation time")));
        e.modified = ShownTime(HeaderValue(headers, QStringLiteral("Modification time")));
        for (const QString& block : read("Recipients.txt").split(QStringLiteral("\n\n"))) {
            const QString type = HeaderValue(block, QStringLiteral("Recipient type"));
            const QString name = HeaderValue(block, QStringLiteral("Display name"));
            if (type == QStringLiteral("To"))
                e.to << name;
            else if (type == QStringLiteral("CC"))
                e.cc << name;
        }
        const QString html = read("Message.html");
        e.body = html.isEmpty() ? read("Message.txt") : QTextDocumentFragment::fromHtml(html).toPlainText();
        result.push_back(e);
    }
    return result;
}

QString Words(const QString& text, int count)
{
    return text.simplified().section(QLatin1Char(' '), 0, count - 1);
}

}  // namespace

TEST(ItemList, SupportPstSentMessagesMatchPffexport)
{
    Fixture f;
    const QString pst = testing_support::TestDataPath(QStringLiteral("pst/support.pst"));
    ASSERT_TRUE(OpenStore(f.handler, pst));
    QTemporaryDir out;
    const std::vector<Exported> exported = ExportFolder(pst, QStringLiteral("Sent Messages"), out);
    ASSERT_GE(exported.size(), 10u);

    COleDispatchDriver folder = f.Folder(QStringLiteral("Sent Messages"));
    FakeList list;
    ASSERT_EQ(f.handler.FillItemList(folder, &list, QStringLiteral("Sent Messages\\")), 1);
    ASSERT_EQ(list.rows.size(), exported.size());
    for (std::size_t i = 0; i < exported.size(); ++i) {
        const Exported& e = exported[i];
        const int row = static_cast<int>(i);
        SCOPED_TRACE(e.subject.toStdString());
        EXPECT_EQ(list.GetItemText(row, ColSubject), e.subject);
        EXPECT_EQ(list.GetItemText(row, ColSender), e.sender);
        EXPECT_EQ(list.GetItemText(row, ColTo), e.to.join(QStringLiteral("; ")));
        EXPECT_EQ(list.GetItemText(row, ColCC), e.cc.join(QStringLiteral("; ")));
        EXPECT_EQ(list.GetItemText(row, ColCreate), e.created);
        EXPECT_EQ(list.GetItemText(row, ColModification), e.modified);
        EXPECT_EQ(list.rows[i].image, 10);
        EXPECT_EQ(list.GetItemText(row, ColEntryID).size(), 48);

        // The MHT of every item holds its body in the HTML part.
        const QString mht = f.handler.SaveItemPreview(list.GetItemText(row, ColEntryID));
        ASSERT_FALSE(mht.isEmpty());
        const auto reader = mailformat::MhtReader::FromFile(mht);
        ASSERT_TRUE(reader.HasBody());
        const QString shown = QTextDocumentFragment::fromHtml(reader.Html()).toPlainText();
        EXPECT_TRUE(shown.simplified().contains(Words(e.body, 6))) << Words(e.body, 6).toStdString();
    }
    // Message 6 has an attachment: the paper clip; the first has none.
    EXPECT_EQ(list.rows[5].cellImages[ColAttachment], 11);
    EXPECT_EQ(list.rows[0].cellImages[ColAttachment], -1);
    // The first item was previewed.
    ASSERT_EQ(f.preview.paths.size(), 1);
    EXPECT_TRUE(f.preview.paths[0].endsWith(QStringLiteral(".mht")));
}

TEST(ItemList, EmojiComeThroughInPathsAndTheList)
{
    Fixture f;
    QTemporaryDir dir;
    const QString pst = dir.filePath(QStringLiteral("emoji.pst"));
    ASSERT_TRUE(testing_support::WriteTestPst(QStringLiteral("emoji-store.json"), pst));
    ASSERT_TRUE(OpenStore(f.handler, pst));

    FakeTree tree;
    const HTREEITEM root = tree.InsertItem(QStringLiteral("store"), 0, 0, TVI_NONE);
    ASSERT_EQ(f.handler.FillFolderTree(&tree, root), 1);
    const QString funPath = QString::fromUtf8("Inbox\\Fun 🎈 stuff");
    EXPECT_TRUE(tree.Lines(root).contains(funPath + QStringLiteral("|10|1")));
    COleDispatchDriver fun = f.Folder(funPath);
    QString name;
    fun.GetProperty(0, VT_BSTR, &name);
    EXPECT_EQ(name, QString::fromUtf8("Fun 🎈 stuff"));

    COleDispatchDriver inbox = f.Folder(QStringLiteral("Inbox"));
    FakeList list;
    ASSERT_EQ(f.handler.FillItemList(inbox, &list, QStringLiteral("Inbox\\")), 1);
    ASSERT_EQ(list.rows.size(), 1u);
    EXPECT_EQ(list.GetItemText(0, ColSubject), QString::fromUtf8("Party 🎉 tonight 😀"));
    EXPECT_EQ(list.GetItemText(0, ColSender), QString::fromUtf8("Zoë 🦊 Fox"));
    EXPECT_EQ(list.GetItemText(0, ColTo), QString::fromUtf8("Ann 🌵"));
    EXPECT_EQ(list.rows[0].image, 3);
    EXPECT_EQ(f.handler.GetItemFileTitle(list.GetItemText(0, ColEntryID)), QString::fromUtf8("Party 🎉 tonight 😀"));
}

TEST(ItemList, ListingRulesOnTheMemoryStore)
{
    struct Case {
        const char* name;
        const char* folder;
        int stopBefore;  // set the stop request once the item at this position is opened (-1:
                         // never, 0: at start); the rows reach the list in batches, so the
                         // request is set from the store's side
        int failOpenAt;  // the item at this position cannot be opened (0: none)
        QStringList subjects;
        int previews;
        int stopAfter;  // the stop request afterwards
    };
    const Case cases[] = {
        {.name = "empty folder",
         .folder = "Empty",
         .stopBefore = -1,
         .failOpenAt = 0,
         .subjects = {},
         .previews = 0,
         .stopAfter = 0},
        {.name = "stop set before an empty folder stays set",
         .folder = "Empty",
         .stopBefore = 0,
         .failOpenAt = 0,
         .subjects = {},
         .previews = 0,
         .stopAfter = 1},
        // NOTE: the item at position 1 gets no row, so nothing is previewed.
        {.name = "meeting first, lower case listed",
         .folder = "Meeting first",
         .stopBefore = -1,
         .failOpenAt = 0,
         .subjects = {QStringLiteral("a"), QStringLiteral("b")},
         .previews = 0,
         .stopAfter = 0},
        {.name = "stop already set",
         .folder = "Five",
         .stopBefore = 0,
         .failOpenAt = 0,
         .subjects = {},
         .previews = 0,
         .stopAfter = 0},
        {.name = "stop after three rows",
         .folder = "Five",
         .stopBefore = 3,
         .failOpenAt = 0,
         .subjects = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")},
         .previews = 1,
         .stopAfter = 0},
        {.name = "an item that cannot be opened gets an empty row",
         .folder = "Five",
         .stopBefore = -1,
         .failOpenAt = 2,
         .subjects = {QStringLiteral("1"), QString(), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")},
         .previews = 1,
         .stopAfter = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        MemoryStore::Register(QStringLiteral("list"), QByteArray(kListStore));
        ASSERT_TRUE(OpenStore(f.handler, QStringLiteral("memory:list")));
        COleDispatchDriver folder = f.Folder(QString::fromUtf8(c.folder));
        ASSERT_FALSE(folder.IsEmpty());
        FakeList list;
        if (c.stopBefore == 0)
            f.state.m_bStopLoad = 1;
        int opens = 0;
        f.calls.Set([&](const CallRecord& call) {
            if (call.object != QStringLiteral("Items") || call.dispid != 9)
                return;
            if (++opens == c.stopBefore)
                f.state.m_bStopLoad = 1;
            if (opens == c.failOpenAt)
                throw platform::dispatch::DispatchFailure(QStringLiteral("unreadable item"));
        });
        EXPECT_EQ(f.handler.FillItemList(folder, &list, QString::fromUtf8(c.folder) + QLatin1Char('\\')), 1);
        f.calls.Set({});
        QStringList subjects;
        for (int row = 0; row < list.GetItemCount(); ++row)
            subjects << list.GetItemText(row, ColSubject);
        EXPECT_EQ(subjects, c.subjects);
        EXPECT_EQ(f.preview.paths.size(), c.previews);
        EXPECT_EQ(f.state.m_bStopLoad.load(), c.stopAfter);
        if (c.failOpenAt > 0) {
            const auto& row = list.rows[static_cast<std::size_t>(c.failOpenAt - 1)];
            EXPECT_EQ(list.GetItemText(c.failOpenAt - 1, ColEntryID), QString());
            EXPECT_EQ(row.cellImages.count(ColAttachment), 0u);
        }
        MemoryStore::Unregister(QStringLiteral("list"));
    }
}

// The handler answers the stop of the run state it was made on, also when another run state is
// made after it (a second window, a test's own): no run state is looked up by the handler.
TEST(ItemList, StopOfTheHandlersOwnRunStateEndsTheFill)
{
    ListStoreFixture f;
    TestRunState later;
    ASSERT_TRUE(f.opened);
    COleDispatchDriver folder = f.Folder(QStringLiteral("Five"));
    ASSERT_FALSE(folder.IsEmpty());
    FakeList list;
    int opens = 0;
    f.calls.Set([&](const CallRecord& call) {
        if (call.object == QStringLiteral("Items") && call.dispid == 9 && ++opens == 2)
            f.state.m_bStopLoad = 1;  // the rows reach the list in batches: stop from the store
    });
    EXPECT_EQ(f.handler.FillItemList(folder, &list, QStringLiteral("Five\\")), 1);
    f.calls.Set({});
    EXPECT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(f.state.m_bStopLoad.load(), 0) << "the stop was answered";
    EXPECT_EQ(later.m_bStopLoad.load(), 0);
}

// The GUI thread may change the preview pane and ask for the last preview file while a loader
// fills the list (a source opened or a pane shown during a quiet fill): the handler's lock and
// atomics keep that free of data races (ThreadSanitizer runs this test).
TEST(ItemList, PaneAndPreviewFileChangeWhileAFillRuns)
{
    ListStoreFixture f;
    ASSERT_TRUE(f.opened);
    COleDispatchDriver folder = f.Folder(QStringLiteral("Five"));
    ASSERT_FALSE(folder.IsEmpty());
    FakePreview other;
    constexpr int kFills = 20;
    std::atomic<bool> done{false};
    std::thread loader([&] {
        for (int fill = 0; fill < kFills; ++fill) {
            FakeList list;
            f.handler.FillItemList(folder, &list, QStringLiteral("Five\\"));
        }
        done = true;
    });
    QSet<QString> files;
    for (int turn = 0; !done; ++turn) {
        f.handler.SetPreview(turn % 2 == 0 ? &other : &f.preview);
        files << f.handler.GetPreviewFile();
    }
    loader.join();
    EXPECT_EQ(f.preview.paths.size() + other.paths.size(), kFills) << "one preview per fill";
    for (const QString& file : std::as_const(files))
        EXPECT_TRUE(file.isEmpty() || file.endsWith(QStringLiteral(".mht"))) << file.toStdString();
    CZorlaOutlookHandler::RemovePreviewFile(f.handler.GetPreviewFile());
}

// The handler writes the item list and the conversion item list by column number; each list
// shows the cell under the heading of the same column: the subject under "Subject", the paper
// clip under "Attachment", the EntryID under "EntryID", "Pending." under "Status".
TEST(ItemList, ListedFolderBecomesPartialOnlyWithMixedChildren)
{
    struct Case {
        const char* name;
        std::vector<int> children;
        int before;
        int after;
    };
    const Case cases[] = {
        {.name = "all checked", .children = {3, 3}, .before = 3, .after = 3},
        {.name = "all unchecked", .children = {1, 1}, .before = 1, .after = 1},
        {.name = "mixed", .children = {1, 3}, .before = 1, .after = 2},
        // NOTE: #23: a checked folder stays checked: listing it must not drop it from the run.
        {.name = "checked with mixed children", .children = {1, 3}, .before = 3, .after = 3},
        {.name = "one partial", .children = {3, 2}, .before = 1, .after = 2},
        {.name = "no children", .children = {}, .before = 3, .after = 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        MemoryStore::Register(QStringLiteral("list"), QByteArray(kListStore));
        ASSERT_TRUE(OpenStore(f.handler, QStringLiteral("memory:list")));
        f.owner.current = f.owner.tree.InsertItem(QStringLiteral("Empty"), 10, 10, TVI_NONE);
        f.owner.tree.SetCheckState(f.owner.current, c.before);
        for (int state : c.children)
            f.owner.tree.SetCheckState(f.owner.tree.InsertItem(QStringLiteral("child"), 10, 10, f.owner.current),
                                       state);
        COleDispatchDriver folder = f.Folder(QStringLiteral("Empty"));
        FakeList list;
        EXPECT_EQ(f.handler.FillItemList(folder, &list, QStringLiteral("Empty\\")), 1);
        EXPECT_EQ(f.owner.tree.GetCheckState(f.owner.current), c.after);
        MemoryStore::Unregister(QStringLiteral("list"));
    }
}

TEST(ItemList, TitlesPreviewsAndConversionRows)
{
    Fixture f;
    MemoryStore::Register(QStringLiteral("list"), QByteArray(kListStore));
    ASSERT_TRUE(OpenStore(f.handler, QStringLiteral("memory:list")));
    COleDispatchDriver folder = f.Folder(QStringLiteral("Titles"));
    FakeList list;
    ASSERT_EQ(f.handler.FillItemList(folder, &list, QStringLiteral("Titles\\")), 1);
    ASSERT_EQ(list.GetItemCount(), 4);
    const QString titles[] = {QStringLiteral("_________"), QStringLiteral("No Subject"), QStringLiteral(" "),
                              QStringLiteral("Re_ a_b")};
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(f.handler.GetItemFileTitle(list.GetItemText(row, ColEntryID)), titles[row]);

    // A failed lookup shows the message and never gives an earlier item's title.
    EXPECT_EQ(f.handler.GetItemFileTitle(QStringLiteral("not an entry id")), QString());
    EXPECT_EQ(f.messages.Texts(), QStringList{QStringLiteral("mail item not found.")});
    EXPECT_EQ(f.messages.Shown().back().flags, platform::MB_OK | platform::MB_ICONINFORMATION);
    f.messages.Clear();

    // Two previews: the first .mht and its empty NEW file are gone once the second is made; the
    // last pair stays. A failed save leaves neither behind.
    // They live in the private temporary folder of the system root (#14).
    const QDir temp(f.root.Path() + QStringLiteral("/tmp"));
    const QString first = f.handler.SaveItemPreview(list.GetItemText(0, ColEntryID));
    const QString second = f.handler.SaveItemPreview(list.GetItemText(1, ColEntryID));
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_FALSE(QFileInfo::exists(first.chopped(4)));
    EXPECT_TRUE(QFileInfo::exists(second));
    EXPECT_TRUE(QFileInfo::exists(second.chopped(4)));
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith(QStringLiteral("NEW")));
    EXPECT_EQ(QFileInfo(second).absolutePath(), temp.path());
    EXPECT_EQ(temp.entryList(QDir::Files).size(), 2);
    EXPECT_ANY_THROW(f.handler.SaveItemPreview(QStringLiteral("not an entry id")));
    EXPECT_EQ(temp.entryList(QDir::Files), QStringList());
    f.messages.Clear();

    // Conversion rows: an unknown EntryID gives one message and no row, the next one a row.
    f.state.m_strCurrentFolder.Set(QStringLiteral("Titles"));
    FakeList conversion;
    EXPECT_EQ(f.handler.AddItemToConversionList(&conversion, QStringLiteral("nope")), 0);
    EXPECT_EQ(f.handler.AddItemToConversionList(&conversion, list.GetItemText(3, ColEntryID)), 1);
    EXPECT_EQ(f.messages.Texts(), QStringList{QStringLiteral("mail item not found.")});
    ASSERT_EQ(conversion.GetItemCount(), 1);
    EXPECT_EQ(conversion.GetItemText(0, MailFolderName), QStringLiteral("Titles"));
    EXPECT_EQ(conversion.GetItemText(0, MailSubject), QStringLiteral("Re: a/b"));
    EXPECT_EQ(conversion.GetItemText(0, MailEntryID), list.GetItemText(3, ColEntryID));
    EXPECT_EQ(conversion.GetItemText(0, MailStatus), QStringLiteral("Pending."));
    MemoryStore::Unregister(QStringLiteral("list"));
}

TEST(DateText, AsTheListShowsIt)
{
    QString text = QStringLiteral("unchanged");
    EXPECT_FALSE(platform::dispatch::OleDateToText(3000000.0, &text));  // past 9999
    EXPECT_EQ(text, QStringLiteral("unchanged"));
    ASSERT_TRUE(platform::dispatch::OleDateToText(0.0, &text));
    const QLocale locale;
    EXPECT_EQ(text,
              locale.toString(QTime(0, 0), locale.timeFormat(QLocale::LongFormat).remove(QLatin1Char('t')).trimmed()));
    ASSERT_TRUE(platform::dispatch::OleDateToText(2.0, &text));  // 1 January 1900, midnight
    EXPECT_EQ(text, locale.toString(QDate(1900, 1, 1), QLocale::ShortFormat));
}
