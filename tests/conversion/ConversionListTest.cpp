// The conversion lists' status cells and their use from another thread.
#include "conversion/CBCGPListCtrlEx.h"

#include <QApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using conversion::StatusCellStyle;

// Table-driven check: column 8 holds item statuses, column 1 folder statuses and column 9
// destinations. Only the exact status text counts, so lowercase "done" gets no style. "Done."
// differs by column: dark green and bold for items, plain green for folders.
TEST(StatusCells, ColourAndWeightFollowColumnAndText)
{
    struct Case {
        const char* name;
        int column;
        QString text;
        std::optional<QColor> color;
        bool bold;
    };
    // An empty optional colour means the cell keeps its default colour.
    const QColor darkGreen(0, 100, 0), green(0, 255, 0), red(255, 0, 0), blue(0, 0, 255);
    const std::vector<Case> cases = {
        {.name = "item status pending", .column = 8, .text = QStringLiteral("Pending."), .color = {}, .bold = false},
        {.name = "item status converting",
         .column = 8,
         .text = QStringLiteral("Converting..."),
         .color = {},
         .bold = true},
        {.name = "item status done", .column = 8, .text = QStringLiteral("Done."), .color = darkGreen, .bold = true},
        {.name = "item status failed", .column = 8, .text = QStringLiteral("Failed."), .color = red, .bold = false},
        {.name = "item status stopped", .column = 8, .text = QStringLiteral("Stopped."), .color = red, .bold = false},
        {.name = "destination path", .column = 9, .text = QStringLiteral("/out/a.pdf"), .color = blue, .bold = false},
        {.name = "empty destination", .column = 9, .text = QString(), .color = blue, .bold = false},
        {.name = "folder status pending", .column = 1, .text = QStringLiteral("Pending."), .color = {}, .bold = false},
        {.name = "folder status converting",
         .column = 1,
         .text = QStringLiteral("Converting..."),
         .color = {},
         .bold = true},
        {.name = "folder status done", .column = 1, .text = QStringLiteral("Done."), .color = green, .bold = false},
        {.name = "folder status failed", .column = 1, .text = QStringLiteral("Failed."), .color = red, .bold = false},
        {.name = "folder status stopped", .column = 1, .text = QStringLiteral("Stopped."), .color = red, .bold = false},
        {.name = "other column with a status text",
         .column = 2,
         .text = QStringLiteral("Done."),
         .color = {},
         .bold = false},
        {.name = "status column with other text",
         .column = 8,
         .text = QStringLiteral("done"),
         .color = {},
         .bold = false},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE tags each failure with the case's name, since all cases share one loop.
        SCOPED_TRACE(c.name);
        const auto style = StatusCellStyle(c.column, c.text);
        EXPECT_EQ(style.color, c.color);
        EXPECT_EQ(style.bold, c.bold);
    }
}

TEST(StatusCells, ListAnswersPerCell)
{
    CBCGPListCtrlEx list;
    list.SetColumns({{QStringLiteral("Folder Name"), 200}, {QStringLiteral("Status"), 200}});
    list.InsertItem(0, QStringLiteral("Inbox"));
    list.SetItemText(0, 1, QStringLiteral("Converting..."));
    // A bold font is returned only for a styled cell; column 0 gets no font, and its colour falls
    // back to the palette's Text colour.
    EXPECT_TRUE(list.OnGetCellFont(0, 1).has_value());
    EXPECT_TRUE(list.OnGetCellFont(0, 1)->bold());
    EXPECT_FALSE(list.OnGetCellFont(0, 0).has_value());
    EXPECT_EQ(list.OnGetCellTextColor(0, 0), list.palette().color(QPalette::Text));
    // Changing the text restyles the same cell, here from bold "Converting..." to red "Failed.".
    list.SetItemText(0, 1, QStringLiteral("Failed."));
    EXPECT_EQ(list.OnGetCellTextColor(0, 1), QColor(255, 0, 0));
}

TEST(ConversionList, RowsWrittenFromAnotherThreadLandOnTheGuiThread)
{
    CBCGPListCtrlEx list;
    list.SetColumns({{QStringLiteral("Folder Name"), 200}, {QStringLiteral("Status"), 200}});
    // The worker appends each row at GetItemCount() and then sets its status, all from a thread
    // other than the test's.
    QThread* worker = QThread::create([&list] {
        for (int i = 0; i < 3; ++i) {
            const int row = list.InsertItem(list.GetItemCount(), QStringLiteral("F%1").arg(i));
            list.SetItemText(row, 1, QStringLiteral("Pending."));
        }
    });
    // The event loop keeps the test thread handling events while the worker runs, and it quits on
    // the finished signal.
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    // wait() makes sure the thread has fully ended before it is deleted.
    worker->wait();
    delete worker;
    // ASSERT stops the test if the rows did not all arrive, before rows 2 and 5 are indexed.
    ASSERT_EQ(list.rowCount(), 3);
    EXPECT_EQ(list.GetItemText(2, 0), QStringLiteral("F2"));
    EXPECT_EQ(list.GetItemText(2, 1), QStringLiteral("Pending."));
    // Row 5 does not exist, so setting its text is refused with false.
    EXPECT_FALSE(list.SetItemText(5, 1, QStringLiteral("x")));
    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(list.GetItemCount(), 0);
}

TEST(ConversionList, ZeroWidthColumnIsHidden)
{
    CBCGPListCtrlEx list;
    // A width of 0 hides the column, while the other columns keep their given widths.
    list.SetColumns({{QStringLiteral("Create"), 100}, {QStringLiteral("EntryID"), 0}, {QStringLiteral("Status"), 100}});
    EXPECT_FALSE(list.isColumnHidden(0));
    EXPECT_TRUE(list.isColumnHidden(1));
    EXPECT_EQ(list.columnWidth(2), 100);
}

}  // namespace
