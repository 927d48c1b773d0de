// The program's private temporary folder (#14): "<system root>/tmp", a real folder of this user
// with mode 0700, files in it made 0600 without following symlinks, and removed whole without
// ever reaching through a symlink.
#include "common/TestSupport.h"
#include "platform/system/PrivateTempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using testing_support::TempSystemRoot;

namespace {

// Makes missing parent folders first, so nested paths work. An ASSERT failure inside this void
// helper ends only the helper, not the calling test.
void Write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Gives a marker instead of an empty array on failure, so an unreadable file can never pass as
// empty content.
QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// `usable` says whether PrivateTempFolder must hand back the tmp path as a 0700 folder, or an
// empty string.
struct FolderCase {
    const char* name;
    // Prepares "<root>/tmp" (the argument) next to `elsewhere`, a folder outside the root.
    std::function<void(const QString& tmp, const QString& elsewhere)> prepare;
    bool usable;
};

}  // namespace

TEST(PrivateTempFolder, MadePrivateOrRefused)
{
    const FolderCase kCases[] = {
        {.name = "missing", .prepare = [](const QString&, const QString&) {}, .usable = true},
        {.name = "there with wide rights",
         .prepare =
             [](const QString& tmp, const QString&) {
                 // Made with 0777, so the test shows that existing wide rights are narrowed to
                 // 0700 rather than kept.
                 QDir().mkpath(tmp);
                 ::chmod(QFile::encodeName(tmp).constData(), 0777);
             },
         .usable = true},
        {.name = "a symlink to another folder",
         .prepare = [](const QString& tmp, const QString& elsewhere) { QFile::link(elsewhere, tmp); },
         .usable = false},
        {.name = "a regular file",
         .prepare = [](const QString& tmp, const QString&) { Write(tmp, "x"); },
         .usable = false},
    };
    // Each case gets a fresh root and a fresh outside folder, so what one case leaves at tmp can't
    // reach the next.
    for (const FolderCase& c : kCases) {
        SCOPED_TRACE(c.name);
        TempSystemRoot root;
        // The outside folder is set to 0755, so a chmod that went through the symlink would show
        // as a changed mode.
        QTemporaryDir elsewhere;
        ::chmod(QFile::encodeName(elsewhere.path()).constData(), 0755);
        const QString tmp = root.Path() + QStringLiteral("/tmp");
        c.prepare(tmp, elsewhere.path());
        // Called after prepare, so it meets whatever now stands at tmp.
        const QString folder = platform::PrivateTempFolder();
        if (c.usable) {
            EXPECT_EQ(folder, tmp);
            EXPECT_TRUE(QFileInfo(tmp).isDir());
            EXPECT_EQ(testing_support::FileMode(tmp), 0700);
        } else {
            EXPECT_TRUE(folder.isEmpty()) << folder.toStdString();
            // This holds for the regular-file case too, where the outside folder is never touched.
            EXPECT_EQ(testing_support::FileMode(elsewhere.path()), 0755) << "the link's target keeps its rights";
        }
    }
}

TEST(PrivateTempFolder, SystemRootIsNotMadeByIt)
{
    TempSystemRoot root;
    // The root is pointed at a "gone" folder that doesn't exist. The call must return empty and
    // must not create the root on the way.
    qputenv("PAGEVANE_SYSTEM_ROOT", QFile::encodeName(root.Path() + QStringLiteral("/gone")));
    EXPECT_TRUE(platform::PrivateTempFolder().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(root.Path() + QStringLiteral("/gone")));
}

TEST(PrivateTempFolder, FilesAreNewAndPrivateAndNeverThroughALink)
{
    TempSystemRoot root;
    const QString folder = platform::PrivateTempFolder();
    ASSERT_FALSE(folder.isEmpty());
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("target"));
    Write(target, "untouched");

    // The old mask is restored right after the checks, so later steps and tests keep it.
    const mode_t previousMask = ::umask(0);  // rights come from the call, not from the mask
    const QString fresh = folder + QStringLiteral("/NEW1.tmp");
    EXPECT_TRUE(platform::CreatePrivateFile(fresh));
    EXPECT_EQ(testing_support::FileMode(fresh), 0600);
    EXPECT_EQ(QFileInfo(fresh).size(), 0);
    ::umask(previousMask);

    Write(folder + QStringLiteral("/taken"), "kept");
    // An existing name is refused rather than truncated, so its content stays "kept".
    EXPECT_FALSE(platform::CreatePrivateFile(folder + QStringLiteral("/taken")));
    EXPECT_EQ(Read(folder + QStringLiteral("/taken")), QByteArray("kept"));

    ASSERT_TRUE(QFile::link(target, folder + QStringLiteral("/to-file")));
    EXPECT_FALSE(platform::CreatePrivateFile(folder + QStringLiteral("/to-file")));
    EXPECT_EQ(Read(target), QByteArray("untouched"));

    // Following this dangling link would create the file at `dangling`. Its continued absence
    // shows the link was not followed.
    const QString dangling = elsewhere.filePath(QStringLiteral("not-yet"));
    ASSERT_TRUE(QFile::link(dangling, folder + QStringLiteral("/to-nothing")));
    EXPECT_FALSE(platform::CreatePrivateFile(folder + QStringLiteral("/to-nothing")));
    EXPECT_FALSE(QFileInfo::exists(dangling));
}

TEST(PrivateTempFolder, FileMadePrivateButNeverThroughALink)
{
    TempSystemRoot root;
    const QString folder = platform::PrivateTempFolder();
    ASSERT_FALSE(folder.isEmpty());
    const QString file = folder + QStringLiteral("/NEW1.tmp.mht");
    Write(file, "mail");
    ::chmod(QFile::encodeName(file).constData(), 0644);
    // The file was written and set to 0644 beforehand, so a return of true must come with the
    // narrowed 0600.
    EXPECT_TRUE(platform::MakeFilePrivate(file));
    EXPECT_EQ(testing_support::FileMode(file), 0600);

    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("target"));
    Write(target, "x");
    ::chmod(QFile::encodeName(target).constData(), 0644);
    ASSERT_TRUE(QFile::link(target, folder + QStringLiteral("/link")));
    // The outside target keeps 0644, so the chmod did not follow the link. A missing file also
    // gives false.
    EXPECT_FALSE(platform::MakeFilePrivate(folder + QStringLiteral("/link")));
    EXPECT_EQ(testing_support::FileMode(target), 0644);
    EXPECT_FALSE(platform::MakeFilePrivate(folder + QStringLiteral("/missing")));
}

TEST(PrivateTempFolder, RemovedWholeButNeverThroughALink)
{
    TempSystemRoot root;
    QTemporaryDir elsewhere;
    // keep/file lies outside the root. A link to `keep` inside the folder tests that removal
    // deletes the link, not what it points to.
    Write(elsewhere.filePath(QStringLiteral("keep/file")), "kept");
    const QString folder = platform::PrivateTempFolder();
    ASSERT_FALSE(folder.isEmpty());
    Write(folder + QStringLiteral("/NEW1.tmp.mht"), "mail");
    // Nested folders check that removal reaches every level.
    Write(folder + QStringLiteral("/gs_scratch/deeper/file"), "scratch");
    ASSERT_TRUE(QFile::link(elsewhere.filePath(QStringLiteral("keep")), folder + QStringLiteral("/link")));

    platform::RemovePrivateTempFolder();
    EXPECT_FALSE(QFileInfo::exists(folder));
    // QFileInfo::exists follows links, so the link itself is checked separately with isSymLink.
    EXPECT_FALSE(QFileInfo(folder + QStringLiteral("/link")).isSymLink());
    EXPECT_EQ(Read(elsewhere.filePath(QStringLiteral("keep/file"))), QByteArray("kept"));
    EXPECT_EQ(platform::PrivateTempFolder(), folder) << "made again on demand";

    // A planted link in place of the folder is not followed.
    platform::RemovePrivateTempFolder();
    // The folder's path now holds a link to the outside folder. Removal must not delete keep/file
    // through it.
    ASSERT_TRUE(QFile::link(elsewhere.filePath(QStringLiteral("keep")), folder));
    platform::RemovePrivateTempFolder();
    EXPECT_EQ(Read(elsewhere.filePath(QStringLiteral("keep/file"))), QByteArray("kept"));
}

TEST(PrivateTempFolder, TmpdirPointsThere)
{
    TempSystemRoot root;
    // Both whether TMPDIR was set and its value are saved, since unset and empty differ. The
    // restore below sets or unsets to match.
    const bool wasSet = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray previous = qgetenv("TMPDIR");
    ASSERT_TRUE(platform::UsePrivateTempFolder());
    // On Unix QDir::tempPath follows TMPDIR, so this shows the variable now names the private
    // folder.
    EXPECT_EQ(QDir::tempPath(), root.Path() + QStringLiteral("/tmp"));
    if (wasSet)
        qputenv("TMPDIR", previous);
    else
        qunsetenv("TMPDIR");
}
