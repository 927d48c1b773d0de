// The item list: its columns, the heading sort with its arrow and tinted column, the tint
// colour, Ctrl+A, the right-click menu and the row writes of a loader thread.
#include "shell/CListviewmails.h"

#include "platform/system/GuiThreadCall.h"
#include "shell/ItemListModel.h"

#include "common/ModelCheck.h"
#include "common/OpenWatch.h"
#include "conversion/QtPrinters.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

// Each test gets a fresh view, shown at 1200 by 400, so visual rectangles and right clicks land on
// real rows.
class ListFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sort column and direction are globals shared by every view, so each test resets
        // them. From -1, a first heading click sorts ascending, as the steps below expect.
        g_nSortColumn = -1;
        g_bSortAscending = true;
        view.resize(1200, 400);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // Appends a row with image 3. The subject doubles as the entry ID when none is given, and
    // `GetSelectedEntryIDs` later reports that ID.
    void AddRow(const QString& sender, const QString& subject, const QString& entryId = {})
    {
        ListControl* list = view.GetListCtrl();
        const int row = list->InsertItem(list->GetItemCount(), sender, 3);
        list->SetItemText(row, ColSubject, subject);
        list->SetItemText(row, ColEntryID, entryId.isEmpty() ? subject : entryId);
    }

    // Reads one column top to bottom in the list's current order, so the result shows the effect
    // of a sort.
    QStringList Column(int column) const
    {
        QStringList texts;
        for (int row = 0; row < view.GetListCtrl()->GetItemCount(); ++row)
            texts << view.GetListCtrl()->GetItemText(row, column);
        return texts;
    }

    CListviewmails view;
    // Declared after `view`, so the model check is built after the view and destroyed before it.
    testing_support::ModelCheck check{view.model()};
};

TEST_F(ListFixture, Columns)
{
    // There are nine headings but eight widths: EntryID is hidden, so the loop skips its width.
    const char* headings[] = {"Sender", "Subject",      "To",         "CC",     "BCC",
                              "Create", "Modification", "Attachment", "EntryID"};
    const int widths[] = {150, 150, 150, 120, 120, 120, 120, 120};
    ASSERT_EQ(view.model()->columnCount(), 9);
    for (int column = 0; column < 9; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(view.model()->headerData(column, Qt::Horizontal).toString(), QString::fromLatin1(headings[column]));
        if (column != ColEntryID) {
            EXPECT_EQ(view.columnWidth(column), widths[column]);
        }
    }
    EXPECT_TRUE(view.isColumnHidden(ColEntryID)) << "EntryID is not shown";
    EXPECT_EQ(view.selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST_F(ListFixture, HeadingClicksSortAndToggle)
{
    AddRow(QStringLiteral("carol"), QStringLiteral("beta"));
    AddRow(QStringLiteral("Alice"), QStringLiteral("Alpha"));
    AddRow(QStringLiteral("bob"), QStringLiteral("gamma"));
    struct Step {
        const char* name;
        int column;
        bool ascending;
        QStringList subjects;
    };
    // The steps run in order, each on the state left by those before. Three clicks on Subject
    // toggle its direction, and a fourth leaves it descending. A click on Sender then starts
    // ascending. Case is ignored, so the senders sort Alice, bob, carol, which gives the subjects
    // Alpha, gamma, beta.
    const Step steps[] = {
        {.name = "first click on Subject: ascending",
         .column = ColSubject,
         .ascending = true,
         .subjects = {QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("gamma")}},
        {.name = "second click: descending",
         .column = ColSubject,
         .ascending = false,
         .subjects = {QStringLiteral("gamma"), QStringLiteral("beta"), QStringLiteral("Alpha")}},
        {.name = "third click: ascending again",
         .column = ColSubject,
         .ascending = true,
         .subjects = {QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("gamma")}},
        {.name = "descending, then Sender: Sender ascending",
         .column = ColSubject,
         .ascending = false,
         .subjects = {QStringLiteral("gamma"), QStringLiteral("beta"), QStringLiteral("Alpha")}},
        {.name = "Sender ascending",
         .column = ColSender,
         .ascending = true,
         .subjects = {QStringLiteral("Alpha"), QStringLiteral("gamma"), QStringLiteral("beta")}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        view.OnColumnClick(step.column);
        EXPECT_EQ(g_nSortColumn, step.column);
        EXPECT_EQ(view.m_nSortColumn, step.column);
        EXPECT_EQ(g_bSortAscending, step.ascending);
        EXPECT_EQ(Column(ColSubject), step.subjects);
        EXPECT_EQ(view.header()->sortIndicatorSection(), step.column);
        // Only the sorted column is tinted.
        const QModelIndex first = view.model()->index(0, 0);
        for (int column = 0; column < 8; ++column) {
            const QVariant background = view.model()->data(first.siblingAtColumn(column), Qt::BackgroundRole);
            EXPECT_EQ(background.isValid(), column == step.column) << column;
        }
    }
}

TEST_F(ListFixture, SortRules)
{
    struct Case {
        const char* name;
        int column;
        QStringList texts;
        QStringList sorted;
    };
    // In the dates case the first characters decide: '1' sorts before '9', and '/' sorts before
    // '0'. So "1/5/2021" comes before "10/1/2020", which comes before "9/1/2020".
    const Case cases[] = {
        // NOTE: rows that differ only in case compare equal and keep their order.
        {.name = "case ignored",
         .column = ColSubject,
         .texts = {QStringLiteral("b"), QStringLiteral("ABC"), QStringLiteral("abc"), QStringLiteral("a")},
         .sorted = {QStringLiteral("a"), QStringLiteral("ABC"), QStringLiteral("abc"), QStringLiteral("b")}},
        // NOTE: the dates sort by their text, not by time.
        {.name = "dates as text",
         .column = ColCreate,
         .texts = {QStringLiteral("9/1/2020"), QStringLiteral("10/1/2020"), QStringLiteral("1/5/2021")},
         .sorted = {QStringLiteral("1/5/2021"), QStringLiteral("10/1/2020"), QStringLiteral("9/1/2020")}},
        {.name = "no text: order kept",
         .column = ColAttachment,
         .texts = {QString(), QString(), QString()},
         .sorted = {QString(), QString(), QString()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting the global column makes every case start from a first click, which sorts
        // ascending.
        g_nSortColumn = -1;
        view.GetListCtrl()->DeleteAllItems();
        int n = 0;
        for (const QString& text : c.texts) {
            AddRow(QStringLiteral("s%1").arg(n), QStringLiteral("row%1").arg(n));
            // Row n gets the case's text in the column under test. Its sender s0, s1 and so on
            // keeps the insertion order readable.
            view.GetListCtrl()->SetItemText(n++, c.column, text);
        }
        const QStringList before = Column(ColSender);
        view.OnColumnClick(c.column);
        EXPECT_EQ(Column(c.column), c.sorted);
        // Every text in the empty column is equal, so the Sender column is compared to prove that
        // no row moved.
        if (c.column == ColAttachment) {
            EXPECT_EQ(Column(ColSender), before);
        }
    }
}

// After a sort, emptying and refilling the list keeps the header arrow and the Sender tint but
// does not sort again. The new rows z and y stay in insertion order.
TEST_F(ListFixture, RefillKeepsTheArrowAndTintButNotTheOrder)
{
    AddRow(QStringLiteral("b"), QStringLiteral("2"));
    AddRow(QStringLiteral("a"), QStringLiteral("1"));
    view.OnColumnClick(ColSender);
    view.GetListCtrl()->DeleteAllItems();
    AddRow(QStringLiteral("z"), QStringLiteral("9"));
    AddRow(QStringLiteral("y"), QStringLiteral("8"));
    EXPECT_EQ(Column(ColSender), (QStringList{QStringLiteral("z"), QStringLiteral("y")}));
    EXPECT_EQ(view.header()->sortIndicatorSection(), ColSender);
    EXPECT_TRUE(view.model()->data(view.model()->index(0, ColSender), Qt::BackgroundRole).isValid());
}

// Each case pairs a background and colour depth with the expected tint. White 255 becomes 247 and
// grey 200 becomes 220. The mixed case 231/100/0 becomes 254/110/0, and black is unchanged. At
// depth 8 there is no tint.
TEST(CListviewmails, SortColour)
{
    struct Case {
        const char* name;
        QColor background;
        int depth;
        std::optional<QColor> tint;
    };
    const Case cases[] = {
        {.name = "white", .background = QColor(255, 255, 255), .depth = 32, .tint = QColor(247, 247, 247)},
        {.name = "grey", .background = QColor(200, 200, 200), .depth = 32, .tint = QColor(220, 220, 220)},
        {.name = "mixed", .background = QColor(231, 100, 0), .depth = 24, .tint = QColor(254, 110, 0)},
        {.name = "black stays black", .background = QColor(0, 0, 0), .depth = 32, .tint = QColor(0, 0, 0)},
        {.name = "8 bits: none", .background = QColor(255, 255, 255), .depth = 8, .tint = std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CListviewmails::ComputeSortColour(c.background, c.depth), c.tint);
    }
}

TEST_F(ListFixture, CtrlASelectsEveryRow)
{
    // Ctrl+A on an empty list selects nothing. With 500 rows it must select all of them, including
    // rows far below the 400-pixel view, and each selected row must yield its entry ID.
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(view.selectionModel()->selectedRows().isEmpty());
    for (int i = 0; i < 500; ++i)
        AddRow(QStringLiteral("s%1").arg(i), QStringLiteral("subject %1").arg(i));
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view.selectionModel()->selectedRows().size(), 500);
    EXPECT_EQ(view.GetSelectedEntryIDs().size(), 500);
}

TEST_F(ListFixture, RightClickMenuOnlyWithASelectedRow)
{
    AddRow(QStringLiteral("a"), QStringLiteral("one"));
    AddRow(QStringLiteral("b"), QStringLiteral("two"));
    // This is the centre of row 1's Subject cell. A right click there must select that row and
    // open the menu.
    const QPoint second = view.visualRect(view.model()->index(1, 1)).center();
    view.clearSelection();
    // A right click on an empty area selects nothing and offers no menu.
    QTest::mouseClick(view.viewport(), Qt::RightButton, {}, QPoint(5, view.viewport()->height() - 5));
    EXPECT_FALSE(view.m_menuPopup->isVisible());

    QTest::mouseClick(view.viewport(), Qt::RightButton, {}, second);
    ASSERT_TRUE(view.m_menuPopup->isVisible());
    // Convert is the menu's first action. Triggering it emits the request once, and the selection
    // names only the clicked row, whose ID is its subject "two".
    QAction* convert = view.m_menuPopup->actions().constFirst();
    EXPECT_EQ(convert->text(), QStringLiteral("Convert to PDF"));
    QSignalSpy requested(&view, &CListviewmails::ConvertSelectedItemsRequested);
    convert->trigger();
    EXPECT_EQ(requested.size(), 1);
    EXPECT_EQ(view.GetSelectedEntryIDs(), QStringList{QStringLiteral("two")});
    view.m_menuPopup->close();
}

TEST_F(ListFixture, HeadingClicksDuringAFillWaitForItsEnd)
{
    // #18: they were dropped without a word.
    AddRow(QStringLiteral("b"), QStringLiteral("2"));
    AddRow(QStringLiteral("a"), QStringLiteral("1"));
    AddRow(QStringLiteral("c"), QStringLiteral("3"));
    // While a fill is active, heading clicks must not reorder the rows, because more rows may
    // still arrive.
    view.SetFillActive(true);
    view.OnColumnClick(ColSender);
    EXPECT_EQ(Column(ColSender), (QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")}))
        << "no sort mixes with the rows still to come";
    view.OnColumnClick(ColSender);
    // Ending the fill carries out the held clicks in order. The first sorts Sender ascending and
    // the second turns it descending, giving c, b, a.
    view.SetFillActive(false);
    EXPECT_EQ(Column(ColSender), (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}))
        << "both clicks carried out, in order: ascending, then descending";
    EXPECT_EQ(view.m_nSortColumn, ColSender);
    EXPECT_FALSE(g_bSortAscending);
}

// #14: a subject that looks like HTML shows as its own text in the row's tip, and the tip never
// has Qt read the file the subject names.
TEST_F(ListFixture, TipShowsTheTextAndOpensNothing)
{
    // The subject embeds the watched file as an image source. A tip rendered as markup would make
    // Qt open that file, and `Opened` would list it.
    testing_support::WatchedSecret secret;
    const QString subject = QStringLiteral("<img src=\"%1\"> Re: figures").arg(secret.Path());
    AddRow(QStringLiteral("Ann"), subject);

    const QModelIndex index = view.model()->index(0, ColSubject);
    const QPoint at = view.visualRect(index).center();
    // The test sends the tooltip help event the viewport gets when the mouse rests at the cell
    // centre, with both local and global positions.
    QHelpEvent hover(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &hover);
    EXPECT_TRUE(QToolTip::isVisible());
    const QString tip = index.data(Qt::ToolTipRole).toString();
    EXPECT_EQ(QToolTip::text(), tip);
    // Converting the tip as HTML gives back exactly the subject. So the subject's markup is
    // escaped in the tip, not interpreted.
    EXPECT_EQ(QTextDocumentFragment::fromHtml(tip).toPlainText(), subject);
    EXPECT_EQ(secret.Opened(), QStringList());
    QToolTip::hideText();
}

// A plain `std::thread` writes rows through the same `ListControl` interface the GUI uses, while
// the GUI thread runs a local event loop.
TEST(ItemListModel, RowsWrittenFromALoaderThread)
{
    CListviewmails view;
    const testing_support::ModelCheck check(view.model());
    ListControl* list = view.GetListCtrl();
    // The image setter sits on a second interface reached by `dynamic_cast`. A null result means
    // this control does not offer it.
    auto* images = dynamic_cast<mailstore::ListImageControl*>(list);
    ASSERT_NE(images, nullptr);
    QEventLoop served;
    std::thread worker([&] {
        for (int i = 0; i < 200; ++i) {
            const int row = list->InsertItem(list->GetItemCount(), QStringLiteral("sender %1").arg(i), 3);
            list->SetItemText(row, ColSubject, QStringLiteral("subject %1").arg(i));
            list->SetItemText(row, ColEntryID, QStringLiteral("id%1").arg(i));
            // Even rows get cell image 11 in Attachment and odd rows -1. The checks read these
            // back as a decoration on row 0 and none on row 1.
            images->SetItemImage(row, ColAttachment, i % 2 == 0 ? 11 : -1);
        }
        // The quit is queued to the thread that owns `served`, the GUI thread here, after the
        // worker's last write.
        platform::PostToThreadOf(&served, [&served] { served.quit(); });
    });
    served.exec();  // serves the worker's calls until it is done
    worker.join();
    ASSERT_EQ(list->GetItemCount(), 200);
    EXPECT_EQ(list->GetItemText(199, ColEntryID), QStringLiteral("id199"));
    EXPECT_FALSE(view.model()->data(view.model()->index(0, ColAttachment), Qt::DecorationRole).isNull());
    EXPECT_TRUE(view.model()->data(view.model()->index(1, ColAttachment), Qt::DecorationRole).isNull());
    // Row 200 is one past the end, so the read gives an empty string. Column `ItemListColumnCount`
    // is one past the last column, so the write there returns false.
    EXPECT_EQ(list->GetItemText(200, ColSender), QString()) << "out of range reads empty";
    EXPECT_FALSE(list->SetItemText(0, ItemListColumnCount, QStringLiteral("x")));
}

}  // namespace

namespace {

// Builds count full rows numbered from first. Each has a sender, a subject, empty texts from To up
// to EntryID, then the ID, so every column has one text. Every row has image 3, and even numbers
// also get cell image 11 in Attachment.
std::vector<ListRow> NumberedRows(int first, int count)
{
    std::vector<ListRow> rows;
    for (int i = first; i < first + count; ++i) {
        ListRow row;
        row.texts = QStringList{QStringLiteral("sender %1").arg(i), QStringLiteral("subject %1").arg(i)};
        for (int column = ColTo; column < ColEntryID; ++column)
            row.texts << QString();
        row.texts << QStringLiteral("id%1").arg(i);
        row.image = 3;
        if (i % 2 == 0) {
            row.imageColumn = ColAttachment;
            row.cellImage = 11;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

// #18: a loader hands whole rows over in batches and goes on at once: one insertion per batch,
// no change signal per cell, and the loader never waits for the GUI thread.
TEST(ItemListModel, RowBatchesFromALoaderThreadDoNotWait)
{
    CListviewmails view;
    const testing_support::ModelCheck check(view.model());
    ListControl* list = view.GetListCtrl();
    // Two rows from an earlier folder are in place before the spies start. The worker's
    // `DeleteAllItems` then shows up as the single reset.
    list->AppendRows(NumberedRows(100, 2));  // rows of the folder listed before
    QSignalSpy inserted(view.model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(view.model(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(view.model(), &QAbstractItemModel::modelReset);
    std::promise<void> handedOver;
    std::future<void> done = handedOver.get_future();
    // The worker clears the list and hands over batches of 1, 499 and 300 rows, numbered 0 to 799
    // without gaps.
    std::thread worker([&] {
        list->DeleteAllItems();
        list->AppendRows(NumberedRows(0, 1));
        list->AppendRows(NumberedRows(1, 499));
        list->AppendRows(NumberedRows(500, 300));
        handedOver.set_value();
    });
    // The GUI thread serves no event meanwhile: a loader that waited for it would hang here.
    const bool wentOn = done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    EXPECT_TRUE(wentOn) << "the loader waited for the GUI thread";
    // The list still reports the two earlier rows, because the worker's calls only queued work for
    // the GUI thread.
    EXPECT_EQ(list->GetItemCount(), 2) << "nothing reaches the list before the GUI thread takes it";
    // Serves what the loader handed over (and, were it waiting, its calls until it is done).
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return done.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }));
    worker.join();
    // Posting a quit and running a loop flushes whatever the worker queued before it ended.
    QEventLoop served;
    platform::PostToThreadOf(&served, [&served] { served.quit(); });
    served.exec();
    EXPECT_EQ(reset.size(), 1);
    // Each `rowsInserted` carries the parent, first and last row. The second batch lands after row
    // 0, so it reports first 1 and last 499.
    ASSERT_EQ(inserted.size(), 3) << "one insertion per batch";
    EXPECT_EQ(inserted.at(1).at(1).toInt(), 1);
    EXPECT_EQ(inserted.at(1).at(2).toInt(), 499);
    // There is no `dataChanged` at all, because rows arrive whole rather than cell by cell.
    EXPECT_EQ(changed.size(), 0);
    ASSERT_EQ(list->GetItemCount(), 800);
    EXPECT_EQ(list->GetItemText(0, ColSender), QStringLiteral("sender 0"));
    EXPECT_EQ(list->GetItemText(799, ColEntryID), QStringLiteral("id799"));
    EXPECT_EQ(list->GetItemText(799, ColTo), QString());
    EXPECT_FALSE(view.model()->data(view.model()->index(0, ColAttachment), Qt::DecorationRole).isNull());
    EXPECT_TRUE(view.model()->data(view.model()->index(1, ColAttachment), Qt::DecorationRole).isNull());
    // Row 1 has no Attachment image, yet its row image 3 still shows as a decoration in Sender.
    EXPECT_FALSE(view.model()->data(view.model()->index(1, ColSender), Qt::DecorationRole).isNull());
}
