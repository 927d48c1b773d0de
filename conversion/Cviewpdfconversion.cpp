#include "conversion/Cviewpdfconversion.h"

#include "conversion/CBCGPListCtrlEx.h"
#include "conversion/ConversionTexts.h"
#include "conversion/ConversionWorker.h"
#include "conversion/Cviewpagesettings.h"
#include "conversion/Cviewsecuritysettings.h"
#include "conversion/WizardControls.h"
#include "conversion/WizardLayout.h"
#include "platform/system/MessageBox.h"
#include "platform/system/GuiThreadCall.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <exception>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcConversion)

using namespace conversion;

namespace {

// The columns of a list as its control takes them.
template <std::size_t N>
std::vector<ListColumn> Columns(const std::array<mailstore::ColumnLayout, N>& layout)
{
    std::vector<ListColumn> columns;
    for (const mailstore::ColumnLayout& column : layout)
        columns.push_back({QString::fromLatin1(column.heading), column.width});
    return columns;
}

}  // namespace

Cviewpdfconversion::Cviewpdfconversion(RunState& state, Cviewpagesettings& pageSettings,
                                       Cviewsecuritysettings& securitySettings, QWidget* parent,
                                       platform::MessageHandler showMessage)
    : QWidget(parent),
      m_state(state),
      m_showMessage(std::move(showMessage)),
      m_pPageSettings(&pageSettings),
      m_pSecuritySettings(&securitySettings)
{
    m_openFile = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };

    m_listFolders = new CBCGPListCtrlEx(this);
    m_listFolders->setObjectName(IdName(IDC_FOLDER_LIST));
    m_listFolders->SetColumns(Columns(kConversionFolderColumns));
    m_listFolders->hide();
    m_listMails = new CBCGPListCtrlEx(this);
    m_listMails->setObjectName(IdName(IDC_MAIL_LIST));
    m_listMails->SetColumns(Columns(kConversionMailColumns));
    m_listMails->setContextMenuPolicy(Qt::CustomContextMenu);

    m_btnBack = MakeButton(this, QStringLiteral("Back"), IDC_BACK, QStringLiteral("Back"),
                           QStringLiteral("332"));
    m_btnStop = MakeButton(this, QStringLiteral("Stop"), IDC_STOP, QStringLiteral("Stop"),
                           QStringLiteral("331"));
    m_btnWait = MakeButton(this, QStringLiteral("Please Wait..."), IDC_WAIT,
                           QStringLiteral("Please Wait..."), QStringLiteral("334"));
    m_menuPopup = new QMenu(this);
    QAction* open = m_menuPopup->addAction(QStringLiteral("Open"));
    open->setObjectName(IdName(IDC_OPEN));

    m_dlgResult = new CDlgSaveLocation(state, this);

    connect(m_btnBack, &QPushButton::clicked, this, &Cviewpdfconversion::OnBack);
    connect(m_btnStop, &QPushButton::clicked, this, &Cviewpdfconversion::OnStop);
    connect(open, &QAction::triggered, this, &Cviewpdfconversion::OnOpen);
    connect(m_listMails, &QWidget::customContextMenuRequested, this,
            &Cviewpdfconversion::OnListContextMenu);
    connect(m_listMails, &QAbstractItemView::doubleClicked, this,
            &Cviewpdfconversion::OnListDoubleClick);
    connect(m_dlgResult, &QDialog::finished, this, &Cviewpdfconversion::OnResultsClosed);

    m_state.m_pConversionStop = &m_bStop;
}

Cviewpdfconversion::~Cviewpdfconversion()
{
    // The main window refuses to close while a run is active, so normally no run is left. If
    // one is, it is stopped as Stop does, its job purged, and waited for (#17).
    m_bStop = 1;
    StopFill();
    StopRunningWorker();
    ReleaseWorker();
    std::atomic<int>* self = &m_bStop;
    m_state.m_pConversionStop.compare_exchange_strong(self, nullptr);
}

void Cviewpdfconversion::SetServices(std::shared_ptr<ConversionServices> services)
{
    m_services = std::move(services);
}

CBCGPListCtrlEx* Cviewpdfconversion::ScopeList() const
{
    return m_nScope == Folders ? m_listFolders : m_listMails;
}

void Cviewpdfconversion::ShowOnly(QPushButton* button)
{
    for (QPushButton* b : {m_btnBack, m_btnStop, m_btnWait})
        b->setVisible(b == button);
}

QString Cviewpdfconversion::GetAttachmentFolder() const
{
    return m_pRun ? m_pRun->GetAttachmentFolder() : QString();
}

bool Cviewpdfconversion::IsBusy() const
{
    return m_bFilling || (m_pWorker && m_pWorker->isRunning()) || m_dlgResult->isVisible();
}

void Cviewpdfconversion::StartConversion()
{
    RunState& state = m_state;
    m_nScope = state.m_nScope.load();
    state.m_busy.SetIdle(false);
    // Stop stays hidden while the rows are filled: a stop then would be lost when the run starts.
    ShowOnly(m_btnWait);
    m_bFilling = true;
    state.m_busy.BeginWait();

    CBCGPListCtrlEx* list = ScopeList();
    const int scope = m_nScope;
    const TextMultiMap selected = state.m_SelectedItems.Get();
    std::shared_ptr<ConversionServices> services = m_services;
    QThread* fill = platform::MakeThread([list, scope, selected, services] {
        try {
            list->DeleteAllItems();
            if (!services)
                return;
            if (scope == Folders)
                services->FillFolderRows(*list);
            else
                services->FillItemRows(*list, selected);
        } catch (const std::exception& e) {
            qCWarning(lcConversion) << "filling the conversion list failed:" << e.what();
        } catch (...) {
            qCWarning(lcConversion) << "filling the conversion list failed";
        }
    });
    m_pFill = fill;
    connect(fill, &QThread::finished, this, [this, fill] {
        platform::JoinThread(fill);
        fill->deleteLater();
        if (m_pFill == fill)
            m_pFill = nullptr;
        OnFillFinished();
    });
    fill->start();
}

void Cviewpdfconversion::StopFill()
{
    if (m_pFill == nullptr)
        return;
    QThread* fill = std::exchange(m_pFill, nullptr);
    disconnect(fill, nullptr, this, nullptr);
    if (m_bFilling)
        m_state.m_busy.EndWait();
    m_bFilling = false;
    // This wait cannot hang: the fill makes one pass over the checked folders or the selected
    // items, and from here on its list writes return at once. What else it waits for on this
    // thread (a read of the folder tree, a message box) is served by the local loop, which ends
    // when the thread has finished.
    m_listMails->DetachOtherThreads();
    m_listFolders->DetachOtherThreads();
    platform::WaitForThread(fill);
    delete fill;
}

void Cviewpdfconversion::OnFillFinished()
{
    m_bFilling = false;
    m_state.m_busy.EndWait();
    RunConversion();
}

RunOptions Cviewpdfconversion::CollectOptions() const
{
    RunOptions options;
    options.keys = m_Items;
    options.scope = m_nScope;
    options.destination = m_strDestination;
    if (const Cviewpagesettings* page = m_pPageSettings)
        options.paperSize = page->GetPageSizeIndex();
    if (const Cviewsecuritysettings* page = m_pSecuritySettings) {
        options.encrypt = page->IsEncryptionOn();
        options.allowPrint = page->IsPrintAllowed();
        options.allowCopy = page->IsCopyAllowed();
        options.allowModify = page->IsModifyAllowed();
        options.allowAnnotate = page->IsAnnotateAllowed();
        options.ownerPassword = page->GetPermissionPassword();
        options.userPassword = page->GetOpenPassword();
    }
    return options;
}

int Cviewpdfconversion::RunConversion()
{
    RunState& state = m_state;
    const Cviewpagesettings* page = m_pPageSettings;
    m_strDestination = page ? page->GetDestinationPath() : QString();
    m_Items.clear();
    CBCGPListCtrlEx* list = ScopeList();
    const int keyColumn = m_nScope == Folders ? int{FolderName} : int{MailEntryID};
    for (int row = 0; row < list->GetItemCount(); ++row)
        m_Items << list->GetItemText(row, keyColumn);

    if (m_Items.isEmpty()) {
        platform::ShowMessage(m_showMessage, kMsgNoFiles, platform::MB_OK | platform::MB_ICONHAND);
        RestoreAfterRefusal();
        return 0;
    }
    // Only an existing folder will do: under a file every item would fail.
    if (!IsUsableDestination(m_strDestination)) {
        platform::ShowMessage(m_showMessage, kMsgInvalidOutput,
                              platform::MB_OK | platform::MB_ICONHAND);
        RestoreAfterRefusal();
        return 0;
    }

    m_services->SetMonitorNames();
    ReleaseWorker();
    m_bStop = 0;
    state.m_pConversionStop = &m_bStop;
    state.m_nPhase = Converting;
    emit RunStarted();
    m_listMails->setVisible(m_nScope != Folders);
    m_listFolders->setVisible(m_nScope == Folders);
    state.m_nStatusText = Wait;

    m_pRun = std::make_unique<ConversionWorker>(CollectOptions(), m_services->Printer(),
                                                m_services->Mail(), m_bStop, state, m_showMessage);
    if (m_nScope == Folders)
        m_pRun->SetFolderList(m_listFolders);
    // The run's signals reach this view queued, in the order emitted.
    m_pWorker.reset(platform::MakeThread([run = m_pRun.get()] { run->Run(); }));
    m_pWorker->setObjectName(QStringLiteral("ConversionWorker"));
    connect(m_pRun.get(), &ConversionWorker::RowStatusChanged, this,
            &Cviewpdfconversion::OnRowStatus);
    connect(m_pRun.get(), &ConversionWorker::RowDestinationChanged, this,
            &Cviewpdfconversion::OnRowDestination);
    connect(m_pRun.get(), &ConversionWorker::RunEnded, this, &Cviewpdfconversion::OnRunEnded);
    connect(m_pRun.get(), &ConversionWorker::ConversionStatus, this,
            [](const QString& text) { qCInfo(lcConversion) << text; });
    m_pWorker->start();
    ShowOnly(m_btnStop);
    return 1;
}

void Cviewpdfconversion::RestoreAfterRefusal()
{
    m_Items.clear();
    ShowOnly(m_btnBack);
    m_state.m_busy.SetIdle(true);
}

// A run still going is stopped as Stop does it: the request first, then the purge, which ends
// the running job at once instead of at the port's time-out of 300 s.
void Cviewpdfconversion::StopRunningWorker()
{
    if (!m_pWorker || m_pWorker->isFinished())
        return;
    m_bStop = 1;
    if (m_services)
        m_services->PurgePrinterQueue();
}

void Cviewpdfconversion::ReleaseWorker()
{
    if (!m_pWorker)
        return;
    // Nothing the run still says reaches this view: it may be going.
    disconnect(m_pRun.get(), nullptr, this, nullptr);
    WaitForWorker();
    m_pRun.reset();
    m_pWorker.reset();
}

// Waits until the run's thread has finished, serving meanwhile what the run asks of this thread
// (a message box), as the fill's wait does. While a stopped run goes on, its printer queue is
// purged again every few seconds: a job it started after the first purge ends too. The thread
// is never deleted while it runs.
void Cviewpdfconversion::WaitForWorker()
{
    constexpr int kPurgeAgainMs = 3000;
    QThread* thread = m_pWorker.get();
    while (!thread->wait(QDeadlineTimer(0))) {
        QEventLoop loop;
        connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(kPurgeAgainMs, &loop, &QEventLoop::quit);
        if (thread->isFinished())
            continue;
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (!thread->isFinished() && m_bStop.load() != 0) {
            qCWarning(lcConversion)
                << "the stopped run has not ended yet; its printer queue is purged again";
            if (m_services)
                m_services->PurgePrinterQueue();
        }
    }
    platform::JoinThread(thread);
}

void Cviewpdfconversion::OnRowStatus(int row, const QString& status)
{
    ScopeList()->SetItemText(row, m_nScope == Folders ? int{FolderStatus} : int{MailStatus},
                             status);
    emit RowStatusShown(row, status);
}

void Cviewpdfconversion::OnRowDestination(int row, const QString& path)
{
    m_listMails->SetItemText(row, MailDestinationPath, path);
}

void Cviewpdfconversion::OnRunEnded(bool stopped)
{
    if (m_pRun) {
        m_strOutputFolder = m_pRun->m_strOutputFolder;
        m_strLastPdf = m_pRun->m_strLastPdf;
    }
    if (stopped)
        ShowOnly(m_btnBack);
    m_dlgResult->m_strOutputFolder = m_strOutputFolder;
    m_dlgResult->OpenNonBlocking();
    emit ResultsShown();
}

void Cviewpdfconversion::OnResultsClosed()
{
    ShowOnly(m_btnBack);
    m_state.m_busy.SetIdle(true);
    emit RunFinished();
}

void Cviewpdfconversion::OnStop()
{
    const int answer = platform::ShowMessage(m_showMessage, kMsgConfirmStop,
                                             platform::MB_YESNO | platform::MB_ICONQUESTION);
    if (answer != platform::IDYES)
        return;
    // The request is set before the purge ends the running job, so that the worker, whose
    // print then fails at once (#16), sees that it was stopped and not failed.
    m_bStop = 1;
    if (m_services)
        m_services->PurgePrinterQueue();
    ShowOnly(m_btnWait);
}

void Cviewpdfconversion::OnBack()
{
    RunState& state = m_state;
    m_listFolders->DeleteAllItems();
    m_Items.clear();
    state.m_nPhase = Browsing;
    state.m_nStatusText = Done;
    emit BackToBrowsingRequested();
}

void Cviewpdfconversion::OnListContextMenu(const QPoint& pos)
{
    const QModelIndex index = m_listMails->indexAt(pos);
    if (!index.isValid())
        return;
    m_listMails->selectRow(index.row());
    m_menuPopup->popup(m_listMails->viewport()->mapToGlobal(pos));
}

void Cviewpdfconversion::OnOpen()
{
    const int row = m_listMails->GetSelectionMark();
    if (row < 0)
        return;
    const QString status = m_listMails->GetItemText(row, MailStatus);
    if (status == kStatusDone)
        m_openFile(m_listMails->GetItemText(row, MailDestinationPath));
    else if (status == kStatusFailed)
        platform::ShowMessage(m_showMessage, kMsgFileNotFound,
                              platform::MB_OK | platform::MB_ICONINFORMATION);
    else if (status == kStatusStopped)
        platform::ShowMessage(m_showMessage, kMsgFileStopped,
                              platform::MB_OK | platform::MB_ICONINFORMATION);
    else
        platform::ShowMessage(m_showMessage, kMsgNotYetConverted,
                              platform::MB_OK | platform::MB_ICONINFORMATION);
}

void Cviewpdfconversion::OnListDoubleClick()
{
    const int row = m_listMails->GetSelectionMark();
    if (row < 0)
        return;
    const QString path = m_listMails->GetItemText(row, MailDestinationPath);
    if (!path.isEmpty())
        m_openFile(path);
}

void Cviewpdfconversion::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const auto layout = LayoutConversionView(width(), height());
    if (!layout)
        return;
    m_listMails->setGeometry(layout->lists);
    m_listFolders->setGeometry(layout->lists);
    for (QPushButton* b : {m_btnBack, m_btnStop, m_btnWait})
        b->setGeometry(layout->buttons);
}

void Cviewpdfconversion::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    DrawSeparatorLine(painter, *this);
}
