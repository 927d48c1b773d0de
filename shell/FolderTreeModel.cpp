/*
 * Keeps a one-column tree of QStandardItems addressed by HTREEITEM handles. Each inserted item
 * takes the next value of m_nextHandle, which is stored both in the item under kHandleRole and in
 * m_items, so Item maps a handle to its item and Handle maps it back. Every handle-taking call
 * treats an unknown handle as empty, answering TVI_NONE, an empty string or index, 0, -1, or
 * making no change. Check states travel as the program's Unchecked, Partly and Checked values and
 * are stored as Qt's.
 */
#include "shell/FolderTreeModel.h"

#include "shell/FolderImages.h"
#include "platform/system/GuiThreadCall.h"

namespace shell {
namespace {

// These item data roles sit above Qt::UserRole, so they never collide with the display, icon or
// check-state roles.
constexpr int kHandleRole = Qt::UserRole + 1;
constexpr int kImageRole = Qt::UserRole + 2;
constexpr int kKeyRole = Qt::UserRole + 3;

Qt::CheckState ToQt(int state)
{
    switch (state) {
    case Partly:
        return Qt::PartiallyChecked;
    case Checked:
        return Qt::Checked;
    default:
        return Qt::Unchecked;
    }
}

int FromQt(const QVariant& value)
{
    // An invalid variant, as from an item with no check data, reads as 0.
    if (!value.isValid())
        return 0;
    switch (value.value<Qt::CheckState>()) {
    case Qt::PartiallyChecked:
        return Partly;
    case Qt::Checked:
        return Checked;
    default:
        return Unchecked;
    }
}

}  // namespace

FolderTreeModel::FolderTreeModel(QObject* parent) : QStandardItemModel(parent)
{
    setColumnCount(1);
}

FolderTreeModel::~FolderTreeModel() = default;

QStandardItem* FolderTreeModel::Item(HTREEITEM item) const
{
    // A handle never issued, or one cleared by DeleteAllItems, gives nullptr, and every caller
    // tests for it.
    return m_items.value(item, nullptr);
}

HTREEITEM FolderTreeModel::Handle(const QStandardItem* item) const
{
    // A null item, such as a top-level item's parent, maps to TVI_NONE.
    return item == nullptr ? TVI_NONE : item->data(kHandleRole).value<HTREEITEM>();
}

HTREEITEM FolderTreeModel::InsertItem(const QString& text, int image, int selectedImage,
                                      HTREEITEM parent)
{
    Q_UNUSED(selectedImage);  // the view shows the same picture when selected
    return platform::CallOnThreadOf(this, m_bDetached, [&]() -> HTREEITEM {
        // TVI_NONE as the parent means a top-level item. A parent handle that maps to no item
        // inserts nothing and returns TVI_NONE.
        QStandardItem* parentItem = parent == TVI_NONE ? invisibleRootItem() : Item(parent);
        if (parentItem == nullptr)
            return TVI_NONE;
        auto* item = new QStandardItem(text);
        item->setEditable(false);
        // Handles only grow: DeleteAllItems leaves m_nextHandle alone, so a handle from before a
        // clear never names a later item.
        const HTREEITEM handle = m_nextHandle++;
        item->setData(QVariant::fromValue(handle), kHandleRole);
        item->setData(image, kImageRole);
        item->setIcon(FolderImage(image));
        item->setData(ToQt(Unchecked), Qt::CheckStateRole);
        parentItem->appendRow(item);
        m_items.insert(handle, item);
        return handle;
    });
}

bool FolderTreeModel::DeleteAllItems()
{
    return platform::CallOnThreadOf(this, m_bDetached, [&] {
        // Both the handle map and the rows are emptied, so no handle keeps pointing at a deleted
        // item.
        m_items.clear();
        removeRows(0, rowCount());
        return true;
    });
}

void FolderTreeModel::SetCheckState(HTREEITEM item, int state)
{
    platform::CallOnThreadOf(this, m_bDetached, [&] {
        if (QStandardItem* found = Item(item))
            found->setData(ToQt(state), Qt::CheckStateRole);
    });
}

int FolderTreeModel::GetCheckState(HTREEITEM item) const
{
    return platform::CallOnThreadOf(this, m_bDetached, [&] {
        const QStandardItem* found = Item(item);
        return found == nullptr ? 0 : FromQt(found->data(Qt::CheckStateRole));
    });
}

HTREEITEM FolderTreeModel::GetRootItem() const
{
    // The first top-level row stands for the root; later top-level rows are reached through
    // GetNextSiblingItem.
    return platform::CallOnThreadOf(this, m_bDetached,
                                    [&] { return rowCount() == 0 ? TVI_NONE : Handle(item(0)); });
}

HTREEITEM FolderTreeModel::GetChildItem(HTREEITEM item) const
{
    return platform::CallOnThreadOf(this, m_bDetached, [&] {
        const QStandardItem* found = Item(item);
        return found == nullptr || found->rowCount() == 0 ? TVI_NONE : Handle(found->child(0));
    });
}

HTREEITEM FolderTreeModel::GetNextSiblingItem(HTREEITEM item) const
{
    return platform::CallOnThreadOf(this, m_bDetached, [&] {
        const QStandardItem* found = Item(item);
        if (found == nullptr)
            return TVI_NONE;
        // Top-level items have no parent item, so their siblings are the invisible root's rows.
        const QStandardItem* parent = found->parent() != nullptr ? found->parent()
                                                                 : invisibleRootItem();
        // For example, an item in row 2 of 3 rows has no next sibling, because row 3 is past the
        // end.
        const int next = found->row() + 1;
        return next < parent->rowCount() ? Handle(parent->child(next)) : TVI_NONE;
    });
}

HTREEITEM FolderTreeModel::GetParentItem(HTREEITEM item) const
{
    return platform::CallOnThreadOf(this, m_bDetached, [&] {
        const QStandardItem* found = Item(item);
        // For a top-level item the parent is null, which Handle turns into TVI_NONE.
        return found == nullptr ? TVI_NONE : Handle(found->parent());
    });
}

QString FolderTreeModel::GetItemText(HTREEITEM item) const
{
    return platform::CallOnThreadOf(this, m_bDetached, [&] {
        const QStandardItem* found = Item(item);
        return found == nullptr ? QString() : found->text();
    });
}

void FolderTreeModel::SetItemKey(HTREEITEM item, const QString& key)
{
    platform::CallOnThreadOf(this, m_bDetached, [&] {
        if (QStandardItem* found = Item(item))
            found->setData(key, kKeyRole);
    });
}

QString FolderTreeModel::GetItemKey(HTREEITEM item) const
{
    return platform::CallOnThreadOf(this, m_bDetached, [&] {
        const QStandardItem* found = Item(item);
        return found == nullptr ? QString() : found->data(kKeyRole).toString();
    });
}

// IndexFromHandle, HandleFromIndex and GetImage read the model directly rather than through
// CallOnThreadOf.
QModelIndex FolderTreeModel::IndexFromHandle(HTREEITEM item) const
{
    const QStandardItem* found = Item(item);
    return found == nullptr ? QModelIndex() : found->index();
}

HTREEITEM FolderTreeModel::HandleFromIndex(const QModelIndex& index) const
{
    return Handle(itemFromIndex(index));
}

int FolderTreeModel::GetImage(HTREEITEM item) const
{
    const QStandardItem* found = Item(item);
    // An unknown handle gives -1, the index for which FolderImage returns a null icon.
    return found == nullptr ? -1 : found->data(kImageRole).toInt();
}

}  // namespace shell
