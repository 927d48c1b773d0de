// Where the preview of an item is saved (#14): in the private temporary folder of the system root,
// mode 0600, never through a link planted in a shared folder or in place of the private one.
#include "MailstoreTestSupport.h"
#include "common/OpenWatch.h"
#include "common/TestSupport.h"
#include "mailstore/ListColumns.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace mailstore_test;

namespace {

QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Sets TMPDIR for its lifetime: the shared folder a careless program would use.
class SharedTempFolder {
public:
    SharedTempFolder() : m_wasSet(qEnvironmentVariableIsSet("TMPDIR")), m_previous(qgetenv("TMPDIR"))
    {
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 01777);
        qputenv("TMPDIR", QFile::encodeName(m_dir.path()));
    }
    ~SharedTempFolder()
    {
        if (m_wasSet)
            qputenv("TMPDIR", m_previous);
        else
            qunsetenv("TMPDIR");
    }
    QString Path() const { return m_dir.path(); }
    // A name the preview could take, "NEW1A2B.tmp.mht".
    static QString LinkName(const QString& folder, int unique)
    {
        return QStringLiteral("%1/NEW%2.tmp.mht").arg(folder, QString::number(unique, 16).toUpper());
    }

private:
    QTemporaryDir m_dir;
    bool m_wasSet;
    QByteArray m_previous;
};

struct Case {
    const char* name;
    // Prepares the shared folder and "<system root>/tmp" before the preview; `target` is a
    // file of the user's that a followed link would overwrite.
    std::function<void(const QString& shared, const QString& privateTmp, const QString& target)> prepare;
    bool saved;
};

}  // namespace

TEST(PreviewFile, PrivateAndNeverThroughALink)
{
    const Case kCases[] = {
        {.name = "links planted in the shared temporary folder",
         .prepare =
             [](const QString& shared, const QString&, const QString& target) {
                 // Names the preview could take, across the range. The folder is watched besides:
                 // a save that touches it at all, under any name, is caught.
                 const QByteArray to = QFile::encodeName(target);
                 for (int unique = 1; unique <= 0xFFFF; unique += 0x1000) {
                     const QString link = SharedTempFolder::LinkName(shared, unique);
                     ASSERT_EQ(::symlink(to.constData(), QFile::encodeName(link).constData()), 0);
                 }
             },
         .saved = true},
        {.name = "private folder replaced by a link",
         .prepare =
             [](const QString& shared, const QString& privateTmp, const QString&) {
                 QDir(privateTmp).removeRecursively();
                 ASSERT_TRUE(QFile::link(shared, privateTmp));
             },
         .saved = false},
        {.name = "private folder with wide rights",
         .prepare =
             [](const QString&, const QString& privateTmp, const QString&) {
                 QDir().mkpath(privateTmp);
                 ::chmod(QFile::encodeName(privateTmp).constData(), 0777);
             },
         .saved = true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        testing_support::TempSystemRoot root;
        testing_support::MessageScript messages;
        SharedTempFolder shared;
        const QString target = shared.Path() + QStringLiteral("/victim");
        {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("untouched");
        }
        CZorlaOutlookHandler handler;
        ASSERT_TRUE(OpenStore(handler, testing_support::TestDataPath(QStringLiteral("pst/support.pst"))));
        COleDispatchDriver folder;
        handler.SelectFolderByPath(QStringLiteral("Sent Messages\\"), folder);
        FakeList list;
        ASSERT_EQ(handler.FillItemList(folder, &list, QStringLiteral("Sent Messages\\")), 1);
        ASSERT_GT(list.GetItemCount(), 0);
        const QString privateTmp = root.Path() + QStringLiteral("/tmp");
        c.prepare(shared.Path(), privateTmp, target);
        const QStringList names = QDir(shared.Path()).entryList(QDir::AllEntries | QDir::System);
        const QSet<QString> sharedBefore(names.begin(), names.end());

        // Whatever the save makes, opens or writes in the shared folder, under any name (a file
        // opened through a planted link is the victim, which lives there as well).
        testing_support::OpenWatch watch;
        ASSERT_NO_FATAL_FAILURE(watch.Watch(shared.Path(), IN_CREATE | IN_OPEN | IN_MODIFY | IN_MOVED_TO | IN_ATTRIB));
        const QString preview = handler.SaveItemPreview(list.GetItemText(0, ColEntryID));
        const QStringList touched = watch.Take();

        EXPECT_TRUE(touched.isEmpty()) << "in the shared folder: " << touched.join(QStringLiteral(", ")).toStdString();
        EXPECT_EQ(Read(target), QByteArray("untouched"));
        QStringList added;
        for (const QString& name : QDir(shared.Path()).entryList(QDir::AllEntries | QDir::System)) {
            if (!sharedBefore.contains(name))
                added << name;
        }
        EXPECT_TRUE(added.isEmpty()) << "made in the shared folder: " << added.join(QLatin1Char(' ')).toStdString();
        if (!c.saved) {
            EXPECT_TRUE(preview.isEmpty()) << preview.toStdString();
            continue;
        }
        ASSERT_FALSE(preview.isEmpty());
        EXPECT_EQ(QFileInfo(preview).absolutePath(), privateTmp);
        EXPECT_TRUE(QFileInfo(preview).fileName().startsWith(QStringLiteral("NEW")));
        EXPECT_TRUE(preview.endsWith(QStringLiteral(".tmp.mht")));
        EXPECT_FALSE(QFileInfo(preview).isSymLink());
        EXPECT_GT(QFileInfo(preview).size(), 0);
        EXPECT_EQ(testing_support::FileMode(preview), 0600);
        EXPECT_EQ(testing_support::FileMode(preview.chopped(4)), 0600);
        EXPECT_EQ(testing_support::FileMode(privateTmp), 0700);
    }
}
