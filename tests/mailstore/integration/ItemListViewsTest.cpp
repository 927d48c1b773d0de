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

#include <gtest/gtest.h>

using namespace mailstore_test;

TEST(ItemList, CellsLandUnderTheirHeadings)
{
    ListStoreFixture f;
    ASSERT_TRUE(f.opened);
    COleDispatchDriver folder = f.Folder(QStringLiteral("Five"));
    auto column = [](const QAbstractItemModel& model, const char* heading) {
        for (int c = 0; c < model.columnCount(); ++c) {
            if (model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == QLatin1String(heading))
                return c;
        }
        ADD_FAILURE() << "no column " << heading;
        return -1;
    };
    shell::ItemListModel items;
    ASSERT_EQ(f.handler.FillItemList(folder, &items, QStringLiteral("Five\\")), 1);
    ASSERT_EQ(items.rowCount(), 5);
    EXPECT_EQ(items.GetItemText(0, column(items, "Subject")), QStringLiteral("1"));
    const int clip = column(items, "Attachment");
    EXPECT_TRUE(items.data(items.index(0, clip), Qt::DecorationRole).isValid());
    EXPECT_FALSE(items.data(items.index(1, clip), Qt::DecorationRole).isValid());
    const QString entryId = items.GetItemText(0, column(items, "EntryID"));
    EXPECT_EQ(f.handler.GetItemFileTitle(entryId), QStringLiteral("1"));

    f.state.m_strCurrentFolder.Set(QStringLiteral("Five"));
    RunState viewState;
    Cviewpagesettings pageSettings(viewState);
    Cviewsecuritysettings securitySettings;
    Cviewpdfconversion view(viewState, pageSettings, securitySettings);
    ASSERT_EQ(f.handler.AddItemToConversionList(view.m_listMails, entryId), 1);
    const QAbstractItemModel& rows = *view.m_listMails->model();
    EXPECT_EQ(view.m_listMails->GetItemText(0, column(rows, "Folder Name")), QStringLiteral("Five"));
    EXPECT_EQ(view.m_listMails->GetItemText(0, column(rows, "Subject")), QStringLiteral("1"));
    EXPECT_EQ(view.m_listMails->GetItemText(0, column(rows, "EntryID")), entryId);
    EXPECT_EQ(view.m_listMails->GetItemText(0, column(rows, "Status")), QStringLiteral("Pending."));
    EXPECT_EQ(view.m_listMails->GetItemText(0, column(rows, "Destination Path")), QString());
    CZorlaOutlookHandler::RemovePreviewFile(f.handler.GetPreviewFile());
}
