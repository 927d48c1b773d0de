// Inputs that once broke the store walk or the content readers, replayed through exactly the
// calls the fuzz targets make (common/StoreWalk.h, common/FormatReads.h). An input passes when it
// is read to the end without a crash, a sanitizer report or an exception other than the mail
// library's own failures. The inputs live in tests/data/fuzz-regressions/<target>/, one file
// each, named after what they broke.
#include "common/FormatReads.h"
#include "common/StoreWalk.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

QStringList RegressionInputs(const QString& target)
{
    const QDir folder(testing_support::TestDataPath(QStringLiteral("fuzz-regressions/") + target));
    QStringList paths;
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name))
        paths << folder.filePath(name);
    return paths;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class StoreWalkFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_work.isValid());
        ASSERT_TRUE(fuzz::StoreWalk::PrepareProfile());
    }

    // The walk on a copy, as the fuzz target opens its input from a file of its own.
    fuzz::WalkCount Walk(const QString& path)
    {
        const QString copy = m_work.filePath(QStringLiteral("input.pst"));
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(path, copy)) << path.toStdString();
        fuzz::StoreWalk walk(m_work.path());
        return walk.Run(copy);
    }

    testing_support::TempSystemRoot m_root;
    QTemporaryDir m_work;
};

}  // namespace

// The walk must reach every part of a sound store, or the fuzz target explores nothing.
TEST_F(StoreWalkFixture, SampleStoresAreWalkedThroughEveryPart)
{
    const fuzz::WalkCount support = Walk(testing_support::TestDataPath(QStringLiteral("pst/support.pst")));
    EXPECT_GT(support.folders, 3);
    EXPECT_GT(support.items, 10);
    EXPECT_GT(support.attachments, 0);
    EXPECT_EQ(support.prints, fuzz::WalkLimits{}.prints);
    EXPECT_EQ(support.failures, 0);

    // NOTE: the store protected by a password is refused at the opening, as the handler sees it.
    const fuzz::WalkCount locked = Walk(testing_support::TestDataPath(QStringLiteral("pst/passworded.pst")));
    EXPECT_EQ(locked.folders, 0);
    EXPECT_EQ(locked.failures, 1);
}

// Damage made here from a sound sample: the walk reports it through the library's failures.
TEST_F(StoreWalkFixture, DamagedStoresFailWithoutACrash)
{
    const QByteArray sound = ReadAll(testing_support::TestDataPath(QStringLiteral("pst/support.pst")));
    ASSERT_GT(sound.size(), 64 * 1024);
    struct Case {
        const char* name;
        std::function<QByteArray(QByteArray)> damage;
        bool refusedAtOpening;
    };
    const Case kCases[] = {
        {.name = "empty file", .damage = [](QByteArray) { return QByteArray(); }, .refusedAtOpening = true},
        {.name = "header only", .damage = [](QByteArray b) { return b.left(512); }, .refusedAtOpening = true},
        {.name = "magic word changed",
         .damage =
             [](QByteArray b) {
                 b[0] = 'X';
                 return b;
             },
         .refusedAtOpening = true},
        // NOTE: the following may open; the walk must then end its branches on the failures.
        {.name = "cut in half", .damage = [](QByteArray b) { return b.left(b.size() / 2); }, .refusedAtOpening = false},
        {.name = "second half zeroed",
         .damage =
             [](QByteArray b) {
                 std::fill(b.begin() + b.size() / 2, b.end(), '\0');
                 return b;
             },
         .refusedAtOpening = false},
        {.name = "sixteen bytes of every 4 KiB overwritten",
         .damage =
             [](QByteArray b) {
                 for (qsizetype at = 4096; at + 16 <= b.size(); at += 4096)
                     std::fill(b.begin() + at, b.begin() + at + 16, '\xff');
                 return b;
             },
         .refusedAtOpening = false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString path = m_work.filePath(QStringLiteral("damaged.pst"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.damage(sound));
        file.close();
        fuzz::WalkCount count;
        EXPECT_NO_THROW(count = Walk(path));
        if (c.refusedAtOpening) {
            EXPECT_EQ(count.folders, 0);
            EXPECT_EQ(count.failures, 1);
        }
    }
}

// Every kept input of every fuzz target, replayed through the target's own calls.
TEST_F(StoreWalkFixture, InputsThatFoundFaultsAreReadWithoutOne)
{
    struct Case {
        const char* target;
        std::function<void(const QString& path)> replay;
    };
    const Case kCases[] = {
        {.target = "pst", .replay = [this](const QString& path) { Walk(path); }},
        {.target = "mht", .replay = [](const QString& path) { fuzz::ReadMht(ReadAll(path)); }},
        {.target = "rtf", .replay = [](const QString& path) { fuzz::ReadRtfInput(ReadAll(path)); }},
    };
    int replayed = 0;
    for (const Case& c : kCases) {
        for (const QString& path : RegressionInputs(QString::fromLatin1(c.target))) {
            SCOPED_TRACE(path.toStdString());
            EXPECT_NO_THROW(c.replay(path));
            ++replayed;
        }
    }
    if (replayed == 0)
        GTEST_SKIP() << "no fuzz finding has been kept in tests/data/fuzz-regressions yet";
}
