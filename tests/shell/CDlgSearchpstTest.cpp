// The PST search: the matching rule, the status line, and the walk on a real temporary tree,
// links to folders and a link loop included; the dialog's size; Stop answered No loses nothing,
// Yes ends the walk.
#include "shell/CDlgSearchpst.h"

#include "shell/CdlgProgressCtrl.h"
#include "shell/RunState.h"

#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

TEST(CDlgSearchpst, MatchFileName)
{
    struct Case {
        const char* name;
        const char* path;
        bool match;
    };
    const Case cases[] = {
        {.name = "upper-case extension", .path = "/mail/Archive.PST", .match = true},
        // NOTE: the whole path counts, so these odd ones match ...
        {.name = "longer extension", .path = "/mail/Archive.pstx", .match = true},
        {.name = "folder named .pst", .path = "/Old.pst/notes.txt", .match = true},
        // ... and a real PST below a folder with ".pst." in its name does not.
        {.name = "backup copy", .path = "/mail/Archive.pst.bak", .match = false},
        {.name = "inside a .pst.d folder", .path = "/Old.pst.d/Archive.pst", .match = false},
        {.name = "empty path", .path = "", .match = false},
        {.name = "pattern longer than the path", .path = "/p", .match = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CDlgSearchpst::MatchFileName(QString::fromLatin1(c.path), QStringLiteral(".pst")), c.match);
    }
    EXPECT_FALSE(CDlgSearchpst::MatchFileName(QStringLiteral("/a.pst"), QString()));
}

TEST(CDlgSearchpst, StatusLineAndJoin)
{
    const QString seventy = QStringLiteral("/") + QString(69, QLatin1Char('a'));
    EXPECT_EQ(CDlgSearchpst::StatusLineText(seventy), seventy);
    const QString seventyOne = seventy + QLatin1Char('b');
    EXPECT_EQ(CDlgSearchpst::StatusLineText(seventyOne), seventy + QStringLiteral(" ..."));
    EXPECT_EQ(CDlgSearchpst::StatusLineText(seventyOne).size(), 74);
    EXPECT_EQ(CDlgSearchpst::JoinPath(QStringLiteral("/mail/"), QStringLiteral("a.pst")),
              QStringLiteral("/mail/a.pst"));
    EXPECT_EQ(CDlgSearchpst::JoinPath(QStringLiteral("/mail"), QStringLiteral("a.pst")), QStringLiteral("/mail/a.pst"));
    EXPECT_EQ(CDlgSearchpst::JoinPath(QStringLiteral("/"), QStringLiteral("a.pst")), QStringLiteral("/a.pst"));
}

void Touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

class SearchFixture : public ::testing::Test {
protected:
    QSet<QString> Found() const
    {
        QSet<QString> found;
        for (int i = 0; i < dialog.m_listFiles->topLevelItemCount(); ++i)
            found << dialog.m_listFiles->topLevelItem(i)->text(0);
        return found;
    }
    void SearchAndWait(const QString& folder)
    {
        QSignalSpy ended(&dialog, &CDlgSearchpst::SearchEnded);
        dialog.m_editFolder->setText(folder);
        QTest::mouseClick(dialog.m_btnSearch, Qt::LeftButton);
        ASSERT_TRUE(ended.wait(30000));
    }

    RunState state;
    testing_support::MessageScript messages;
    QTemporaryDir root;
    CDlgSearchpst dialog;
};

TEST_F(SearchFixture, FindsThePstFilesOfATreeWithLinksAndALoop)
{
    const QString base = root.path() + QStringLiteral("/home");
    ASSERT_TRUE(QDir(base).mkpath(QStringLiteral("sub/deeper")));
    ASSERT_TRUE(QDir(base).mkpath(QStringLiteral("x.pst")));
    for (const char* name :
         {"a.pst", "b.PST", "c.pst.bak", "d.pstx", "x.pst/notes.txt", "sub/e.pst", "sub/deeper/f.pst", "sub/mail.txt"})
        Touch(base + QLatin1Char('/') + QString::fromLatin1(name));
    // A loop: sub/deeper/up points back at the top of the tree.
    ASSERT_TRUE(QFile::link(base, base + QStringLiteral("/sub/deeper/up")));
    // A link to a file is an ordinary file entry.
    ASSERT_TRUE(QFile::link(base + QStringLiteral("/a.pst"), base + QStringLiteral("/link.pst")));
    // #23: "mail" leads to a folder outside the tree, as ~/mail to /data/mail; its stores were
    // never found. "mail-again" leads there too, and "data" above both: the folder is searched
    // once, through whichever of them comes first.
    const QString data = root.path() + QStringLiteral("/data");
    ASSERT_TRUE(QDir(data).mkpath(QStringLiteral("mail")));
    Touch(data + QStringLiteral("/mail/g.pst"));
    ASSERT_TRUE(QFile::link(data + QStringLiteral("/mail"), base + QStringLiteral("/mail")));
    ASSERT_TRUE(QFile::link(data + QStringLiteral("/mail"), base + QStringLiteral("/sub/mail-again")));
    ASSERT_TRUE(QFile::link(data, base + QStringLiteral("/sub/deeper/data")));

    SearchAndWait(base + QLatin1Char('/'));
    const char* expected[] = {"a.pst",   "b.PST", "d.pstx", "x.pst/notes.txt", "sub/e.pst", "sub/deeper/f.pst",
                              "link.pst"};
    QSet<QString> want;
    for (const char* name : expected)
        want << base + QLatin1Char('/') + QString::fromLatin1(name);
    QSet<QString> found = Found();
    QStringList reachedG;
    for (const QString& path : std::as_const(found))
        if (path.endsWith(QStringLiteral("/g.pst")))
            reachedG << path;
    ASSERT_EQ(reachedG.size(), 1) << reachedG.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(QFileInfo(reachedG[0]).canonicalFilePath()
                == QFileInfo(data + QStringLiteral("/mail/g.pst")).canonicalFilePath());
    found.remove(reachedG[0]);
    EXPECT_EQ(found, want);
    EXPECT_EQ(dialog.m_stStatus->text(),
              QStringLiteral("Use Browse button to specify the path for searching PST file and "
                             "then click on Search button.."));
    EXPECT_TRUE(dialog.m_btnSearch->isEnabled());
    EXPECT_FALSE(dialog.m_btnSearch->isHidden());
    EXPECT_TRUE(dialog.m_btnStop->isHidden());

    // OK takes the row last clicked.
    dialog.show();
    QTreeWidgetItem* row = dialog.m_listFiles->topLevelItem(2);
    dialog.m_listFiles->setCurrentItem(row);
    QTest::mouseClick(dialog.m_btnOK, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.m_strSelectedPst, row->text(0));
}

// #23: the dialog grew with its status line (565 to 799 pixels wide) and never shrank back.
TEST_F(SearchFixture, TheStatusLineNeverSizesTheDialog)
{
    ASSERT_TRUE(QDir(root.path()).mkpath(QString(90, QLatin1Char('W'))));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QSize shown = dialog.size();
    auto settled = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return dialog.size();
    };
    // The longest folder line, then the text a search ends with.
    dialog.m_stStatus->setText(
        CDlgSearchpst::StatusLineText(root.path() + QLatin1Char('/') + QString(90, QLatin1Char('W'))));
    EXPECT_EQ(settled(), shown);
    SearchAndWait(root.path());
    EXPECT_EQ(settled(), shown);
    // The closing text is read whole: it wraps within the line's two rows.
    QLabel* status = dialog.m_stStatus;
    EXPECT_LE(status->heightForWidth(status->width()), status->height());
}

TEST_F(SearchFixture, EmptyFolderEmptiesTheListAndAsks)
{
    new QTreeWidgetItem(dialog.m_listFiles, {QStringLiteral("/old/row.pst")});
    SearchAndWait(QString());
    EXPECT_EQ(dialog.m_listFiles->topLevelItemCount(), 0);
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("Use Browse button to specify the path for searching "
                                                           "PST file and then click on Search button..")});
}

TEST_F(SearchFixture, MissingFolderKeepsTheRows)
{
    new QTreeWidgetItem(dialog.m_listFiles, {QStringLiteral("/old/row.pst")});
    dialog.m_editFolder->setText(root.path() + QStringLiteral("/gone"));
    QTest::mouseClick(dialog.m_btnSearch, Qt::LeftButton);
    EXPECT_EQ(dialog.m_listFiles->topLevelItemCount(), 1);
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("The path is not valid. Please enter valid path.")});
    EXPECT_FALSE(dialog.IsSearching());
}

TEST_F(SearchFixture, OkWithoutASelectionAndEscape)
{
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible()) << "Esc does nothing";
    QTest::mouseClick(dialog.m_btnOK, Qt::LeftButton);
    EXPECT_EQ(messages.Texts(),
              QStringList{QStringLiteral("Select a PST file from the list to add and then click OK.")});
    EXPECT_TRUE(dialog.isVisible());
    QTest::mouseClick(dialog.m_btnCancel, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// Enough hits that the walk (1 ms pause per hit) is still running when Stop is pressed.
void MakeManyPstFiles(const QString& base, int count)
{
    for (int i = 0; i < count; ++i) {
        const QString folder = base + QStringLiteral("/d%1").arg(i % 10);
        QDir().mkpath(folder);
        Touch(folder + QStringLiteral("/f%1.pst").arg(i));
    }
}

TEST_F(SearchFixture, StopAnsweredNoLosesNoRow)
{
    MakeManyPstFiles(root.path(), 400);
    QSignalSpy ended(&dialog, &CDlgSearchpst::SearchEnded);
    dialog.m_editFolder->setText(root.path());
    QTest::mouseClick(dialog.m_btnSearch, Qt::LeftButton);
    ASSERT_TRUE(dialog.IsSearching());
    messages.QueueAnswer(platform::IDNO);
    dialog.OnStop();
    ASSERT_TRUE(ended.wait(30000));
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].text, QStringLiteral("Are you sure you want to stop searching?"));
    EXPECT_EQ(messages.Shown()[0].flags, unsigned{platform::MB_YESNO | platform::MB_ICONQUESTION});
    EXPECT_EQ(dialog.m_listFiles->topLevelItemCount(), 400);
}

TEST_F(SearchFixture, StopAnsweredYesEndsTheWalk)
{
    MakeManyPstFiles(root.path(), 400);
    QSignalSpy ended(&dialog, &CDlgSearchpst::SearchEnded);
    dialog.m_editFolder->setText(root.path());
    QTest::mouseClick(dialog.m_btnSearch, Qt::LeftButton);
    ASSERT_TRUE(dialog.IsSearching());
    messages.QueueAnswer(platform::IDYES);
    dialog.OnStop();  // returns once the walk has wound down and closed the wait dialog
    EXPECT_EQ(ended.size(), 1);
    EXPECT_FALSE(dialog.IsSearching());
    EXPECT_FALSE(dialog.m_dlgProgress->isVisible());
    EXPECT_LT(dialog.m_listFiles->topLevelItemCount(), 400);
    EXPECT_EQ(dialog.m_bStop.load(), 0);
    EXPECT_TRUE(dialog.m_btnSearch->isEnabled());
}

}  // namespace
