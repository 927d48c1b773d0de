// Output naming: the dated folder, item titles and the "(n)" rule, on real temporary folders.
#include "mailstore/OutputNaming.h"
#include "mailstore/OutputNameChooser.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <clocale>
#include <vector>

namespace {

using conversion::ChooseOutputNames;
using conversion::ItemTitle;
using conversion::OutputNameChooser;
using conversion::OutputFolderName;

QDateTime LocalTime(int y, int m, int d, int h = 12, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s), Qt::LocalTime);
}

TEST(DateFolder, EnglishMonthTwoDigitDayAndYear)
{
    struct Case {
        const char* name;
        QDateTime when;
        QString expected;
    };
    const std::vector<Case> cases = {
        {.name = "early March", .when = LocalTime(2024, 3, 5), .expected = QStringLiteral("March05_2024/")},
        {.name = "last day of the year",
         .when = LocalTime(2024, 12, 31, 23, 59, 59),
         .expected = QStringLiteral("December31_2024/")},
        {.name = "first day", .when = LocalTime(2025, 1, 1, 0, 0, 0), .expected = QStringLiteral("January01_2025/")},
    };
    // Month names must stay English whatever the user's locale.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_TIME, "de_DE.UTF-8");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetDateFolderName(c.when), c.expected);
    }
    std::setlocale(LC_TIME, "C");
    QLocale::setDefault(previous);
}

TEST(DateFolder, JoinedWithExactlyOneSlash)
{
    const QDateTime when = LocalTime(2024, 3, 5);
    EXPECT_EQ(OutputFolderName(QStringLiteral("/home/u/out"), when),
              QStringLiteral("/home/u/out/Pagevane March05_2024/"));
    EXPECT_EQ(OutputFolderName(QStringLiteral("/home/u/out/"), when),
              QStringLiteral("/home/u/out/Pagevane March05_2024/"));
    EXPECT_EQ(OutputFolderName(QStringLiteral("/"), when), QStringLiteral("/Pagevane March05_2024/"));
}

TEST(ItemTitles, CutAtTheLastDotAndMadeSafe)
{
    struct Case {
        const char* name;
        QString fileTitle;
        QString expected;
    };
    const std::vector<Case> cases = {
        {.name = "plain", .fileTitle = QStringLiteral("Report"), .expected = QStringLiteral("Report")},
        {.name = "last dot cut", .fileTitle = QStringLiteral("Invoice 2.5"), .expected = QStringLiteral("Invoice 2")},
        // #23: a name that starts with a dot is a hidden file, and looked lost; the dot of a
        // subject with no other dot is kept as part of the title, then made visible.
        {.name = "leading dot",
         .fileTitle = QStringLiteral(".hidden start"),
         .expected = QStringLiteral("_hidden start")},
        {.name = "leading dots", .fileTitle = QStringLiteral("../../.."), .expected = QStringLiteral("_._.._.")},
        {.name = "empty", .fileTitle = QString(), .expected = QStringLiteral("No Subject")},
        {.name = "only an extension", .fileTitle = QStringLiteral("x."), .expected = QStringLiteral("x")},
        // Safe forms: nothing may name the folder itself, its parent, or another folder.
        {.name = "three dots", .fileTitle = QStringLiteral("..."), .expected = QStringLiteral("__")},
        {.name = "two dots", .fileTitle = QStringLiteral(".."), .expected = QStringLiteral("_")},
        {.name = "one dot", .fileTitle = QStringLiteral("."), .expected = QStringLiteral("_")},
        {.name = "separators", .fileTitle = QStringLiteral("a/b\\c"), .expected = QStringLiteral("a_b_c")},
        {.name = "control characters",
         .fileTitle = QStringLiteral("a\nb") + QChar(u'\0') + QStringLiteral("c"),
         .expected = QStringLiteral("a_b_c")},
        // #23: what FAT, NTFS and SMB drives refuse (the mail side replaces these in subjects
        // already; a title from elsewhere gets the same rule).
        {.name = "refused characters",
         .fileTitle = QStringLiteral("a:b*c?d\"e<f>g|h"),
         .expected = QStringLiteral("a_b_c_d_e_f_g_h")},
        {.name = "non-Latin kept", .fileTitle = QStringLiteral("Отчёт €"), .expected = QStringLiteral("Отчёт €")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ItemTitle(c.fileTitle), c.expected);
    }
}

TEST(ItemTitles, LongTitlesFitAFileNameWithRoomForANumber)
{
    const QString cjk = QString(150, QChar(0x6F22));  // 450 bytes in UTF-8
    const QString title = ItemTitle(cjk);
    EXPECT_LE(title.toUtf8().size(), conversion::kMaxTitleBytes);
    EXPECT_TRUE(cjk.startsWith(title));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(title + QStringLiteral("(999).pdf"));
    QFile file(pdf);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << "a numbered name must still be creatable";

    // A pair of UTF-16 units is never split.
    const QString emoji = QString(120, QChar(u'a')) + QString::fromUtf8("\xF0\x9F\x98\x80").repeated(40);
    const QString cut = ItemTitle(emoji);
    EXPECT_FALSE(cut.back().isHighSurrogate());
}

TEST(OutputNames, NumbersWhileThePdfNameIsTaken)
{
    QTemporaryDir dir;
    auto exists = [](const QString& path) { return QFileInfo::exists(path); };
    const QString folder = dir.path() + QLatin1Char('/');
    QStringList pdfs, folders;
    for (int i = 0; i < 3; ++i) {
        const auto names = ChooseOutputNames(folder, QStringLiteral("Report"), exists);
        pdfs << QFileInfo(names.pdfPath).fileName();
        folders << QFileInfo(names.attachmentFolder).fileName();
        QFile f(names.pdfPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(pdfs, (QStringList{QStringLiteral("Report.pdf"), QStringLiteral("Report(1).pdf"),
                                 QStringLiteral("Report(2).pdf")}));
    EXPECT_EQ(folders,
              (QStringList{QStringLiteral("Report"), QStringLiteral("Report(1)"), QStringLiteral("Report(2)")}));

    // Only the PDF name is tested: a folder "Memo" alone does not move the PDF.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Memo")));
    const auto memo = ChooseOutputNames(dir.path(), QStringLiteral("Memo"), exists);
    EXPECT_EQ(memo.pdfPath, dir.path() + QStringLiteral("/Memo.pdf"));
    EXPECT_EQ(memo.attachmentFolder, dir.path() + QStringLiteral("/Memo"));
}

// A run's chooser gives each item the names the one-by-one rule gives at that moment: on a folder
// with names of an earlier run, across titles, and after a save that failed (its name is given
// again). It looks at one or two names per item, where the rule looks at one more for each
// earlier item of the title: 1,000 items of one title looked at 500,500 names.
TEST(OutputNames, ChooserGivesTheRulesNamesLookingAtFewNames)
{
    QSet<QString> files = {QStringLiteral("/out/Report.pdf"), QStringLiteral("/out/Report(1).pdf")};
    int looks = 0;
    const auto exists = [&](const QString& path) {
        ++looks;
        return files.contains(path);
    };
    OutputNameChooser chooser(exists);
    struct Item {
        const char* title;
        bool saved;
        const char* expected;
    };
    const Item items[] = {
        {"Report", true, "/out/Report(2).pdf"},  {"Memo", true, "/out/Memo.pdf"},
        {"Report", false, "/out/Report(3).pdf"}, {"Report", true, "/out/Report(3).pdf"},
        {"Memo", true, "/out/Memo(1).pdf"},      {"Report", true, "/out/Report(4).pdf"},
    };
    for (const Item& item : items) {
        const QString title = QString::fromUtf8(item.title);
        SCOPED_TRACE(item.expected);
        const auto rule = ChooseOutputNames(QStringLiteral("/out/"), title, exists);
        const auto chosen = chooser.Choose(QStringLiteral("/out/"), title);
        EXPECT_EQ(chosen.pdfPath, QString::fromUtf8(item.expected));
        EXPECT_EQ(chosen.pdfPath, rule.pdfPath);
        EXPECT_EQ(chosen.attachmentFolder, rule.attachmentFolder);
        if (item.saved)
            files.insert(chosen.pdfPath);
    }

    looks = 0;
    for (int i = 0; i < 1000; ++i)
        files.insert(chooser.Choose(QStringLiteral("/out"), QStringLiteral("No Subject")).pdfPath);
    EXPECT_EQ(files.size(), 7 + 1000);
    EXPECT_LE(looks, 2 * 1000);
    EXPECT_TRUE(files.contains(QStringLiteral("/out/No Subject(999).pdf")));
}

}  // namespace
