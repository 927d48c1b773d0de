// The folder walk into the tree, folder paths and finding a folder by its path: on support.pst
// and contacts.pst through libpff, and the path rules on the in-memory store.
#include "MailstoreTestSupport.h"
#include "common/CallScript.h"
#include "common/TestSupport.h"

#include "platform/dispatch/DispatchFailure.h"
#include "platform/mailapi/MailLibrary.h"
#include "platform/mailapi/MemoryStore.h"

#include <gtest/gtest.h>

using namespace mailstore_test;
using platform::mailapi::CallRecord;
using platform::mailapi::MemoryStore;

namespace {

QString FolderName(COleDispatchDriver& folder)
{
    QString name;
    folder.GetProperty(0, VT_BSTR, &name);
    return name;
}

// The handler is declared last because members are built in declaration order, and it takes
// pointers and options from state, messages and calls. The destructor body runs before any member
// is destroyed, so the script is emptied while the handler still exists.
struct Fixture {
    testing_support::TempSystemRoot root;
    testing_support::MessageScript messages;
    TestRunState state;
    testing_support::CallScript calls;  // the calls into the handler's mail library
    CZorlaOutlookHandler handler{&state, {.showMessage = messages.Handler(), .library = calls.Options()}};
    ~Fixture() { calls.Set({}); }  // the handler closes its session unscripted
};

}  // namespace

// The cases pin the matching rules. Case is ignored ("CALENDAR" gives 1). "Contacts 2010" and
// "Inbox Archive" keep the icon of the name they start with, while "Calendar (old)" and "Sent
// Messages" fall to 10, the value for the empty and unknown names.
TEST(FolderIcons, ByName)
{
    struct Case {
        const char* name;
        int image;
    };
    const Case cases[] = {
        {.name = "Calendar", .image = 1},        {.name = "CALENDAR", .image = 1},
        {.name = "Calendar (old)", .image = 10}, {.name = "Contacts", .image = 12},
        {.name = "Contacts 2010", .image = 12},  {.name = "Deleted Items", .image = 10},
        {.name = "Junk E-mail", .image = 10},    {.name = "Inbox Archive", .image = 3},
        {.name = "drafts", .image = 2},          {.name = "Journal", .image = 4},
        {.name = "Notes", .image = 5},           {.name = "Outbox", .image = 6},
        {.name = "Sent Items", .image = 7},      {.name = "Sent Messages", .image = 10},
        {.name = "Tasks", .image = 8},           {.name = "", .image = 10},
    };
    for (const Case& c : cases) {
        // The failing name is printed with each failed expectation, so one loop reports every
        // wrong case.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetFolderIconIndex(QString::fromUtf8(c.name)), c.image);
    }
}

// A component is the text before a backslash, counted from index 0. In "A\B\" component 0 is "A",
// 1 is "B", and 2 is empty because no third separator follows.
TEST(FolderPaths, ComponentsAndSeparators)
{
    const QString path = QStringLiteral("A\\B\\");
    EXPECT_EQ(GetPathComponent(path, 0), QStringLiteral("A"));
    EXPECT_EQ(GetPathComponent(path, 1), QStringLiteral("B"));
    EXPECT_EQ(GetPathComponent(path, 2), QString());
    EXPECT_EQ(CountPathSeparators(path), 2);
    // Without the appended separator the last name is not a component.
    EXPECT_EQ(GetPathComponent(QStringLiteral("A\\B"), 1), QString());
    EXPECT_EQ(MapSpecialFolderName(QStringLiteral("($Sent)")), QStringLiteral("Sent"));
    EXPECT_EQ(MapSpecialFolderName(QStringLiteral("($JunkMail)")), QStringLiteral("Junk Mails"));
    EXPECT_EQ(MapSpecialFolderName(QStringLiteral("($Meetings)")), QStringLiteral("Calendar"));
    // Special names map only on an exact match: "($sent)" in lower case comes back unchanged.
    EXPECT_EQ(MapSpecialFolderName(QStringLiteral("($sent)")), QStringLiteral("($sent)"));
}

// Each tree line is a folder's path below the root item, then two numbers. The image follows
// GetFolderIconIndex by name: Drafts 2, Journal 4, and 10 for names outside the icon table such as
// "Posta in arrivo".
TEST(FolderWalk, SupportPstTreeHasEveryFolderPath)
{
    Fixture f;
    ASSERT_TRUE(OpenStore(f.handler, testing_support::TestDataPath(QStringLiteral("pst/support.pst"))));
    FakeTree tree;
    const HTREEITEM root = tree.InsertItem(QStringLiteral("store"), 0, 0, TVI_NONE);
    // The fill returns 1 here; the last test shows 0 when the store's root cannot be read.
    ASSERT_EQ(f.handler.FillFolderTree(&tree, root), 1);
    const QStringList lines = tree.Lines(root);
    for (const char* expected : {"Sent Messages|10|1", "Recoverable Items|10|1", "Recoverable Items\\Deletions|10|1",
                                 "Deleted Items|10|1", "Drafts|2|1", "Journal|4|1", "Posta in arrivo|10|1"}) {
        EXPECT_TRUE(lines.contains(QString::fromUtf8(expected))) << expected;
    }
    // Pre-order: a folder's children follow it directly.
    const auto parent = lines.indexOf(QStringLiteral("Recoverable Items|10|1"));
    ASSERT_GE(parent, 0);
    EXPECT_TRUE(lines.at(parent + 1).startsWith(QStringLiteral("Recoverable Items\\")));
    // Unreadable folders met during the walk are reported through the message handler, so an empty
    // list means support.pst was walked without such a failure.
    EXPECT_TRUE(f.messages.Texts().isEmpty());

    COleDispatchDriver folder;
    // The path needs the trailing separator, as GetPathComponent drops a last name that has none.
    ASSERT_EQ(f.handler.SelectFolderByPath(QStringLiteral("Recoverable Items\\Deletions\\"), folder), 1);
    EXPECT_EQ(FolderName(folder), QStringLiteral("Deletions"));
}

// The path is taken from the tree's own line, so the lookup must round-trip the non-ASCII name
// exactly as the walk wrote it.
TEST(FolderWalk, ContactsPstKeepsJapaneseNames)
{
    Fixture f;
    ASSERT_TRUE(OpenStore(f.handler, testing_support::TestDataPath(QStringLiteral("pst/contacts.pst"))));
    FakeTree tree;
    const HTREEITEM root = tree.InsertItem(QStringLiteral("store"), 0, 0, TVI_NONE);
    ASSERT_EQ(f.handler.FillFolderTree(&tree, root), 1);
    const QStringList lines = tree.Lines(root);
    const QString contact = QString::fromUtf8("連絡先 (Contact dedicated)");
    const auto found = std::find_if(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(contact); });
    ASSERT_NE(found, lines.end()) << lines.join(QLatin1Char('\n')).toStdString();
    // The text before the first '|' is the folder's path.
    const QString path = found->section(QLatin1Char('|'), 0, 0);
    COleDispatchDriver folder;
    ASSERT_EQ(f.handler.SelectFolderByPath(path + QLatin1Char('\\'), folder), 1);
    EXPECT_EQ(FolderName(folder), contact);
}

// The fill starts at TVI_NONE, so every inserted item is the walk's own. The stop is set on the
// third insert, and afterwards the tree must be empty, the request reset to 0 and no further
// folder name read.
TEST(FolderWalk, StopEmptiesTheTreeAndClearsTheRequest)
{
    Fixture f;
    ASSERT_TRUE(OpenStore(f.handler, testing_support::TestDataPath(QStringLiteral("pst/support.pst"))));
    FakeTree tree;
    int inserted = 0;
    std::size_t seenAtStop = 0;
    // The flag is raised from inside an insert because the stop is only seen while the walk is
    // running.
    tree.onInsert = [&](HTREEITEM) {
        if (++inserted == 3)
            f.state.m_bStopLoad = 1;
    };
    // Each library call goes through this script; it counts Folder reads of dispid 0, the name
    // read, made after the stop flag is set.
    f.calls.Set([&](const CallRecord& call) {
        if (f.state.m_bStopLoad == 1 && call.object == QStringLiteral("Folder") && call.dispid == 0)
            ++seenAtStop;
    });
    // A stopped fill still returns 1.
    EXPECT_EQ(f.handler.FillFolderTree(&tree, TVI_NONE), 1);
    // Emptying the script here means no later call runs a lambda that holds this test's locals.
    f.calls.Set({});
    EXPECT_EQ(tree.Count(), 0u);
    EXPECT_EQ(f.state.m_bStopLoad.load(), 0);
    EXPECT_EQ(seenAtStop, 0u) << "no folder name is read after the stop";
}

// The path rules on the in-memory store.
namespace {

// In JSON "A\\B" is the single name A\B. There are two sibling folders named "Twin", and "($Sent)"
// has a real "Sent" sibling while "($Trash)" has none.
const char* const kRulesStore = R"json({"store_name": "rules", "folders": [
  {"name": "Inbox", "folders": [{"name": "Old"}]},
  {"name": "Twin", "folders": [{"name": "first"}]},
  {"name": "Twin", "folders": [{"name": "second"}]},
  {"name": "A\\B"},
  {"name": "($Sent)"},
  {"name": "Sent"},
  {"name": "($Trash)"},
  {"name": "Level1", "folders": [{"name": "L2a"}, {"name": "L2b"}]},
  {"name": "P2", "folders": [{"name": "x"}, {"name": "y"}]},
  {"name": "P3", "folders": [{"name": "x"}, {"name": "y"}]},
  {"name": "P4", "folders": [{"name": "x"}, {"name": "y"}]}
]})json";

// Property 18 yields the folder's Folders collection. Method 5 gives the first child and method 7
// the next, the same call the walk's failure table breaks. The loop ends when the collection hands
// back an empty driver.
QStringList ChildNames(COleDispatchDriver& folder)
{
    COleDispatchDriver folders;
    folder.GetProperty(18, VT_DISPATCH, &folders);
    QStringList names;
    COleDispatchDriver child;
    folders.InvokeHelper(5, DISPATCH_METHOD, VT_DISPATCH, &child);
    while (!child.IsEmpty()) {
        names << FolderName(child);
        folders.InvokeHelper(7, DISPATCH_METHOD, VT_DISPATCH, &child);
    }
    return names;
}

struct AddRecord {
    QString name;
    QString folderClass;
};

}  // namespace

// Each case gets a new fixture and a freshly registered store, so folders created in one case
// never reach the next. The "added" lists show that folders created on the way get class
// "IPF.Note" while the last component gets "IPF.NOTE": for "Gone\Child\" they are Gone|IPF.Note,
// then Child|IPF.NOTE.
TEST(FolderPathWalk, RulesOnTheMemoryStore)
{
    struct Case {
        const char* name;
        const char* path;
        const char* reached;             // name of the folder handed back ("" = none)
        const char* childOfReached;      // a child the reached folder must have ("" = any)
        std::vector<const char*> added;  // "name|class" of every folder created
    };
    const Case cases[] = {
        {.name = "plain path", .path = "Inbox\\Old\\", .reached = "Old", .childOfReached = "", .added = {}},
        {.name = "same-name siblings reach the first",
         .path = "Twin\\",
         .reached = "Twin",
         .childOfReached = "first",
         .added = {}},
        {.name = "second twin's child is looked up below the first and created there",
         .path = "Twin\\second\\",
         .reached = "second",
         .childOfReached = "",
         .added = {"second|IPF.NOTE"}},
        // NOTE: a name with "\" is two components; neither exists, so both are created.
        {.name = "backslash in a name",
         .path = "A\\B\\",
         .reached = "B",
         .childOfReached = "",
         .added = {"A|IPF.Note", "B|IPF.NOTE"}},
        {.name = "special name goes to the sibling Sent",
         .path = "($Sent)\\",
         .reached = "Sent",
         .childOfReached = "",
         .added = {}},
        {.name = "special name without a sibling is created mapped",
         .path = "($Trash)\\",
         .reached = "Trash",
         .childOfReached = "",
         .added = {"Trash|IPF.NOTE"}},
        {.name = "names compare exactly",
         .path = "inbox\\",
         .reached = "inbox",
         .childOfReached = "",
         .added = {"inbox|IPF.NOTE"}},
        {.name = "deleted folder and parent come back",
         .path = "Gone\\Child\\",
         .reached = "Child",
         .childOfReached = "",
         .added = {"Gone|IPF.Note", "Child|IPF.NOTE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        MemoryStore::Register(QStringLiteral("rules"), QByteArray(kRulesStore));
        ASSERT_TRUE(OpenStore(f.handler, QStringLiteral("memory:rules")));
        std::vector<QString> added;
        // Folders dispid 4 is treated as creating a folder; arguments 0 and 1 are recorded as its
        // name and class.
        f.calls.Set([&](const CallRecord& call) {
            if (call.object == QStringLiteral("Folders") && call.dispid == 4)
                added.push_back(call.args.at(0).ToText() + QLatin1Char('|') + call.args.at(1).ToText());
        });
        COleDispatchDriver folder;
        // The lookup returns 1 whether it found the folder or created it.
        EXPECT_EQ(f.handler.SelectFolderByPath(QString::fromUtf8(c.path), folder), 1);
        // The reads below run unscripted, so they add nothing to "added".
        f.calls.Set({});
        EXPECT_EQ(FolderName(folder), QString::fromUtf8(c.reached));
        // An empty childOfReached skips the child check.
        if (*c.childOfReached != '\0') {
            EXPECT_TRUE(ChildNames(folder).contains(QString::fromUtf8(c.childOfReached)));
        }
        std::vector<QString> expected;
        for (const char* a : c.added)
            expected.push_back(QString::fromUtf8(a));
        EXPECT_EQ(added, expected);
        MemoryStore::Unregister(QStringLiteral("rules"));
    }
}

// "Missing" is not in the store, so the lookup must create it, and every creation throws. The
// result is still 1, with no folder handed back, no current folder and no message. A root failure,
// by contrast, returns 0 and shows its message.
TEST(FolderPathWalk, RefusedCreationHandsBackNoFolder)
{
    Fixture f;
    MemoryStore::Register(QStringLiteral("rules"), QByteArray(kRulesStore));
    ASSERT_TRUE(OpenStore(f.handler, QStringLiteral("memory:rules")));
    f.calls.Set([](const CallRecord& call) {
        if (call.object == QStringLiteral("Folders") && call.dispid == 4)
            throw platform::dispatch::DispatchFailure(QStringLiteral("The store is read-only."));
    });
    COleDispatchDriver folder;
    EXPECT_EQ(f.handler.SelectFolderByPath(QStringLiteral("Missing\\"), folder), 1);
    f.calls.Set({});
    EXPECT_TRUE(folder.IsEmpty());
    EXPECT_TRUE(f.handler.CurrentFolder().IsEmpty());
    EXPECT_TRUE(f.messages.Texts().isEmpty());
    MemoryStore::Unregister(QStringLiteral("rules"));
}

// Five top folders with two children each give 5 + 10 = 15 lines. In pre-order the first four are
// F1, F1\a, F1\b, F2.
TEST(FolderWalk, FifteenItemsInPreOrderOnTheMemoryStore)
{
    Fixture f;
    MemoryStore::Register(QStringLiteral("five"), QByteArray(R"json({"folders": [
      {"name": "F1", "folders": [{"name": "a"}, {"name": "b"}]},
      {"name": "F2", "folders": [{"name": "a"}, {"name": "b"}]},
      {"name": "F3", "folders": [{"name": "a"}, {"name": "b"}]},
      {"name": "F4", "folders": [{"name": "a"}, {"name": "b"}]},
      {"name": "F5", "folders": [{"name": "a"}, {"name": "b"}]}]})json"));
    ASSERT_TRUE(OpenStore(f.handler, QStringLiteral("memory:five")));
    FakeTree tree;
    const HTREEITEM root = tree.InsertItem(QStringLiteral("root"), 0, 0, TVI_NONE);
    ASSERT_EQ(f.handler.FillFolderTree(&tree, root), 1);
    const QStringList lines = tree.Lines(root);
    ASSERT_EQ(lines.size(), 15);
    EXPECT_EQ(lines.mid(0, 4), (QStringList{QStringLiteral("F1|10|1"), QStringLiteral("F1\\a|10|1"),
                                            QStringLiteral("F1\\b|10|1"), QStringLiteral("F2|10|1")}));
    MemoryStore::Unregister(QStringLiteral("five"));
}

// One fixture and store serve every case. The script fails only the nth matching call, and the
// walk carries on past it. All failures of a fill are gathered into one message: the intro line
// followed by the paths.
TEST(FolderWalk, FailuresInsideTheWalkAreReportedAndTheWalkGoesOn)
{
    Fixture f;
    MemoryStore::Register(QStringLiteral("fail"), QByteArray(R"json({"folders": [
      {"name": "One", "folders": [{"name": "bad"}, {"name": "after"}]},
      {"name": "Two"}]})json"));
    ASSERT_TRUE(OpenStore(f.handler, QStringLiteral("memory:fail")));
    // #15: a failure used to end the whole level, and nothing was said.
    struct Case {
        const char* name;
        const char* object;
        DISPID dispid;
        int nth;  // the n-th such call fails
        QStringList lines;
        QString message;
    };
    const QString intro = QStringLiteral("Some folders of this store could not be read completely:\n");
    // Name reads: the 1st is One, the 2nd is "bad", which shows as "(unreadable folder)" while
    // "after" and Two still appear. Folders dispid 1: the 2nd call is One's, so One loses its
    // children. The 1st dispid 7 call comes after "bad", so "after" is lost but Two remains.
    const Case cases[] = {
        {.name = "the name of a folder (the first name read at level two)",
         .object = "Folder",
         .dispid = 0,
         .nth = 2,
         .lines = {QStringLiteral("One|10|1"), QStringLiteral("One\\(unreadable folder)|10|1"),
                   QStringLiteral("One\\after|10|1"), QStringLiteral("Two|10|1")},
         .message = intro + QStringLiteral("One\\(unreadable folder)")},
        {.name = "the number of sub-folders of a folder (One's)",
         .object = "Folders",
         .dispid = 1,
         .nth = 2,
         .lines = {QStringLiteral("One|10|1"), QStringLiteral("Two|10|1")},
         .message = intro + QStringLiteral("One")},
        {.name = "the next sub-folder (after \"bad\")",
         .object = "Folders",
         .dispid = 7,
         .nth = 1,
         .lines = {QStringLiteral("One|10|1"), QStringLiteral("One\\bad|10|1"), QStringLiteral("Two|10|1")},
         .message = intro + QStringLiteral("One")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter starts again for each case, so nth counts only that case's calls.
        int calls = 0;
        f.calls.Set([&](const CallRecord& call) {
            if (call.object == QLatin1String(c.object) && call.dispid == c.dispid && ++calls == c.nth)
                throw platform::dispatch::DispatchFailure(QStringLiteral("broken folder"));
        });
        FakeTree tree;
        const HTREEITEM root = tree.InsertItem(QStringLiteral("store"), 0, 0, TVI_NONE);
        EXPECT_EQ(f.handler.FillFolderTree(&tree, root), 1);
        f.calls.Set({});
        EXPECT_EQ(tree.Lines(root), c.lines);
        EXPECT_EQ(f.messages.Texts(), QStringList{c.message});
        // The shared fixture keeps its messages, so they are cleared before the next case compares
        // its own.
        f.messages.Clear();
    }

    // A failure at the root is shown and the fill returns 0.
    FakeTree tree;
    const HTREEITEM root = tree.InsertItem(QStringLiteral("store"), 0, 0, TVI_NONE);
    // Store dispid 104 fails before any folder is reached. Both the fill and the lookup then
    // return 0 and each shows the thrown text as is, without the intro, hence two identical
    // messages.
    f.calls.Set([](const CallRecord& call) {
        if (call.object == QStringLiteral("Store") && call.dispid == 104)
            throw platform::dispatch::DispatchFailure(QStringLiteral("root unreadable"));
    });
    EXPECT_EQ(f.handler.FillFolderTree(&tree, root), 0);
    COleDispatchDriver folder;
    EXPECT_EQ(f.handler.SelectFolderByPath(QStringLiteral("One\\"), folder), 0);
    f.calls.Set({});
    EXPECT_EQ(f.messages.Texts(), (QStringList{QStringLiteral("root unreadable"), QStringLiteral("root unreadable")}));
    MemoryStore::Unregister(QStringLiteral("fail"));
}
