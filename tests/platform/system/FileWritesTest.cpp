// Folders and files made in the user's destination: a failed write leaves nothing at or beside
// its target and gives the system's reason; a copy never replaces a file; a saved file replaces
// one only when complete. Full and read-only disks are real: a file size limit (any user) and a
// read-only folder (a read-only mount as root, mode 0555 otherwise).
#include "platform/system/FileWrites.h"

#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

namespace {

using testing_support::FileSizeLimit;
using testing_support::ReadOnlyFolder;

// Returns an empty array when the file can't be opened, so a missing target compares equal to
// empty content. Tests that must tell a missing file from an empty one check Entries as well.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Succeeds only if the file opens and every byte goes out in one write. Callers wrap it in
// ASSERT_TRUE, so a setup failure stops the test instead of blurring its results.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Lists regular, hidden and folder entries sorted by name, leaving out "." and "..". A leftover
// temporary or hidden partial file beside the target therefore makes the comparison fail.
QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Pairs a label for SCOPED_TRACE with a callable that returns 0 or an errno value. Each test then
// runs both ways of writing through the same checks.
struct WriteCase {
    const char* name;
    std::function<int(const QString& source, const QString& target)> write;
};

// The "save" case reads the source into memory first and passes only the bytes, so both cases take
// the same (source, target) arguments.
const WriteCase kWrites[] = {
    {"copy", [](const QString& source, const QString& target) { return platform::CopyToNewFile(source, target); }},
    {"save",
     [](const QString& source, const QString& target) { return platform::SaveFileContents(target, ReadAll(source)); }},
};

TEST(FileWrites, CopiesAndSavesWholeFiles)
{
    // A 200000-byte body makes a truncated copy or save show up as a content mismatch.
    const QByteArray content(200000, 'c');
    for (const WriteCase& c : kWrites) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("source.pdf"));
        ASSERT_TRUE(WriteFile(source, content));
        // The target gets its own subfolder, so Entries sees only what the write left there and
        // not the source.
        QDir().mkdir(dir.filePath(QStringLiteral("out")));
        const QString target = dir.filePath(QStringLiteral("out/Report.pdf"));

        EXPECT_EQ(c.write(source, target), 0);

        EXPECT_EQ(ReadAll(target), content);
        // A single entry under the target's name shows that no temporary name outlived the write.
        EXPECT_EQ(Entries(dir.filePath(QStringLiteral("out"))), QStringList{QStringLiteral("Report.pdf")});
    }
}

TEST(FileWrites, ACopyNeverReplacesASavedFileOnlyWhenComplete)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source"));
    const QString target = dir.filePath(QStringLiteral("target"));
    ASSERT_TRUE(WriteFile(source, "new"));
    ASSERT_TRUE(WriteFile(target, "old"));

    EXPECT_EQ(platform::CopyToNewFile(source, target), EEXIST);
    EXPECT_EQ(ReadAll(target), QByteArray("old"));

    {
        // While `full` is alive the limit is 2 bytes, so the 21-byte save fails with EFBIG. The
        // limit ends with the block, before the target is read back.
        FileSizeLimit full(2);
        EXPECT_EQ(platform::SaveFileContents(target, "longer than two bytes"), EFBIG);
    }
    EXPECT_EQ(ReadAll(target), QByteArray("old"));

    EXPECT_EQ(platform::SaveFileContents(target, "new"), 0);
    EXPECT_EQ(ReadAll(target), QByteArray("new"));
    // Only the two files remain, so neither the refused save nor the completed one left a
    // temporary file in the folder.
    EXPECT_EQ(Entries(dir.path()), (QStringList{QStringLiteral("source"), QStringLiteral("target")}));
}

// #15: on a full disk a save left an empty file under the attachment's name.
TEST(FileWrites, AFullDiskLeavesNothingAndSaysWhy)
{
    // Room 0 fails on the first byte, and room 1000 fails partway through the 5000-byte source.
    // Both an empty file and a partly written one must vanish.
    for (const qint64 room : {qint64{0}, qint64{1000}}) {
        for (const WriteCase& c : kWrites) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(room);
            QTemporaryDir dir;
            const QString source = dir.filePath(QStringLiteral("source"));
            ASSERT_TRUE(WriteFile(source, QByteArray(5000, 's')));
            QDir().mkdir(dir.filePath(QStringLiteral("out")));
            // The write runs inside the block, so the limit ends with `full` and the checks and
            // the next iteration run without it.
            int error = 0;
            {
                FileSizeLimit full(room);
                error = c.write(source, dir.filePath(QStringLiteral("out/a.txt")));
            }
            EXPECT_EQ(error, EFBIG);
            EXPECT_EQ(Entries(dir.filePath(QStringLiteral("out"))), QStringList{});
        }
    }
}

TEST(FileWrites, AReadOnlyFolderSaysWhy)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString source = dir.filePath(QStringLiteral("source"));
    ASSERT_TRUE(WriteFile(source, "data"));
    // Error() holds the errno that writes into the locked folder are expected to give, which
    // differs between a read-only mount and mode 0555. It is 0 when neither could be set up.
    ReadOnlyFolder locked(folder);
    if (locked.Error() == 0)
        GTEST_SKIP() << "no read-only folder can be made here (root without the right to mount)";

    // The folder's errno must come back unchanged, even through a trailing slash and a subfolder
    // that doesn't exist yet.
    EXPECT_EQ(platform::CreateFolder(folder + QStringLiteral("/sub/")), locked.Error());
    for (const WriteCase& c : kWrites) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.write(source, folder + QStringLiteral("/a.txt")), locked.Error());
    }
    EXPECT_EQ(Entries(folder), QStringList{});
}

TEST(FileWrites, CreateFolderSaysWhyItCannot)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("file"));
    ASSERT_TRUE(WriteFile(file, "x"));

    // A trailing slash is accepted. A folder or a regular file already at the path gives EEXIST,
    // and a missing parent gives ENOENT, so parents are not created.
    EXPECT_EQ(platform::CreateFolder(dir.filePath(QStringLiteral("new/"))), 0);
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("new"))).isDir());
    EXPECT_EQ(platform::CreateFolder(dir.filePath(QStringLiteral("new"))), EEXIST);
    EXPECT_EQ(platform::CreateFolder(file), EEXIST);
    EXPECT_EQ(platform::CreateFolder(dir.filePath(QStringLiteral("missing/new"))), ENOENT);
}

}  // namespace
