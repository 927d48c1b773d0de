#pragma once
// The folder tree: the folders of the open mail store with tri-state check boxes (CheckState
// 1 unchecked, 2 partly checked, 3 checked). It owns the one mail-store handler (m_Handler) and
// the "Please Wait ..." dialog. LoadStore opens a source and fills the tree on a loader thread
// while the wait dialog runs; a click on a folder's label (or a move with Up, Down, Right) lists
// its items the same way; a click on a check box sets the folder's whole branch. The labels
// give every folder's FolderPath.
//
// Threads: everything here runs on the GUI thread, except the loader threads, which reach the
// tree and the item list only through TreeControl / ListControl (their calls are carried out
// on the GUI thread while it waits in the wait dialog or its own event loop). Only one item-list
// fill runs at a time.
//
// The view is handed the item list and the preview it works with (SetItemListView, SetPreview)
// by whoever lays the panes out: the main window, or a test. The tree control the handler fills
// is the view's model (m_pTree).
#include "mailstore/CZorlaOutlookHandler.h"
#include "mailstore/FolderTreeOwner.h"

#include <QPointer>
#include <QStyleOptionViewItem>
#include <QString>
#include <QThread>
#include <QTreeView>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class CListviewmails;
class Chtmlpreview;
class CdlgProgressCtrl;
class RunState;

namespace shell {
class FolderTreeModel;
}

class CTreeviewfolders : public QTreeView, public mailstore::FolderTreeOwner {
    Q_OBJECT
public:
    // `state`: the main window's run state, which outlives the view; its handler is made on it,
    // with the seams `options` (its message boxes and its mail library's; tests script them).
    explicit CTreeviewfolders(RunState& state, QWidget* parent = nullptr,
                              mailstore::HandlerOptions options = {});
    ~CTreeviewfolders() override;

    // Opens the PST file at `path` (bMailbox FALSE) or the profile's mailbox (TRUE: the path is
    // ignored) and fills the tree. Returns after the wait dialog has closed, or at once when the
    // source cannot be opened (the handler has shown why).
    void LoadStore(QString path, BOOL bMailbox);
    QString GetRootName() const;
    // The FolderPath of a tree item: the labels from the first level down, joined by "\"; an
    // ancestor labelled like the root (ignoring case) is left out. Any thread.
    QString GetFolderPathFromTree(HTREEITEM item) const;

    // The check-box spread over a branch, and the recomputation of an item's ancestors.
    void CheckSubtree(HTREEITEM item);
    void UncheckSubtree(HTREEITEM item);
    void UpdateParentStates(HTREEITEM item);

    // The preview file of an item for a click in the item list (GUI thread). None when the
    // item could not be looked up (then no page is loaded).
    std::optional<QString> SaveItemPreview(const QString& entryId);

    // The item list a folder's items are listed in and the preview pane an item is shown in;
    // the list is told the tree. Set once, by whoever lays the panes out.
    void SetItemListView(CListviewmails* list);
    void SetPreview(Chtmlpreview* preview);
    // The preview pane given, while it is shown: a preview the lower pane hides behind another
    // view (a hidden one) loads no page. Null otherwise.
    Chtmlpreview* ShownPreview() const;

    // mailstore::FolderTreeOwner
    TreeControl* Tree() override { return m_pTree; }
    HTREEITEM CurrentItem() override { return m_hCurrentItem.load(); }

    shell::FolderTreeModel* Model() const { return m_pModel; }
    // GUI thread: the tree item shown at `index`, and back.
    HTREEITEM ItemFromIndex(const QModelIndex& index) const;
    QModelIndex IndexFromItem(HTREEITEM item) const;
    // Where an item's check box and label are drawn, in viewport coordinates (GUI thread).
    QRect CheckBoxRect(HTREEITEM item) const;
    QRect LabelRect(HTREEITEM item) const;
    // True when an item's label is drawn cut (the pane is narrower than the label); its whole
    // text is then shown as a tooltip (GUI thread).
    bool IsLabelCut(HTREEITEM item) const;
    // Expands an item; false when it has no children or does not exist. Any thread.
    bool Expand(HTREEITEM item);
    // True while an item-list fill started from the keyboard runs without the wait dialog.
    bool IsQuietFillRunning() const { return m_quietThread != nullptr; }
    // The run state the view was made on. Any thread.
    RunState& State() const { return m_state; }

    CZorlaOutlookHandler m_Handler;
    QString m_strRootName;
    TreeControl* m_pTree = nullptr;
    // Written on the GUI thread by clicks and key moves; read by the loader threads.
    std::atomic<HTREEITEM> m_hCurrentItem{TVI_NONE};
    std::atomic<ListControl*> m_pItemList{nullptr};
    CdlgProgressCtrl* m_dlgProgress = nullptr;
    int m_nClickedState = 0;
    HTREEITEM m_hClickedItem = TVI_NONE;

signals:
    // The quiet item-list fill has ended (tests and the frame may wait for it).
    void QuietFillFinished();
    // A store load or a folder's listing takes the item list (`list`; null when none was given)
    // before it writes to it.
    void ItemListTaken(CListviewmails* list);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void OnInitialUpdate();
    // A left click: on a check box it sets the branch, on a label it lists the folder's items,
    // elsewhere on the line it opens or closes the folder.
    void OnLButtonDown(const QPoint& point);
    // Down, Up and Right move to a folder and list its items; other keys do nothing.
    void OnKeyDown(int key);

private:
    enum class HitZone { None, CheckBox, Label, Elsewhere };
    HitZone HitTest(const QPoint& point, QModelIndex* index) const;
    QStyleOptionViewItem ItemOption(const QModelIndex& index) const;
    // The room the label of `index` is drawn in, and the width its whole text needs.
    QRect LabelRoom(const QModelIndex& index, int* needed) const;
    // Shows the whole label of the item at `point` as a tooltip when it is cut; else none.
    void ShowLabelTip(const QPoint& point, const QPoint& globalPoint);
    void OnCheckBoxClick(HTREEITEM item);
    void OnLabelClick(HTREEITEM item);
    // Runs `work` on a loader thread while the wait dialog is shown; returns when both are done.
    void RunWithWaitDialog(std::function<void()> work);
    void StartQuietFill();
    // Waits (serving the loader's calls) until a running quiet fill has ended.
    void WaitForQuietFill();
    void StopQuietFill();
    // The quiet fill's thread has finished: it goes, and the list is idle again.
    void OnQuietFillEnded(CListviewmails* list);
    void TakeItemList();

    shell::FolderTreeModel* m_pModel = nullptr;
    QPointer<CListviewmails> m_pItemListView;
    QPointer<Chtmlpreview> m_pPreviewView;
    std::unique_ptr<QThread> m_quietThread;
    bool m_bWaitingForFill = false;
    RunState& m_state;
};

// The loader threads, each given the view.
void FillPstFolderTreeThreadProc(CTreeviewfolders* view);
void FillMailboxFolderTreeThreadProc(CTreeviewfolders* view);
void LoadFolderItemsThreadProc(CTreeviewfolders* view);
void LoadFolderItemsQuietThreadProc(CTreeviewfolders* view);
// The check-box spread; runs on the GUI thread (it touches no mail object).
void ApplyCheckStateThreadProc(CTreeviewfolders* view);
