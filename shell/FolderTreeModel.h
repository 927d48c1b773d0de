#pragma once
// The folder tree's data: one item per folder with its label, picture and check state
// (CheckState 1 unchecked, 2 partly checked, 3 checked, held under Qt::CheckStateRole). It is
// the TreeControl through which the mail-store handler fills and reads the tree: calls made on
// the GUI thread run directly, calls from a worker run on the GUI thread and block the worker
// until done. Handles are numbers that are never reused, so a handle kept past DeleteAllItems
// is simply unknown (its calls do nothing and read empty values).
#include "mailstore/TreeControl.h"

#include <QHash>
#include <QStandardItemModel>

#include <atomic>

namespace shell {

enum CheckState : int { Unchecked = 1, Partly = 2, Checked = 3 };

class FolderTreeModel : public QStandardItemModel, public TreeControl {
    Q_OBJECT
public:
    explicit FolderTreeModel(QObject* parent = nullptr);
    ~FolderTreeModel() override;

    HTREEITEM InsertItem(const QString& text, int image, int selectedImage,
                         HTREEITEM parent) override;
    bool DeleteAllItems() override;
    void SetCheckState(HTREEITEM item, int state) override;
    int GetCheckState(HTREEITEM item) const override;
    HTREEITEM GetRootItem() const override;
    HTREEITEM GetChildItem(HTREEITEM item) const override;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const override;
    HTREEITEM GetParentItem(HTREEITEM item) const override;
    QString GetItemText(HTREEITEM item) const override;
    void SetItemKey(HTREEITEM item, const QString& key) override;
    QString GetItemKey(HTREEITEM item) const override;

    // GUI thread only.
    QModelIndex IndexFromHandle(HTREEITEM item) const;
    HTREEITEM HandleFromIndex(const QModelIndex& index) const;
    int GetImage(HTREEITEM item) const;

    // From now on, calls from other threads return at once with empty values instead of
    // waiting for the GUI thread (the view is going away).
    void Detach() { m_bDetached.store(true); }

private:
    QStandardItem* Item(HTREEITEM item) const;
    HTREEITEM Handle(const QStandardItem* item) const;

    QHash<HTREEITEM, QStandardItem*> m_items;
    HTREEITEM m_nextHandle = 1;
    std::atomic<bool> m_bDetached{false};
};

}  // namespace shell
