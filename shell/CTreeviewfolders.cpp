#include "shell/CTreeviewfolders.h"

#include "shell/CListviewmails.h"
#include "shell/CdlgProgressCtrl.h"
#include "shell/Chtmlpreview.h"
#include "shell/FolderImages.h"
#include "shell/FolderTreeModel.h"
#include "platform/system/GuiThreadCall.h"
#include "shell/RunState.h"

#include "platform/system/SystemPaths.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
#include <atomic>
#include <utility>

Q_LOGGING_CATEGORY(lcFolderTree, "pagevane.shell.foldertree")

namespace {

const QString kMailboxRootName = QStringLiteral("MailBox");

// Draws the items one row taller than the style's default (3 pixels) and lets the view ask
// where the check box and the label of an item are.
class FolderItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    using QStyledItemDelegate::initStyleOption;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(0, 3);
    }
};

// A loader's top frame: nothing thrown may leave the thread.
void RunGuarded(const char* what, const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        qCWarning(lcFolderTree) << what << "failed:" << e.what();
    } catch (...) {
        qCWarning(lcFolderTree) << what << "failed";
    }
}

void FillFolderTree(CTreeviewfolders* view)
{
    TreeControl* tree = view->m_pTree;
    const HTREEITEM root = tree->InsertItem(view->GetRootName(), shell::kImageStore,
                                            shell::kImageStore, TVI_NONE);
    tree->SetCheckState(root, shell::Unchecked);
    view->m_Handler.FillFolderTree(tree, root);
}

// Lists the items of the folder of tree item `item`, found by the EntryID the item keeps (#15:
// by its path, folders named alike were taken for one another). An item without one (a tree
// not filled from a store) is found by its path, a FolderPath with "\" appended; the root item
// then has nothing to list.
void ListFolderItems(CTreeviewfolders* view, HTREEITEM item, const QString& path)
{
    COleDispatchDriver folder;
    const QString entryId = view->m_pTree->GetItemKey(item);
    if (!entryId.isEmpty()) {
        if (view->m_Handler.SelectFolderByEntryId(entryId, folder) == 0)
            return;
    } else if (view->m_pTree->GetParentItem(item) == TVI_NONE
               || view->m_Handler.SelectFolderByPath(path, folder) == 0 || folder.IsEmpty()) {
        return;
    }
    ListControl* list = view->m_pItemList.load();
    if (list == nullptr)
        return;
    list->DeleteAllItems();
    view->m_Handler.FillItemList(folder, list, path);
}

}  // namespace

void FillPstFolderTreeThreadProc(CTreeviewfolders* view)
{
    RunGuarded("Folder tree fill", [view] {
        FillFolderTree(view);
        // A PST root without child folders stays in the tree.
        view->Expand(view->m_pTree->GetRootItem());
    });
}

void FillMailboxFolderTreeThreadProc(CTreeviewfolders* view)
{
    RunGuarded("Mailbox folder tree fill", [view] {
        FillFolderTree(view);
        // A mailbox without folders (or a fill that was stopped) leaves no tree at all.
        if (!view->Expand(view->m_pTree->GetRootItem()))
            view->m_pTree->DeleteAllItems();
    });
}

void LoadFolderItemsThreadProc(CTreeviewfolders* view)
{
    RunGuarded("Item list fill", [view] {
        const HTREEITEM current = view->m_hCurrentItem.load();
        view->State().m_strCurrentFolder.Set(view->m_pTree->GetItemText(current));
        const QString path = view->GetFolderPathFromTree(current) + QLatin1Char('\\');
        // The root item lists the items of the store's top folder like any folder (#15).
        ListFolderItems(view, current, path);
    });
}

void LoadFolderItemsQuietThreadProc(CTreeviewfolders* view)
{
    RunGuarded("Quiet item list fill", [view] {
        const HTREEITEM current = view->m_hCurrentItem.load();
        ListFolderItems(view, current, view->GetFolderPathFromTree(current) + QLatin1Char('\\'));
    });
}

void ApplyCheckStateThreadProc(CTreeviewfolders* view)
{
    if (view->m_nClickedState == shell::Unchecked)
        view->CheckSubtree(view->m_hClickedItem);
    else
        view->UncheckSubtree(view->m_hClickedItem);
    view->State().m_bStopLoad.store(0);
}

CTreeviewfolders::CTreeviewfolders(RunState& state, QWidget* parent,
                                   mailstore::HandlerOptions options)
    : QTreeView(parent),
      m_Handler(&state, std::move(options)),
      m_state(state)
{
    m_pModel = new shell::FolderTreeModel(this);
    m_pTree = m_pModel;
    setModel(m_pModel);
    setItemDelegate(new FolderItemDelegate(this));
    m_dlgProgress = new CdlgProgressCtrl(&state, this);
    m_Handler.SetOwnerTree(this);
    OnInitialUpdate();
}

CTreeviewfolders::~CTreeviewfolders()
{
    StopQuietFill();
    m_pModel->Detach();
}

void CTreeviewfolders::OnInitialUpdate()
{
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(16, 16));
    setExpandsOnDoubleClick(false);
    // The selection stays shown when the tree loses the focus.
    QPalette colours = palette();
    colours.setColor(QPalette::Inactive, QPalette::Highlight,
                     colours.color(QPalette::Active, QPalette::Highlight));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     colours.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(colours);
}

void CTreeviewfolders::SetItemListView(CListviewmails* list)
{
    m_pItemListView = list;
    if (list != nullptr) {
        list->SetFolderTree(this);
        // A fill must end before the list it writes goes away.
        connect(list, &QObject::destroyed, this, &CTreeviewfolders::StopQuietFill);
    }
}

void CTreeviewfolders::SetPreview(Chtmlpreview* preview)
{
    m_pPreviewView = preview;
    m_Handler.SetPreview(preview);
}

Chtmlpreview* CTreeviewfolders::ShownPreview() const
{
    Chtmlpreview* preview = m_pPreviewView.data();
    return preview != nullptr && !preview->isHidden() ? preview : nullptr;
}

void CTreeviewfolders::TakeItemList()
{
    CListviewmails* list = m_pItemListView.data();
    emit ItemListTaken(list);
    m_pItemList.store(list != nullptr ? list->GetListCtrl() : nullptr);
}

QString CTreeviewfolders::GetRootName() const
{
    return m_strRootName;
}

HTREEITEM CTreeviewfolders::ItemFromIndex(const QModelIndex& index) const
{
    return m_pModel->HandleFromIndex(index);
}

QModelIndex CTreeviewfolders::IndexFromItem(HTREEITEM item) const
{
    return m_pModel->IndexFromHandle(item);
}

bool CTreeviewfolders::Expand(HTREEITEM item)
{
    return platform::CallOnThreadOf(this, [this, item] {
        const QModelIndex index = m_pModel->IndexFromHandle(item);
        if (!index.isValid() || m_pModel->rowCount(index) == 0)
            return false;
        expand(index);
        return true;
    });
}

void CTreeviewfolders::LoadStore(QString path, BOOL bMailbox)
{
    WaitForQuietFill();
    m_Handler.CloseSession();
    m_pTree->DeleteAllItems();
    RunState& state = m_state;
    state.m_bStoreLoaded.store(1);
    TakeItemList();
    if (ListControl* list = m_pItemList.load())
        list->DeleteAllItems();
    Chtmlpreview* preview = ShownPreview();
    m_Handler.SetPreview(preview);
    if (const QString previewFile = m_Handler.GetPreviewFile(); !previewFile.isEmpty()) {
        if (preview != nullptr)
            preview->Navigate2(platform::ProgramFolder() + QStringLiteral("/blank.html"));
        CZorlaOutlookHandler::RemovePreviewFile(previewFile);
    }
    state.m_SelectedItems.Set({});

    if (!bMailbox) {
        // Opened on the loader's thread too, behind the wait dialog: the PST library reads a
        // store's whole item tree when it opens it (20,000 items: about 2 seconds), and the
        // window must not hang meanwhile. The root keeps its old name when the open fails.
        const QString previousRoot = std::exchange(m_strRootName, path);
        std::atomic<bool> opened = false;
        state.m_bStopShown.store(0);
        RunWithWaitDialog([this, path, &opened] {
            RunGuarded("Store open",
                       [this, &path, &opened] { opened = m_Handler.OpenPstFile(path) == 1; });
            if (opened)
                FillPstFolderTreeThreadProc(this);
        });
        if (!opened)
            m_strRootName = previousRoot;
    } else {
        if (!m_Handler.LogonMailbox())
            return;
        m_strRootName = kMailboxRootName;
        state.m_bStopShown.store(0);
        RunWithWaitDialog([this] { FillMailboxFolderTreeThreadProc(this); });
    }
}

void CTreeviewfolders::RunWithWaitDialog(std::function<void()> work)
{
    CListviewmails* list = m_pItemListView.data();
    if (list != nullptr)
        list->SetFillActive(true);
    std::unique_ptr<QThread> loader(platform::MakeThread(std::move(work)));
    // Queued after everything the loader handed over (the last rows come before the close): the
    // end reaches the dialog inside its modal loop, or is remembered when the loader is done
    // before the dialog is shown.
    connect(loader.get(), &QThread::finished, m_dlgProgress, &CdlgProgressCtrl::OnWorkerDone);
    // A click on the tree or the list meanwhile (a heading, a row, another folder) is carried out
    // after the fill, not dropped.
    m_dlgProgress->SetClicksThatWait({this, list});
    loader->start();
    m_dlgProgress->DoModal();
    // The dialog closes only at the loader's end, so this waits at most for its last
    // instructions.
    platform::WaitForThread(loader.get());
    // A Stop pressed after the loader's last test dies with its wait: it must not stop the
    // next load or check-box click.
    m_state.m_bStopLoad.store(0);
    if (list != nullptr)
        list->SetFillActive(false);
    m_dlgProgress->ReplayHeldClicks();
}

void CTreeviewfolders::StartQuietFill()
{
    CListviewmails* list = m_pItemListView.data();
    if (list != nullptr)
        list->SetFillActive(true);
    QThread* thread = platform::MakeThread([this] { LoadFolderItemsQuietThreadProc(this); });
    m_quietThread.reset(thread);
    // Queued after the last rows the fill handed over.
    connect(thread, &QThread::finished, this, [this, thread, list = QPointer(list)] {
        if (m_quietThread.get() == thread)
            OnQuietFillEnded(list);
    });
    thread->start();
}

void CTreeviewfolders::OnQuietFillEnded(CListviewmails* list)
{
    platform::JoinThread(m_quietThread.get());
    m_quietThread.reset();
    if (list != nullptr)
        list->SetFillActive(false);
    emit QuietFillFinished();
}

void CTreeviewfolders::WaitForQuietFill()
{
    if (!m_quietThread)
        return;
    QEventLoop loop;
    connect(this, &CTreeviewfolders::QuietFillFinished, &loop, &QEventLoop::quit);
    m_bWaitingForFill = true;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    m_bWaitingForFill = false;
}

void CTreeviewfolders::StopQuietFill()
{
    if (!m_quietThread)
        return;
    m_state.m_bStopLoad.store(1);
    // Cannot hang: every call the loader waits on is carried out in this wait's loop, and the
    // stop request ends the fill before its next item.
    WaitForQuietFill();
    m_state.m_bStopLoad.store(0);
}

QString CTreeviewfolders::GetFolderPathFromTree(HTREEITEM item) const
{
    QString result = m_pTree->GetItemText(item);
    const QString root = GetRootName();
    for (HTREEITEM parent = m_pTree->GetParentItem(item); parent != TVI_NONE;
         parent = m_pTree->GetParentItem(parent)) {
        const QString label = m_pTree->GetItemText(parent);
        if (label.compare(root, Qt::CaseInsensitive) != 0)
            result = label + QLatin1Char('\\') + result;
    }
    return result;
}

void CTreeviewfolders::CheckSubtree(HTREEITEM item)
{
    m_pTree->SetCheckState(item, shell::Checked);
    for (HTREEITEM child = m_pTree->GetChildItem(item); child != TVI_NONE;
         child = m_pTree->GetNextSiblingItem(child)) {
        CheckSubtree(child);
        if (m_state.m_bStopLoad.load() == 1) {
            UpdateParentStates(child);
            return;
        }
    }
}

void CTreeviewfolders::UncheckSubtree(HTREEITEM item)
{
    m_pTree->SetCheckState(item, shell::Unchecked);
    for (HTREEITEM child = m_pTree->GetChildItem(item); child != TVI_NONE;
         child = m_pTree->GetNextSiblingItem(child)) {
        UncheckSubtree(child);
        if (m_state.m_bStopLoad.load() == 1) {
            UpdateParentStates(child);
            return;
        }
    }
}

void CTreeviewfolders::UpdateParentStates(HTREEITEM item)
{
    for (HTREEITEM parent = m_pTree->GetParentItem(item); parent != TVI_NONE;
         parent = m_pTree->GetParentItem(parent)) {
        int state = shell::Partly;
        if (AllChildrenChecked(parent))
            state = shell::Checked;
        else if (AllChildrenUnchecked(parent))
            state = shell::Unchecked;
        m_pTree->SetCheckState(parent, state);
    }
}

std::optional<QString> CTreeviewfolders::SaveItemPreview(const QString& entryId)
{
    try {
        return m_Handler.SaveItemPreview(entryId);
    } catch (const std::exception& e) {
        qCWarning(lcFolderTree) << "Preview of an item failed:" << e.what();
        return std::nullopt;
    }
}

QStyleOptionViewItem CTreeviewfolders::ItemOption(const QModelIndex& index) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    static_cast<FolderItemDelegate*>(itemDelegate())->initStyleOption(&option, index);
    return option;
}

QRect CTreeviewfolders::CheckBoxRect(HTREEITEM item) const
{
    const QModelIndex index = IndexFromItem(item);
    if (!index.isValid())
        return {};
    const QStyleOptionViewItem option = ItemOption(index);
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

QRect CTreeviewfolders::LabelRoom(const QModelIndex& index, int* needed) const
{
    const QStyleOptionViewItem option = ItemOption(index);
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    *needed = 2 * margin + fontMetrics().horizontalAdvance(option.text);
    return style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
}

QRect CTreeviewfolders::LabelRect(HTREEITEM item) const
{
    const QModelIndex index = IndexFromItem(item);
    if (!index.isValid())
        return {};
    int needed = 0;
    QRect text = LabelRoom(index, &needed);
    // The label is as wide as its text (and the text's margins), not the rest of the row.
    text.setWidth(std::min(text.width(), needed));
    return text;
}

bool CTreeviewfolders::IsLabelCut(HTREEITEM item) const
{
    const QModelIndex index = IndexFromItem(item);
    if (!index.isValid())
        return false;
    int needed = 0;
    // Cut when the column is too narrow (the text is elided) or the pane hides its end.
    const QRect shown = LabelRoom(index, &needed).intersected(viewport()->rect());
    return shown.width() < needed;
}

bool CTreeviewfolders::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        ShowLabelTip(help->pos(), help->globalPos());
        return true;
    }
    return QTreeView::viewportEvent(event);
}

void CTreeviewfolders::ShowLabelTip(const QPoint& point, const QPoint& globalPoint)
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid() || !IsLabelCut(ItemFromIndex(index))) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(globalPoint, index.data(Qt::DisplayRole).toString(), viewport(),
                       visualRect(index));
}

CTreeviewfolders::HitZone CTreeviewfolders::HitTest(const QPoint& point, QModelIndex* index) const
{
    *index = indexAt(point);
    if (!index->isValid())
        return HitZone::None;
    const HTREEITEM item = ItemFromIndex(*index);
    if (CheckBoxRect(item).contains(point))
        return HitZone::CheckBox;
    if (LabelRect(item).contains(point))
        return HitZone::Label;
    return HitZone::Elsewhere;
}

void CTreeviewfolders::mousePressEvent(QMouseEvent* event)
{
    // The base handling is not run: only the program changes check states and selections.
    event->accept();
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(event->position().toPoint());
}

void CTreeviewfolders::OnLButtonDown(const QPoint& point)
{
    if (m_bWaitingForFill)
        return;
    QModelIndex index;
    const HitZone zone = HitTest(point, &index);
    if (zone == HitZone::None)
        return;
    setFocus(Qt::MouseFocusReason);
    setCurrentIndex(index);
    const HTREEITEM item = ItemFromIndex(index);
    m_hClickedItem = item;
    shell::BusyState::WaitCursor wait(m_state.m_busy);
    if (zone != HitZone::Elsewhere)
        WaitForQuietFill();  // one item-list fill at a time, and it keeps its folder
    switch (zone) {
    case HitZone::CheckBox:
        OnCheckBoxClick(item);
        break;
    case HitZone::Label:
        OnLabelClick(item);
        break;
    default:
        setExpanded(index, !isExpanded(index));
        break;
    }
}

void CTreeviewfolders::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click is two clicks; the second press is the one handled above.
    mousePressEvent(event);
}

void CTreeviewfolders::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}

void CTreeviewfolders::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void CTreeviewfolders::OnCheckBoxClick(HTREEITEM item)
{
    const int old = m_pTree->GetCheckState(item);
    m_nClickedState = old;
    ApplyCheckStateThreadProc(this);
    m_state.m_bStopShown.store(0);
    m_hCurrentItem.store(item);
    m_pTree->SetCheckState(item, old == shell::Unchecked ? shell::Checked : shell::Unchecked);
}

void CTreeviewfolders::OnLabelClick(HTREEITEM item)
{
    // A checked folder is listed like any other (#17): keeping the rows of the folder listed
    // before showed another folder's items, and the preview of one of them, under its name.
    m_hCurrentItem.store(item);
    TakeItemList();
    m_state.m_bStopShown.store(0);
    RunWithWaitDialog([this] { LoadFolderItemsThreadProc(this); });
}

void CTreeviewfolders::keyPressEvent(QKeyEvent* event)
{
    // The base handling of keys is not run: every other key does nothing in the tree.
    event->accept();
    OnKeyDown(event->key());
}

void CTreeviewfolders::OnKeyDown(int key)
{
    if (m_bWaitingForFill)
        return;
    const QModelIndex current = currentIndex();
    QModelIndex target;
    switch (key) {
    case Qt::Key_Down:
        target = indexBelow(current);
        break;
    case Qt::Key_Up:
        target = indexAbove(current);
        break;
    case Qt::Key_Right:
        if (current.isValid() && m_pModel->rowCount(current) > 0)
            target = m_pModel->index(0, 0, current);
        break;
    default:
        break;
    }
    if (!target.isValid())
        return;
    setCurrentIndex(target);
    scrollTo(target);
    const HTREEITEM item = ItemFromIndex(target);
    m_hClickedItem = item;
    shell::BusyState::WaitCursor wait(m_state.m_busy);
    const int state = m_pTree->GetCheckState(item);
    WaitForQuietFill();
    m_hCurrentItem.store(item);
    TakeItemList();
    if (state == shell::Checked)
        StartQuietFill();
    else
        RunWithWaitDialog([this] { LoadFolderItemsThreadProc(this); });
}
