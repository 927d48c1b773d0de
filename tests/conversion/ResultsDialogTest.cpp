// The results dialog: counts, the failed items in reverse order, the link and OK.
#include "conversion/CDlgSaveLocation.h"
#include "shell/RunState.h"

#include "QtPrinters.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each case fills a fresh RunState with that many converted and failed entries, runs OnInitDialog,
// and checks the labels named "1013" and "1040" and the dialog's stored strings, which must match
// each other as well as the expected text.
TEST(ResultsDialog, CountsSayFileOrFiles)
{
    struct Case {
        const char* name;
        int successes, failures;
        QString successText, failText;
    };
    const std::vector<Case> cases = {
        // NOTE: a count of 0 takes the word "file", as 1 does.
        {.name = "none done, two failed",
         .successes = 0,
         .failures = 2,
         .successText = QStringLiteral("Total success : 0 file"),
         .failText = QStringLiteral("Total Fail : 2 files")},
        {.name = "one done",
         .successes = 1,
         .failures = 0,
         .successText = QStringLiteral("Total success : 1 file"),
         .failText = QStringLiteral("Total Fail : 0 file")},
        {.name = "many done",
         .successes = 12,
         .failures = 1,
         .successText = QStringLiteral("Total success : 12 files"),
         .failText = QStringLiteral("Total Fail : 1 file")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunState state;
        // The list is n copies of one string, so only its count reaches the text: 12 copies give
        // "12 files", while 0 or 1 copy gives "file".
        state.m_Converted.Set(QStringList(c.successes, QStringLiteral("success.")));
        state.m_Failed.Set(QStringList(c.failures, QStringLiteral("Failed.")));
        CDlgSaveLocation dialog(state);
        dialog.OnInitDialog();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Save Location"));
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("1013"))->text(), c.successText);
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("1040"))->text(), c.failText);
        // The member strings are checked too, so the text is kept on the dialog as well as shown
        // in the labels.
        EXPECT_EQ(dialog.m_strSuccessText, c.successText);
        EXPECT_EQ(dialog.m_strFailText, c.failText);
    }
}

// Pairs are folder name then subject; OnInitDialog fills the table named "214", newest pair in the
// top row, and rebuilds it on each call.
TEST(ResultsDialog, ListsFailedItemsLastFirstAndReadsThemAfresh)
{
    RunState state;
    state.m_FailedItems.Set({{QStringLiteral("A"), QStringLiteral("x")}, {QStringLiteral("B"), QStringLiteral("y")}});
    CDlgSaveLocation dialog(state);
    dialog.OnInitDialog();
    auto* list = dialog.findChild<QTableWidget*>(QStringLiteral("214"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->horizontalHeaderItem(FailedFolderName)->text(), QStringLiteral("Folder Name"));
    EXPECT_EQ(list->horizontalHeaderItem(FailedSubject)->text(), QStringLiteral("Subject"));
    EXPECT_EQ(list->columnWidth(FailedFolderName), 200);
    EXPECT_EQ(list->columnWidth(FailedSubject), 200);
    ASSERT_EQ(list->rowCount(), 2);
    // "A" was given first and "B" last, so row 0 holds "B" and row 1 holds "A".
    EXPECT_EQ(list->item(0, FailedFolderName)->text(), QStringLiteral("B"));
    EXPECT_EQ(list->item(0, FailedSubject)->text(), QStringLiteral("y"));
    EXPECT_EQ(list->item(1, FailedFolderName)->text(), QStringLiteral("A"));
    EXPECT_EQ(list->item(1, FailedSubject)->text(), QStringLiteral("x"));

    // A second run shows only its own failures.
    state.m_FailedItems.Set({{QStringLiteral("C"), QStringLiteral("z")}});
    // The same dialog is initialised again after the failures change; if old rows stayed, the
    // count would be 3 instead of 1.
    dialog.OnInitDialog();
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->item(0, FailedFolderName)->text(), QStringLiteral("C"));
}

TEST(ResultsDialog, ListSitsBelowTheFailedFileLabel)
{
    RunState state;
    CDlgSaveLocation dialog(state);
    dialog.OnInitDialog();
    dialog.show();
    auto* list = dialog.findChild<QTableWidget*>(QStringLiteral("214"));
    // The list starts at (11, 148) and leaves 25 pixels of width and 196 of height to the rest of
    // the dialog: a 400 by 300 dialog gives a 375 by 104 list.
    EXPECT_EQ(list->geometry(), QRect(11, 148, dialog.width() - 25, dialog.height() - 196));
}

// The link's position and height stay as built; only its width follows the folder text, below 300
// pixels for a short path and held at 300 for a long one.
TEST(ResultsDialog, LinkShowsTheFolderAtMost300PixelsWide)
{
    RunState state;
    struct Case {
        const char* name;
        QString folder;
        bool capped;
    };
    const std::vector<Case> cases = {
        {.name = "short", .folder = QStringLiteral("/tmp/out/"), .capped = false},
        {.name = "long",
         .folder = QStringLiteral("/home/someone/a/very/long/destination/path/that/goes/on/"
                                  "and/on/Pagevane March05_2024/"),
         .capped = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDlgSaveLocation dialog(state);
        // The folder is set before OnInitDialog, which reads it into the link's text and tooltip.
        dialog.m_strOutputFolder = c.folder;
        // Geometry is taken before initialisation so the test can show that initialisation moves
        // nothing and changes only the width.
        const QRect before = dialog.m_lnkOutputFolder->geometry();
        dialog.OnInitDialog();
        auto* link = dialog.findChild<QPushButton*>(QStringLiteral("1008"));
        EXPECT_EQ(link->text(), c.folder);
        EXPECT_EQ(link->toolTip(), c.folder);
        EXPECT_EQ(link->x(), before.x());
        EXPECT_EQ(link->y(), before.y());
        EXPECT_EQ(link->height(), before.height());
        if (c.capped)
            EXPECT_EQ(link->width(), 300);
        else
            EXPECT_LT(link->width(), 300);
    }
}

// A click on the link passes the folder once to m_openFolder and leaves the dialog open; the
// button named "1017" then closes it with one finished signal.
TEST(ResultsDialog, LinkOpensTheFolderOnceAndOkCloses)
{
    RunState state;
    CDlgSaveLocation dialog(state);
    QStringList opened;
    // The opener is replaced by a recorder, so the test sees each folder passed instead of opening
    // it.
    dialog.m_openFolder = [&](const QString& folder) { opened << folder; };
    dialog.m_strOutputFolder = QStringLiteral("/tmp/out/");
    dialog.OpenNonBlocking();
    // The spy is made before any click, so it counts the finished signal that OK sends.
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.m_lnkOutputFolder->click();
    EXPECT_EQ(opened, QStringList{QStringLiteral("/tmp/out/")});
    EXPECT_TRUE(dialog.isVisible());
    dialog.findChild<QPushButton*>(QStringLiteral("1017"))->click();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(dialog.isVisible());
}

}  // namespace

// Regression: in a font wider than the one the dialog was drawn for, "File Location :" was cut
// and the link sat on top of it.
TEST(ResultsDialog, FileLocationLabelShowsWholeBesideTheLink)
{
    // Nothing is initialised or shown here, so the layout is checked as the dialog comes from its
    // constructor.
    RunState state;
    CDlgSaveLocation dialog(state);
    QLabel* label = nullptr;
    for (QLabel* candidate : dialog.findChildren<QLabel*>()) {
        if (candidate->text() == QStringLiteral("File Location :"))
            label = candidate;
    }
    ASSERT_NE(label, nullptr);
    auto* link = dialog.findChild<QPushButton*>(QStringLiteral("1008"));
    ASSERT_NE(link, nullptr);
    // The label must be at least as wide as its text in its own font, or the text is cut.
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
    // The link must begin right of the label's right edge, so the two never overlap.
    EXPECT_GT(link->x(), label->geometry().right());
}
