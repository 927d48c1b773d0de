// The program's own steps of libpff's item tree (#24): an open builds the same tree as libpff's
// own steps, node for node and in the same order, with the same orphans, and a walk of each
// item's children with a cursor gives the same children. On the sample stores, a generated store
// of a few hundred items in nested folders, one folder of 2,000 items, damaged copies and items
// whose parent folder the file does not hold.
#include "common/TestSupport.h"

#include "platform/mailapi/MailApiLock.h"
#include "platform/mailapi/PffChildCursor.h"
#include "platform/mailapi/PffFile.h"
#include "platform/mailapi/PffNodeTree.h"
#include "platform/mailapi/PffTreeBuild.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>
#include <optional>

using platform::mailapi::PffChildCursor;
using platform::mailapi::PffFile;
using platform::mailapi::PffItemPtr;
using platform::mailapi::PffTreeBuild;

namespace {

quint32 Identifier(libpff_item_t* item)
{
    uint32_t identifier = 0;
    libpff_item_get_identifier(item, &identifier, nullptr);
    return identifier;
}

// The tree under `item`, depth first: one "depth:identifier" per node.
void Describe(libpff_item_t* item, int depth, QStringList* lines)
{
    lines->append(QStringLiteral("%1:%2").arg(depth).arg(Identifier(item)));
    const int count = platform::mailapi::PffChildCount(item);
    for (int index = 0; index < count; ++index) {
        quint32 identifier = 0;
        const PffItemPtr child = platform::mailapi::PffChild(item, index, &identifier);
        if (child)
            Describe(child.get(), depth + 1, lines);
        else
            lines->append(QStringLiteral("%1:unreadable").arg(depth + 1));
    }
}

// The file's item tree and its orphans, each child read with a cursor or by libpff's walk.
QStringList DescribeFile(libpff_file_t* file, bool withCursor)
{
    std::optional<PffChildCursor> cursor;
    if (withCursor)
        cursor.emplace();
    QStringList lines;
    libpff_item_t* root = nullptr;
    if (libpff_file_get_root_item(file, &root, nullptr) == 1 && root != nullptr)
        Describe(PffItemPtr(root).get(), 0, &lines);
    int orphans = 0;
    libpff_file_get_number_of_orphan_items(file, &orphans, nullptr);
    for (int index = 0; index < orphans; ++index) {
        libpff_item_t* orphan = nullptr;
        if (libpff_file_get_orphan_item_by_index(file, index, &orphan, nullptr) == 1 && orphan != nullptr)
            lines.append(QStringLiteral("orphan:%1").arg(Identifier(PffItemPtr(orphan).get())));
    }
    return lines;
}

// The tree of `pst` opened as the program opens it, with its own steps or with libpff's.
QStringList OpenAndDescribe(const QString& pst, bool fast)
{
    PffTreeBuild::SetFast(fast);
    QStringList lines;
    try {
        // The sample store protected by a password opens with it.
        const std::shared_ptr<PffFile> file = PffFile::Open(
            pst, [](const platform::mailapi::PasswordRequest&) -> std::optional<QString> {
                return QStringLiteral("testpassword");
            });
        std::lock_guard lock(platform::mailapi::MailApiLock());
        lines = DescribeFile(file->Handle(), fast);
    } catch (...) {
        lines = {QStringLiteral("not opened")};
    }
    PffTreeBuild::SetFast(true);
    return lines;
}

}  // namespace

TEST(PffTreeBuild, LibpffsCallsReachTheProgramsSteps)
{
    EXPECT_TRUE(PffTreeBuild::Serves());
    EXPECT_TRUE(PffChildCursor::Serves());
}

TEST(PffTreeBuild, SameTreeAsLibpffBuildsItself)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto written = [&](const QString& name, const QStringList& arguments) {
        const QString pst = dir.filePath(name + QStringLiteral(".pst"));
        return testing_support::RunPstWriter(arguments + QStringList{QStringLiteral("--out"), pst}) ? pst : QString();
    };
    const auto damagedCopy = [&](const QString& name, const QStringList& damage) {
        return testing_support::WriteDamagedStore(dir.path(), name, damage);
    };
    QStringList stores;
    for (const QString& sample :
         QDir(testing_support::TestDataPath(QStringLiteral("pst"))).entryList({QStringLiteral("*.pst")}, QDir::Files))
        stores << testing_support::TestDataPath(QStringLiteral("pst/") + sample);
    stores << written(QStringLiteral("nested"), {QStringLiteral("--synthetic"), QStringLiteral("300")});
    stores << testing_support::WritePstFromJson(dir.path(), [] {
        QByteArray messages;
        for (int i = 1; i <= 2000; ++i)
            messages += (i > 1 ? "," : "") + QByteArray("{\"subject\": \"Item ") + QByteArray::number(i) + "\"}";
        return "{\"store_name\": \"Large\", \"folders\": [{\"name\": \"Inbox\", \"messages\": [" + messages + "]}]}";
    }());
    stores << damagedCopy(
        QStringLiteral("damaged"),
        {QStringLiteral("message:Inbox second"), QStringLiteral("contents:Inbox"), QStringLiteral("folder:Archive")});
    stores << damagedCopy(QStringLiteral("orphans"),
                          {QStringLiteral("orphan:Inbox first"), QStringLiteral("orphan:Sent reply"),
                           QStringLiteral("orphan:Archived report")});
    for (const QString& pst : stores) {
        SCOPED_TRACE(pst.toStdString());
        ASSERT_FALSE(pst.isEmpty());
        const QStringList own = OpenAndDescribe(pst, false);
        const QStringList fast = OpenAndDescribe(pst, true);
        EXPECT_GT(own.size(), 1);
        EXPECT_EQ(fast, own);
        if (pst.endsWith(QStringLiteral("orphans.pst"))) {
            EXPECT_EQ(own.filter(QStringLiteral("orphan:")).size(), 3);
        }
    }
}
