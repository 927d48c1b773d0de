// The handler's rows under the headings of the lists that show them: the item list's model and
// the conversion view's list of items.
#include "MailstoreTestSupport.h"
#include "common/TestSupport.h"
#include "conversion/CBCGPListCtrlEx.h"
#include "conversion/Cviewpagesettings.h"
#include "conversion/Cviewpdfconversion.h"
#include "conversion/Cviewsecuritysettings.h"
#include "shell/ItemListModel.h"
#include "shell/RunState.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

using namespace mailstore_test;

TEST(ItemList, CellsLandUnderTheirHeadings)
{
    // The fixture opens the test store; the later steps depend on it, so the assert stops the test
    // when it fails to open.
    ListStoreFixture f;
    ASSERT_TRUE(f.opened);
    COleDispatchDriver folder = f.Folder(QStringLiteral("Five"));
    // Finds a column by the exact text of its horizontal heading. If the heading is missing, it
    // records a non-fatal failure and returns -1, so the test goes on and the later checks then
    // fail on that column.
    auto column = [](const QAbstractItemModel& model, const char* heading) {
        for (int c = 0; c < model.columnCount(); ++c) {
            if (model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == QLatin1String(heading))
                return c;
        }
        ADD_FAILURE() << "no column " << heading;
        return -1;
    };
    shell::ItemListModel items;
    // The third argument is the folder's path with a trailing backslash. FillItemList returns 1
    // when it filled the model.
    ASSERT_EQ(f.handler.FillItemList(folder, &items, QStringLiteral("Five\\")), 1);
    ASSERT_EQ(items.rowCount(), 5);
    EXPECT_EQ(items.GetItemText(0, column(items, "Subject")), QStringLiteral("1"));
    // Only the Attachment column's decoration is compared: row 0's item shows an icon there and
    // row 1's shows none.
    const int clip = column(items, "Attachment");
    EXPECT_TRUE(items.data(items.index(0, clip), Qt::DecorationRole).isValid());
    EXPECT_FALSE(items.data(items.index(1, clip), Qt::DecorationRole).isValid());
    // The EntryID cell is the key back into the handler. Both the title lookup here and the
    // conversion list below are driven by it.
    const QString entryId = items.GetItemText(0, column(items, "EntryID"));
    EXPECT_EQ(f.handler.GetItemFileTitle(entryId), QStringLiteral("1"));

    // The conversion row's Folder Name comes out as this current folder, "Five".
    f.state.m_strCurrentFolder.Set(QStringLiteral("Five"));
    // The view gets its own RunState, separate from the fixture's.
    RunState viewState;
    Cviewpagesettings pageSettings(viewState);
    Cviewsecuritysettings securitySettings;
    Cviewpdfconversion view(viewState, pageSettings, securitySettings);
    ASSERT_EQ(f.handler.AddItemToConversionList(view.m_listMails, entryId), 1);
    const QAbstractItemModel& rows = *view.m_listMails->model();
    EXPECT_EQ(view.m_listMails->GetItemText(0, column(rows, "Folder Name")), QStringLiteral("Five"));
    EXPECT_EQ(view.m_listMails->GetItemText(0, column(rows, "Subject")), QStringLiteral("1"));
    EXPECT_EQ(view.m_listMails->GetItemText(0, column(rows, "EntryID")), entryId);
    // A freshly added row has the status "Pending." and no destination path yet.
    EXPECT_EQ(view.m_listMails->GetItemText(0, column(rows, "Status")), QStringLiteral("Pending."));
    EXPECT_EQ(view.m_listMails->GetItemText(0, column(rows, "Destination Path")), QString());
    // Removes the preview file the handler keeps, so none is left behind after the test.
    CZorlaOutlookHandler::RemovePreviewFile(f.handler.GetPreviewFile());
}

// The conversion view's fill thread hands each row over without waiting for the list's thread:
// 200 rows are added while the GUI thread does not look at its events, and then land in order,
// each whole. (Ten calls per row, each waiting for the GUI thread, made a selection of 20,000
// items take minutes to list before the first one converted.)
TEST(ItemList, ConversionRowsFromAnotherThreadNeverWaitForTheList)
{
    ListStoreFixture f;
    ASSERT_TRUE(f.opened);
    shell::ItemListModel items;
    COleDispatchDriver folder = f.Folder(QStringLiteral("Five"));
    ASSERT_EQ(f.handler.FillItemList(folder, &items, QStringLiteral("Five\\")), 1);
    ASSERT_EQ(items.rowCount(), 5);
    QStringList entryIds;
    for (int row = 0; row < 5; ++row)
        entryIds << items.GetItemText(row, ColEntryID);

    f.state.m_strCurrentFolder.Set(QStringLiteral("Five"));
    RunState viewState;
    Cviewpagesettings pageSettings(viewState);
    Cviewsecuritysettings securitySettings;
    Cviewpdfconversion view(viewState, pageSettings, securitySettings);
    constexpr int kRows = 200;
    // The rows are added from a thread of their own. Meanwhile this thread only blocks in wait_for
    // and delivers no events. If a row waited on this thread, the future would not be ready within
    // 30 seconds.
    auto fill = std::async(std::launch::async, [&] {
        int added = 0;
        for (int i = 0; i < kRows; ++i)
            added += f.handler.AddItemToConversionList(view.m_listMails, entryIds[i % 5]);
        return added;
    });
    const bool filledAlone = fill.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    EXPECT_TRUE(filledAlone) << "the fill waited for the list's thread";
    // If the fill did wait, events are pumped here until it is done. The test then ends with the
    // failure above instead of hanging.
    while (fill.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        QCoreApplication::processEvents();
    // Each call returns 1 for its row, so 200 calls add up to kRows.
    EXPECT_EQ(fill.get(), kRows);
    // Delivers the rows the fill posted to this thread, so that rowCount sees all of them.
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(view.m_listMails->rowCount(), kRows);
    // Rows must keep the order they were added in. For example, row 7 holds entryIds[7 % 5], which
    // is entryIds[2].
    for (int row = 0; row < kRows; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(view.m_listMails->GetItemText(row, MailFolderName), QStringLiteral("Five"));
        EXPECT_EQ(view.m_listMails->GetItemText(row, MailEntryID), entryIds[row % 5]);
        EXPECT_EQ(view.m_listMails->GetItemText(row, MailStatus), QStringLiteral("Pending."));
    }
    CZorlaOutlookHandler::RemovePreviewFile(f.handler.GetPreviewFile());
}
