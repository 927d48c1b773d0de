// The walk over a folder's items, read once (#24), against what libpff gives item by item, on
// every folder of real stores (sample files, a generated store of a few hundred items in nested
// folders, damaged copies, a table stored newest first, folders that state a wrong count): the
// same items in the same order, the same count, and the same rows that name nothing, whether the
// walk reads the folder's contents table or leaves it unread. Then the mail library's item
// collection, asked by position in and out of order.
#include "common/TestSupport.h"

#include "platform/dispatch/COleDispatchDriver.h"
#include "platform/mailapi/MailApiLock.h"
#include "platform/mailapi/PffMessageWalk.h"
#include "platform/mailapi/PffNodeTree.h"
#include "platform/mailapi/ProfileStore.h"
#include "platform/mailapi/MailLibrary.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <vector>

using platform::mailapi::MailProfile;
using platform::mailapi::PffItemPtr;
using platform::mailapi::PffMessageWalk;
using platform::mailapi::ProfileStore;

namespace {

struct FileCloser {
    void operator()(libpff_file_t* file) const
    {
        libpff_file_close(file, nullptr);
        libpff_file_free(&file, nullptr);
    }
};
using PffFilePtr = std::unique_ptr<libpff_file_t, FileCloser>;

PffFilePtr OpenPff(const QString& path)
{
    libpff_file_t* file = nullptr;
    if (libpff_file_initialize(&file, nullptr) != 1)
        return {};
    PffFilePtr owned(file);
    if (libpff_file_open(file, QFile::encodeName(path).constData(), LIBPFF_OPEN_READ, nullptr) != 1)
        return {};
    return owned;
}

quint32 Identifier(libpff_item_t* item)
{
    uint32_t identifier = 0;
    libpff_item_get_identifier(item, &identifier, nullptr);
    return identifier;
}

// Every folder below `folder`, `folder` first, depth first.
void ForEachFolder(libpff_item_t* folder, const std::function<void(libpff_item_t*)>& visit)
{
    visit(folder);
    int count = 0;
    if (libpff_folder_get_number_of_sub_folders(folder, &count, nullptr) != 1)
        return;
    for (int index = 0; index < count; ++index) {
        libpff_item_t* sub = nullptr;
        if (libpff_folder_get_sub_folder(folder, index, &sub, nullptr) == 1 && sub != nullptr)
            ForEachFolder(PffItemPtr(sub).get(), visit);
    }
}

// For each row of the folder's contents table, the identifier of the item libpff finds at that
// position (0: none).
std::vector<quint32> ByPosition(libpff_item_t* folder, int count)
{
    std::vector<quint32> items;
    for (int index = 0; index < count; ++index) {
        libpff_item_t* sub = nullptr;
        const bool found = libpff_folder_get_sub_message(folder, index, &sub, nullptr) == 1 && sub != nullptr;
        items.push_back(found ? Identifier(PffItemPtr(sub).get()) : 0);
    }
    return items;
}

// The identifier of each row's item as the walk hands it out (0: none).
std::vector<quint32> Walked(PffMessageWalk& walk)
{
    std::vector<quint32> items;
    for (int index = 0; index < walk.Count(); ++index) {
        const PffItemPtr item = walk.Take(index);
        items.push_back(item ? Identifier(item.get()) : 0);
    }
    return items;
}

// A store description's items "Item 1" to "Item <count>", as a list without its brackets.
QByteArray NumberedItems(int count)
{
    QByteArray messages;
    for (int i = 1; i <= count; ++i)
        messages += QStringLiteral("%1{\"subject\": \"Item %2\", \"body\": \"x\"}")
                        .arg(i > 1 ? QStringLiteral(",") : QString())
                        .arg(i)
                        .toUtf8();
    return messages;
}

struct FolderWalk {
    bool recovered = false;  // the contents table cannot be read
    std::vector<quint32> expected;
    std::vector<quint32> walked;
    std::vector<quint32> walkedAgain;  // every row taken a second time
    std::vector<quint32> fromFolder;   // the walk the mail library takes, the table maybe unread
    bool outOfRangeIsNone = false;
};

FolderWalk WalkFolder(libpff_file_t* file, libpff_item_t* folder)
{
    FolderWalk result;
    PffMessageWalk walk = PffMessageWalk::FromContentsTable(file, folder);
    int count = 0;
    result.recovered = libpff_folder_get_number_of_sub_messages(folder, &count, nullptr) != 1;
    EXPECT_EQ(walk.Readable(), !result.recovered);
    if (result.recovered)
        walk = PffMessageWalk::FromNodeTree(folder);
    // What the folder held before the walk: libpff's look-up by position, or its item children
    // in the node tree when the table cannot be read.
    result.expected = result.recovered
                          ? platform::mailapi::PffChildIdentifiers(folder, platform::mailapi::kNodeTypeMessage)
                          : ByPosition(folder, count);
    result.walked = Walked(walk);
    result.walkedAgain = Walked(walk);
    result.outOfRangeIsNone = !walk.Take(-1) && !walk.Take(walk.Count());
    PffMessageWalk fromFolder = PffMessageWalk::FromFolder(file, folder);
    result.fromFolder = Walked(fromFolder);
    return result;
}

}  // namespace

TEST(PffMessageWalk, SameItemsInTheSameOrderAsLibpffGivesThemOneByOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString generated = dir.filePath(QStringLiteral("generated.pst"));
    ASSERT_TRUE(testing_support::RunPstWriter(
        {QStringLiteral("--synthetic"), QStringLiteral("300"), QStringLiteral("--out"), generated}));
    // Inbox of 30 items, its table's rows stored newest first; Old of 3 items, stating 5; Empty,
    // stating 2.
    const QString unusual = testing_support::WritePstFromJson(dir.path(), [] {
        return "{\"store_name\": \"Unusual\", \"folders\": [{\"name\": \"Inbox\", "
               "\"table_order\": \"reversed\", \"folders\": [{\"name\": \"Old\", "
               "\"content_count\": 5, \"messages\": [{\"subject\": \"a\"}, {\"subject\": "
               "\"b\"}, {\"subject\": \"c\"}]}, {\"name\": \"Empty\", \"content_count\": 2}], "
               "\"messages\": ["
               + NumberedItems(30) + "]}]}";
    }());
    const auto damagedCopy = [&](const QString& name, const QStringList& damage) {
        return testing_support::WriteDamagedStore(dir.path(), name, damage);
    };
    struct Case {
        const char* name;
        QString pst;
        int items;             // rows of all folders together
        int recoveredFolders;  // folders whose contents table cannot be read
    };
    const Case cases[] = {
        {.name = "a real store",
         .pst = testing_support::TestDataPath(QStringLiteral("pst/support.pst")),
         .items = 17,
         .recoveredFolders = 0},
        // NOTE: its folders have sub-folders before their items among their children.
        {.name = "sub-folders among the children",
         .pst = testing_support::TestDataPath(QStringLiteral("pst/mkpst-sample.pst")),
         .items = 11,
         .recoveredFolders = 0},
        {.name = "a few hundred items in nested folders", .pst = generated, .items = 300, .recoveredFolders = 0},
        {.name = "an item's own data damaged",
         .pst = damagedCopy(QStringLiteral("message"), {QStringLiteral("message:Inbox second")}),
         .items = 8,
         .recoveredFolders = 0},
        {.name = "a contents table damaged",
         .pst = damagedCopy(QStringLiteral("contents"), {QStringLiteral("contents:Inbox")}),
         .items = 8,
         .recoveredFolders = 1},
        {.name = "rows stored newest first, counts stated wrong", .pst = unusual, .items = 33, .recoveredFolders = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.pst.isEmpty());
        std::lock_guard lock(platform::mailapi::MailApiLock());
        const PffFilePtr file = OpenPff(c.pst);
        ASSERT_TRUE(file);
        libpff_item_t* root = nullptr;
        ASSERT_EQ(libpff_file_get_root_folder(file.get(), &root, nullptr), 1);
        const PffItemPtr top(root);
        int items = 0;
        int recovered = 0;
        ForEachFolder(top.get(), [&](libpff_item_t* folder) {
            SCOPED_TRACE(Identifier(folder));
            const FolderWalk walk = WalkFolder(file.get(), folder);
            EXPECT_EQ(walk.walked, walk.expected);
            EXPECT_EQ(walk.walkedAgain, walk.expected);
            EXPECT_EQ(walk.fromFolder, walk.expected);
            EXPECT_TRUE(walk.outOfRangeIsNone);
            items += static_cast<int>(walk.expected.size());
            recovered += walk.recovered ? 1 : 0;
        });
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(recovered, c.recoveredFolders);
    }
}

TEST(PffMessageWalk, ItemCollectionGivesEachPositionItsItemInAnyOrder)
{
    testing_support::TempSystemRoot root;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pst = testing_support::WritePstFromJson(dir.path(), [] {
        return "{\"store_name\": \"Walk\", \"folders\": [{\"name\": \"Inbox\", \"container_class\": "
               "\"IPF.Note\", \"folders\": [{\"name\": \"Old\"}], \"messages\": ["
               + NumberedItems(40) + "]}]}";
    }());
    ASSERT_FALSE(pst.isEmpty());
    ProfileStore::Add(MailProfile{QStringLiteral("Walk"), {pst}, {}});
    const platform::mailapi::MailLibrary library;
    COleDispatchDriver session;
    ASSERT_TRUE(session.CreateDispatch(library.Factory(), QStringLiteral("Redemption.RDOSession")));
    const auto Int = [](int v) { return Variant::FromInt(v); };
    session.InvokeHelper(4, DISPATCH_METHOD, VT_EMPTY, nullptr,
                         {Variant::FromText(QStringLiteral("Walk")), Int(0), Int(0), Int(1), Int(0), Int(0)});
    COleDispatchDriver stores, store, top, folders, inbox;
    session.GetProperty(6, VT_DISPATCH, &stores);
    stores.GetProperty(4, VT_DISPATCH, &store);
    store.GetProperty(104, VT_DISPATCH, &top);
    top.GetProperty(18, VT_DISPATCH, &folders);
    folders.InvokeHelper(5, DISPATCH_METHOD, VT_DISPATCH, &inbox);
    for (QString name; !inbox.IsEmpty(); folders.InvokeHelper(7, DISPATCH_METHOD, VT_DISPATCH, &inbox)) {
        inbox.GetProperty(0, VT_BSTR, &name);
        if (name == QLatin1String("Inbox"))
            break;
    }
    ASSERT_FALSE(inbox.IsEmpty());

    // The subject at each position, the positions asked in the order given, from one collection.
    const auto subjects = [&](const std::vector<int>& positions) {
        COleDispatchDriver items;
        inbox.GetProperty(17, VT_DISPATCH, &items);
        QStringList found;
        for (int position : positions) {
            COleDispatchDriver item;
            items.InvokeHelper(9, DISPATCH_METHOD, VT_DISPATCH, &item, {Int(position)});
            QString subject;
            item.GetProperty(0, VT_BSTR, &subject);
            found << subject;
        }
        return found;
    };
    struct Case {
        const char* name;
        std::vector<int> positions;
        QStringList subjects;
    };
    const Case cases[] = {
        {.name = "first to last",
         .positions = {1, 2, 3, 39, 40},
         .subjects = {QStringLiteral("Item 1"), QStringLiteral("Item 2"), QStringLiteral("Item 3"),
                      QStringLiteral("Item 39"), QStringLiteral("Item 40")}},
        {.name = "last to first",
         .positions = {40, 20, 1},
         .subjects = {QStringLiteral("Item 40"), QStringLiteral("Item 20"), QStringLiteral("Item 1")}},
        {.name = "a position again",
         .positions = {7, 7, 8, 7},
         .subjects = {QStringLiteral("Item 7"), QStringLiteral("Item 7"), QStringLiteral("Item 8"),
                      QStringLiteral("Item 7")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(subjects(c.positions), c.subjects);
    }
    COleDispatchDriver items;
    inbox.GetProperty(17, VT_DISPATCH, &items);
    int count = 0;
    items.GetProperty(1, VT_I4, &count);
    EXPECT_EQ(count, 40);
    COleDispatchDriver beyond;
    EXPECT_THROW(items.InvokeHelper(9, DISPATCH_METHOD, VT_DISPATCH, &beyond, {Int(41)}), CException);
}
