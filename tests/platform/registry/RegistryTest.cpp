/*
 * Tests the registry-like key store that keeps hives of keys and typed values in one file and
 * answers with Win32-style result codes. Each test builds its own temporary system root, so
 * StorePath points into a fresh folder and the store starts empty. Besides lookups, enumeration,
 * deletion and denied marks, the tests check that a failed write leaves the file as it was, and
 * that reads notice a file replaced by another process. They also check that a damaged store is
 * reported once, never written, and can be set aside, while empty or linked stores are used as
 * they are.
 */
#include "platform/registry/Registry.h"

#include "common/DamagedFiles.h"
#include "common/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

using namespace platform;

TEST(Registry, KeysAndValuesPersistCaseInsensitively)
{
    testing_support::TempSystemRoot root;
    const QString key = QStringLiteral("SOFTWARE\\GPL Ghostscript\\10.0");
    // Before CreateKey the key does not exist.
    EXPECT_EQ(Registry::OpenKey(RegHive::LocalMachine, key), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(Registry::CreateKey(RegHive::LocalMachine, key), ERROR_SUCCESS);
    ASSERT_EQ(Registry::SetString(RegHive::LocalMachine, key, QStringLiteral("GS_DLL"),
                                  QStringLiteral("/usr/lib/libgs.so.10")),
              ERROR_SUCCESS);
    QString value;
    // Both the key path and the value name are given in lower case here and still match what was
    // stored in mixed case.
    EXPECT_EQ(Registry::QueryString(RegHive::LocalMachine, QStringLiteral("software\\gpl ghostscript\\10.0"),
                                    QStringLiteral("gs_dll"), &value),
              ERROR_SUCCESS);
    EXPECT_EQ(value, QStringLiteral("/usr/lib/libgs.so.10"));
    // The limit of 5 is far below the 20 characters of the stored value, so the answer is
    // ERROR_MORE_DATA.
    EXPECT_EQ(Registry::QueryString(RegHive::LocalMachine, key, QStringLiteral("GS_DLL"), &value, 5), ERROR_MORE_DATA);
    // Hives are separate: the key exists only under LocalMachine.
    EXPECT_EQ(Registry::OpenKey(RegHive::CurrentUser, key), ERROR_FILE_NOT_FOUND);
}

TEST(Registry, SubKeysEnumerateInCaseInsensitiveOrderThenEnd)
{
    testing_support::TempSystemRoot root;
    for (const char* name : {"beta", "Alpha", "gamma"})
        Registry::CreateKey(RegHive::LocalMachine, QStringLiteral("S\\") + QString::fromLatin1(name));
    QString name;
    QStringList seen;
    // Indices count up from 0 until the call stops answering ERROR_SUCCESS.
    for (int i = 0; Registry::EnumKey(RegHive::LocalMachine, QStringLiteral("S"), i, &name) == ERROR_SUCCESS; ++i)
        seen << name;
    // Names come back sorted and with the case they were created with.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("gamma")}));
    // Index 3 is one past the last of the three sub-keys.
    EXPECT_EQ(Registry::EnumKey(RegHive::LocalMachine, QStringLiteral("S"), 3, &name), ERROR_NO_MORE_ITEMS);
}

TEST(Registry, DeleteKeyRefusesSubKeysDeleteTreeDoesNot)
{
    testing_support::TempSystemRoot root;
    // Creating A\B\C also creates A and A\B.
    Registry::CreateKey(RegHive::LocalMachine, QStringLiteral("A\\B\\C"));
    // DeleteKey refuses a key that has sub-keys, while DeleteTree removes the key with everything
    // below it and leaves the parent in place.
    EXPECT_EQ(Registry::DeleteKey(RegHive::LocalMachine, QStringLiteral("A\\B")), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Registry::DeleteTree(RegHive::LocalMachine, QStringLiteral("A\\B")), ERROR_SUCCESS);
    EXPECT_EQ(Registry::OpenKey(RegHive::LocalMachine, QStringLiteral("A\\B\\C")), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Registry::OpenKey(RegHive::LocalMachine, QStringLiteral("A")), ERROR_SUCCESS);
}

TEST(Registry, DeniedKeyAnswersAccessDenied)
{
    testing_support::TempSystemRoot root;
    Registry::CreateKey(RegHive::LocalMachine, QStringLiteral("A\\B"));
    // The denied mark on A\B covers writing its values, opening its sub-keys and deleting its
    // tree.
    ASSERT_EQ(Registry::SetAccessDenied(RegHive::LocalMachine, QStringLiteral("A\\B"), true), ERROR_SUCCESS);
    EXPECT_EQ(Registry::SetDword(RegHive::LocalMachine, QStringLiteral("A\\B"), QStringLiteral("Delay"), 3),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(Registry::OpenKey(RegHive::LocalMachine, QStringLiteral("A\\B\\C")), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Registry::DeleteTree(RegHive::LocalMachine, QStringLiteral("A\\B")), ERROR_ACCESS_DENIED);
}

// A change that cannot be written answers ERROR_CANTWRITE and keeps the store as it was; the
// file and the system's reason are there for the caller's message.
TEST(Registry, ChangeThatCannotBeWrittenKeepsTheStoreAndTellsWhy)
{
    testing_support::TempSystemRoot root;
    ASSERT_EQ(Registry::CreateKey(RegHive::LocalMachine, QStringLiteral("A")), ERROR_SUCCESS);
    // This value is stored before the failure, to show it survives.
    ASSERT_EQ(Registry::SetDword(RegHive::LocalMachine, QStringLiteral("A"), QStringLiteral("Kept"), 1), ERROR_SUCCESS);
    {
        // The size limit of 0 holds only inside this block, so the write fails with EFBIG and
        // later calls write normally again.
        const testing_support::FileSizeLimit full(0);
        EXPECT_EQ(Registry::SetDword(RegHive::LocalMachine, QStringLiteral("A"), QStringLiteral("New"), 2),
                  ERROR_CANTWRITE);
    }
    // The failure text is the store path, ": ", then the system message for EFBIG, and it can
    // still be read after the limit is gone.
    EXPECT_EQ(Registry::LastWriteFailure(), Registry::StorePath() + QStringLiteral(": ") + qt_error_string(EFBIG));
    quint32 value = 0;
    EXPECT_EQ(Registry::QueryDword(RegHive::LocalMachine, QStringLiteral("A"), QStringLiteral("Kept"), &value),
              ERROR_SUCCESS);
    EXPECT_EQ(Registry::QueryDword(RegHive::LocalMachine, QStringLiteral("A"), QStringLiteral("New"), &value),
              ERROR_FILE_NOT_FOUND);
}

// Reads are served from what this process read last as long as the file is the same; a store
// replaced by another process (same size, same second) is read again, and a store that is gone
// reads as empty.
TEST(Registry, ReadsSeeTheStoreAnotherProcessWrote)
{
    testing_support::TempSystemRoot root;
    const QString key = QStringLiteral("SYSTEM\\Ports\\TamrixPDF:");
    ASSERT_EQ(Registry::CreateKey(RegHive::LocalMachine, key), ERROR_SUCCESS);
    ASSERT_EQ(Registry::SetString(RegHive::LocalMachine, key, QStringLiteral("Command"), QStringLiteral("/a/zirir")),
              ERROR_SUCCESS);
    QString value;
    ASSERT_EQ(Registry::QueryString(RegHive::LocalMachine, key, QStringLiteral("Command"), &value), ERROR_SUCCESS);
    ASSERT_EQ(value, QStringLiteral("/a/zirir"));

    // Another process replaces the file the way the store is written: a new file renamed over it.
    QFile current(Registry::StorePath());
    ASSERT_TRUE(current.open(QIODevice::ReadOnly));
    QByteArray text = current.readAll();
    current.close();
    // "/a/zirir" and "/b/zirir" have the same length, so the file keeps its size.
    text.replace("/a/zirir", "/b/zirir");
    // QSaveFile writes a new file and renames it over the old one, the same way the store itself
    // is written.
    QSaveFile replaced(Registry::StorePath());
    ASSERT_TRUE(replaced.open(QIODevice::WriteOnly));
    replaced.write(text);
    ASSERT_TRUE(replaced.commit());
    EXPECT_EQ(Registry::QueryString(RegHive::LocalMachine, key, QStringLiteral("Command"), &value), ERROR_SUCCESS);
    EXPECT_EQ(value, QStringLiteral("/b/zirir"));

    // Once the file is gone the store reads as empty, not as damaged.
    ASSERT_TRUE(QFile::remove(Registry::StorePath()));
    EXPECT_EQ(Registry::OpenKey(RegHive::LocalMachine, key), ERROR_FILE_NOT_FOUND);
}

namespace {

const QString kGsKey = QStringLiteral("SOFTWARE\\GPL Ghostscript\\10.0");

// Builds a valid store in a throwaway root and returns its bytes. The root is removed on return,
// so the store lives on only in those bytes.
QByteArray ValidStore()
{
    testing_support::TempSystemRoot root;
    Registry::CreateKey(RegHive::LocalMachine, kGsKey);
    Registry::SetString(RegHive::LocalMachine, kGsKey, QStringLiteral("GS_DLL"),
                        QStringLiteral("/usr/lib/libgs.so.10"));
    QFile file(Registry::StorePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// #14: a damaged store file made every conversion ask for Ghostscript, was written over by the
// next change, and a FIFO in its place hung the program. Now every call answers that the store is
// damaged, nothing is written, the user is told once, and the setup can move it aside.
TEST(Registry, DamagedStoreIsReportedOnceAndNeverWritten)
{
    using testing_support::DamagedContent;
    // Damage shared with other stored files, plus well-formed JSON whose parts have the wrong
    // types.
    std::vector<testing_support::DamagedDocument> cases = testing_support::CommonDamage(ValidStore());
    const std::vector<testing_support::DamagedDocument> wrongTypes = {
        DamagedContent("sub-keys are a list", R"({"keys": []})"),
        DamagedContent("a key is a number", R"({"keys": {"HKEY_LOCAL_MACHINE": 5}})"),
        DamagedContent("a text value holds a number",
                       R"({"keys": {"HKEY_LOCAL_MACHINE": {"values": {"GS_DLL": {"type": "sz", "data": 5}}}}})"),
        DamagedContent("a number value is negative",
                       R"({"keys": {"HKEY_CURRENT_USER": {"values": {"Delay": {"type": "dword", "data": -1}}}}})"),
        DamagedContent("a value of no known type",
                       R"({"keys": {"HKEY_LOCAL_MACHINE": {"values": {"GS_DLL": {"type": "binary"}}}}})"),
        DamagedContent("values are a text", R"({"keys": {"HKEY_LOCAL_MACHINE": {"values": "GS_DLL"}}})"),
        DamagedContent("denied mark is a text", R"({"keys": {"HKEY_LOCAL_MACHINE": {"denied": "yes"}}})"),
    };
    cases.insert(cases.end(), wrongTypes.begin(), wrongTypes.end());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh root and its own capture of shown messages.
        testing_support::TempSystemRoot root;
        testing_support::MessageScript messages;
        // Places the damaged content at the store path and records its fingerprint in `before`.
        const testing_support::PlacedDamage placed(c, Registry::StorePath());
        const QString& path = placed.path;
        {
            // Some damage puts a FIFO at the path, where opening would block; the watchdog notices
            // such a block.
            testing_support::FifoWatchdog watchdog(path);
            QString value;
            // Every read and every write answers ERROR_REGISTRY_CORRUPT.
            EXPECT_EQ(Registry::OpenKey(RegHive::LocalMachine, kGsKey), ERROR_REGISTRY_CORRUPT);
            EXPECT_EQ(Registry::QueryString(RegHive::LocalMachine, kGsKey, QStringLiteral("GS_DLL"), &value),
                      ERROR_REGISTRY_CORRUPT);
            EXPECT_EQ(Registry::EnumKey(RegHive::LocalMachine, QStringLiteral("SOFTWARE"), 0, &value),
                      ERROR_REGISTRY_CORRUPT);
            EXPECT_EQ(Registry::CreateKey(RegHive::LocalMachine, kGsKey), ERROR_REGISTRY_CORRUPT);
            EXPECT_EQ(
                Registry::SetString(RegHive::LocalMachine, kGsKey, QStringLiteral("GS_DLL"), QStringLiteral("/x")),
                ERROR_REGISTRY_CORRUPT);
            EXPECT_EQ(Registry::DeleteTree(RegHive::LocalMachine, QStringLiteral("SOFTWARE")), ERROR_REGISTRY_CORRUPT);
            EXPECT_FALSE(watchdog.Fired()) << "a call blocked on opening the store";
        }
        // The unchanged fingerprint shows that none of the six calls wrote to the file.
        EXPECT_EQ(testing_support::Fingerprint(path).toStdString(), placed.before);
        const auto shown = testing_support::ReportsServed(messages);
        // Six failing calls, yet only one message shown.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown[0].text.contains(QLatin1Char('"') + path + QLatin1Char('"'))) << shown[0].text.toStdString();
        EXPECT_TRUE(shown[0].text.contains(QStringLiteral("pagevane-setup"))) << shown[0].text.toStdString();

        // The way out: the damaged file is kept beside a new store.
        QString movedTo;
        // The damaged file moves to the store path plus ".damaged" with its content intact, after
        // which a new store can be created.
        ASSERT_EQ(Registry::SetAsideDamagedStore(&movedTo), ERROR_SUCCESS);
        EXPECT_EQ(movedTo.toStdString(), (path + QStringLiteral(".damaged")).toStdString());
        EXPECT_EQ(testing_support::Fingerprint(movedTo).toStdString(), placed.before);
        EXPECT_EQ(Registry::CreateKey(RegHive::LocalMachine, kGsKey), ERROR_SUCCESS);
        EXPECT_TRUE(QFileInfo(path).isFile());
        // Creating the new store adds no second message.
        EXPECT_EQ(messages.Shown().size(), 1u);
    }
}

// A store damaged in the same way twice is moved aside under a new name each time; a sound store
// is not moved at all.
TEST(Registry, SettingAsideKeepsEveryDamagedCopy)
{
    testing_support::TempSystemRoot root;
    testing_support::MessageScript messages;
    QString movedTo;
    // An absent store is sound, so nothing moves and movedTo stays empty.
    ASSERT_EQ(Registry::SetAsideDamagedStore(&movedTo), ERROR_SUCCESS);
    EXPECT_TRUE(movedTo.isEmpty());
    for (const QString& expected :
         {Registry::StorePath() + QStringLiteral(".damaged"), Registry::StorePath() + QStringLiteral(".damaged-2")}) {
        // A cut-off JSON text is damage. The second time, ".damaged" already exists, so the copy
        // is named ".damaged-2".
        testing_support::WriteBytes(Registry::StorePath(), "{\"keys\": ");
        ASSERT_EQ(Registry::SetAsideDamagedStore(&movedTo), ERROR_SUCCESS);
        EXPECT_EQ(movedTo.toStdString(), expected.toStdString());
    }
    ASSERT_EQ(Registry::CreateKey(RegHive::LocalMachine, kGsKey), ERROR_SUCCESS);
    // The newly written store is sound, so it stays in place and its key can still be read.
    ASSERT_EQ(Registry::SetAsideDamagedStore(&movedTo), ERROR_SUCCESS);
    EXPECT_TRUE(movedTo.isEmpty());
    EXPECT_EQ(Registry::OpenKey(RegHive::LocalMachine, kGsKey), ERROR_SUCCESS);
}

// Odd but sound stores are used as they are: an empty file holds nothing to lose, and a link to a
// store elsewhere is read and written through, the link kept.
TEST(Registry, EmptyFileAndLinkToAStoreAreUsed)
{
    struct Case {
        const char* name;
        bool link;
        QByteArray content;
    };
    const Case cases[] = {
        {.name = "empty file", .link = false, .content = {}},
        {.name = "white space only", .link = false, .content = "\n  \n"},
        {.name = "link to a store elsewhere", .link = true, .content = ValidStore()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempSystemRoot root;
        testing_support::MessageScript messages;
        QTemporaryDir elsewhere;
        // In the link case the content lives elsewhere and the store path is a symbolic link to
        // it.
        const QString target = c.link ? elsewhere.filePath(QStringLiteral("shared.json")) : Registry::StorePath();
        testing_support::WriteBytes(target, c.content);
        if (c.link) {
            ASSERT_TRUE(QFile::link(target, Registry::StorePath()));
        }

        QString value;
        EXPECT_EQ(Registry::QueryString(RegHive::LocalMachine, kGsKey, QStringLiteral("GS_DLL"), &value),
                  c.link ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
        ASSERT_EQ(Registry::CreateKey(RegHive::LocalMachine, QStringLiteral("SYSTEM\\Ports")), ERROR_SUCCESS);
        EXPECT_EQ(Registry::OpenKey(RegHive::LocalMachine, QStringLiteral("SYSTEM\\Ports")), ERROR_SUCCESS);
        // After the write the path is still a link, so the store was written through the link
        // rather than replaced.
        EXPECT_EQ(QFileInfo(Registry::StorePath()).isSymLink(), c.link);
        QFile written(target);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        // The new key reached the target file itself.
        EXPECT_TRUE(written.readAll().contains("Ports"));
        // Queued events are handled first, so any message would have been shown before the check
        // that none was.
        QCoreApplication::processEvents();
        EXPECT_TRUE(messages.Texts().isEmpty());
    }
}
