// The conversion view destroyed while its row-fill thread still writes rows: the view stops and
// joins the thread before its lists go, and the thread runs to its end.
#include "conversion/CBCGPListCtrlEx.h"
#include "conversion/Cviewpagesettings.h"
#include "conversion/Cviewpdfconversion.h"
#include "conversion/Cviewsecuritysettings.h"
#include "shell/RunState.h"
#include "common/TestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// Rows that keep coming: a long fill, still running when the view goes.
class EndlessFill : public conversion::ConversionServices,
                    public conversion::RunPrinterSide,
                    public mailstore::RunMailSide {
public:
    void FillFolderRows(ListControl& list) override
    {
        for (int i = 0; i < kRows; ++i) {
            const int row = list.InsertItem(list.GetItemCount(), QStringLiteral("Folder %1").arg(i));
            list.SetItemText(row, FolderStatus, QStringLiteral("Pending."));
        }
        finished = true;
    }
    void FillItemRows(ListControl&, const TextMultiMap&) override {}
    conversion::RunPrinterSide& Printer() override { return *this; }
    mailstore::RunMailSide& Mail() override { return *this; }
    void SetMonitorNames() override {}
    void PurgePrinterQueue() override {}
    void BeginRun(const conversion::RunOptions&) override {}
    int InitParams(int) override { return 0; }
    int PrintPdfAuto(int) override { return 0; }
    QString OutputFile() const override { return {}; }
    QString GetItemFileTitle(const QString&) override { return {}; }
    int SaveItemAttachments(const QString&) override { return 0; }

    static constexpr int kRows = 100000;
    std::atomic<bool> finished{false};
};

}  // namespace

TEST(ConversionViewTeardown, JoinsARowFillThatIsStillRunning)
{
    testing_support::MessageScript messages;
    RunState state;
    state.m_nScope = Folders;
    auto services = std::make_shared<EndlessFill>();
    Cviewpagesettings pageSettings(state);
    Cviewsecuritysettings securitySettings;
    auto view = std::make_unique<Cviewpdfconversion>(state, pageSettings, securitySettings);
    view->SetServices(services);
    QSignalSpy rows(view->m_listFolders->model(), &QAbstractItemModel::rowsInserted);
    view->StartConversion();
    ASSERT_TRUE(rows.wait(10000)) << "the fill never wrote a row";
    ASSERT_FALSE(services->finished.load()) << "the fill ended before the view went";

    view.reset();
    // The thread was joined: it has run to its end, its last writes returning at once.
    EXPECT_TRUE(services->finished.load());
    EXPECT_TRUE(messages.Texts().isEmpty());
    EXPECT_EQ(state.m_pConversionStop.load(), nullptr);
}

// The view keeps to the run state it was made on: a run state made after it neither takes its
// stop request nor leaves the first one pointing at a view that is gone.
TEST(ConversionViewTeardown, StopRequestStaysWithTheRunStateTheViewWasMadeOn)
{
    RunState state;
    Cviewpagesettings pageSettings(state);
    Cviewsecuritysettings securitySettings;
    auto view = std::make_unique<Cviewpdfconversion>(state, pageSettings, securitySettings);
    RunState later;
    EXPECT_NE(state.m_pConversionStop.load(), nullptr);
    EXPECT_EQ(later.m_pConversionStop.load(), nullptr);
    view.reset();
    EXPECT_EQ(state.m_pConversionStop.load(), nullptr);
}
