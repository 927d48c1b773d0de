#include "platform/registry/Registry.h"

#include "common/TestSupport.h"

#include <QFile>
#include <QSaveFile>

#include <gtest/gtest.h>

using namespace platform;

TEST(Registry, KeysAndValuesPersistCaseInsensitively)
{
    testing_support::TempSystemRoot root;
    const QString key = QStringLiteral("SOFTWARE\\GPL Ghostscript\\10.0");
    EXPECT_EQ(Registry::OpenKey(RegHive::LocalMachine, key), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(Registry::CreateKey(RegHive::LocalMachine, key), ERROR_SUCCESS);
    ASSERT_EQ(Registry::SetString(RegHive::LocalMachine, key, QStringLiteral("GS_DLL"),
                                  QStringLiteral("/usr/lib/libgs.so.10")),
              ERROR_SUCCESS);
    QString value;
    EXPECT_EQ(Registry::QueryString(RegHive::LocalMachine,
                                    QStringLiteral("software\\gpl ghostscript\\10.0"),
                                    QStringLiteral("gs_dll"), &value),
              ERROR_SUCCESS);
    EXPECT_EQ(value, QStringLiteral("/usr/lib/libgs.so.10"));
    EXPECT_EQ(Registry::QueryString(RegHive::LocalMachine, key, QStringLiteral("GS_DLL"), &value, 5),
              ERROR_MORE_DATA);
    EXPECT_EQ(Registry::OpenKey(RegHive::CurrentUser, key), ERROR_FILE_NOT_FOUND);
}

TEST(Registry, SubKeysEnumerateInCaseInsensitiveOrderThenEnd)
{
    testing_support::TempSystemRoot root;
    for (const char* name : {"beta", "Alpha", "gamma"})
        Registry::CreateKey(RegHive::LocalMachine, QStringLiteral("S\\") + QString::fromLatin1(name));
    QString name;
    QStringList seen;
    for (int i = 0; Registry::EnumKey(RegHive::LocalMachine, QStringLiteral("S"), i, &name) ==
                    ERROR_SUCCESS;
         ++i)
        seen << name;
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta"),
                                 QStringLiteral("gamma")}));
    EXPECT_EQ(Registry::EnumKey(RegHive::LocalMachine, QStringLiteral("S"), 3, &name),
              ERROR_NO_MORE_ITEMS);
}

TEST(Registry, DeleteKeyRefusesSubKeysDeleteTreeDoesNot)
{
    testing_support::TempSystemRoot root;
    Registry::CreateKey(RegHive::LocalMachine, QStringLiteral("A\\B\\C"));
    EXPECT_EQ(Registry::DeleteKey(RegHive::LocalMachine, QStringLiteral("A\\B")), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Registry::DeleteTree(RegHive::LocalMachine, QStringLiteral("A\\B")), ERROR_SUCCESS);
    EXPECT_EQ(Registry::OpenKey(RegHive::LocalMachine, QStringLiteral("A\\B\\C")), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Registry::OpenKey(RegHive::LocalMachine, QStringLiteral("A")), ERROR_SUCCESS);
}

TEST(Registry, DeniedKeyAnswersAccessDenied)
{
    testing_support::TempSystemRoot root;
    Registry::CreateKey(RegHive::LocalMachine, QStringLiteral("A\\B"));
    ASSERT_EQ(Registry::SetAccessDenied(RegHive::LocalMachine, QStringLiteral("A\\B"), true), ERROR_SUCCESS);
    EXPECT_EQ(Registry::SetDword(RegHive::LocalMachine, QStringLiteral("A\\B"), QStringLiteral("Delay"), 3),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(Registry::OpenKey(RegHive::LocalMachine, QStringLiteral("A\\B\\C")), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Registry::DeleteTree(RegHive::LocalMachine, QStringLiteral("A\\B")), ERROR_ACCESS_DENIED);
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
    text.replace("/a/zirir", "/b/zirir");
    QSaveFile replaced(Registry::StorePath());
    ASSERT_TRUE(replaced.open(QIODevice::WriteOnly));
    replaced.write(text);
    ASSERT_TRUE(replaced.commit());
    EXPECT_EQ(Registry::QueryString(RegHive::LocalMachine, key, QStringLiteral("Command"), &value), ERROR_SUCCESS);
    EXPECT_EQ(value, QStringLiteral("/b/zirir"));

    ASSERT_TRUE(QFile::remove(Registry::StorePath()));
    EXPECT_EQ(Registry::OpenKey(RegHive::LocalMachine, key), ERROR_FILE_NOT_FOUND);
}
