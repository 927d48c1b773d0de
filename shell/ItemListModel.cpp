/*
 * The item list's table model, one row per item with a text and a picture number per column.
 * Callers on any thread fill and read it: the per-cell calls and GetItemCount run on the model's
 * own thread through CallOnThreadOf, blocking the caller, while DeleteAllItems and AppendRows are
 * queued there through RunOnThreadOf without waiting. Once m_bDetached is set, calls from another
 * thread are dropped or read empty values. Reorder, SetSortColumn and the view's calls (rowCount,
 * data, headerData) work on m_rows directly.
 */
#include "shell/ItemListModel.h"

#include "shell/FolderImages.h"
#include "platform/system/GuiThreadCall.h"

#include <QTextDocument>

#include <algorithm>

namespace shell {
namespace {

}  // namespace

ItemListModel::ItemListModel(QObject* parent) : QAbstractTableModel(parent)
{
}

ItemListModel::~ItemListModel() = default;

// Every per-cell call checks this first, so an out-of-range row or column reads as an empty string
// and writes nothing.
bool ItemListModel::Valid(int row, int column) const
{
    return row >= 0 && row < static_cast<int>(m_rows.size()) && column >= 0
           && column < ItemListColumnCount;
}

int ItemListModel::GetItemCount() const
{
    return platform::CallOnThreadOf(this, m_bDetached,
                                    [&] { return static_cast<int>(m_rows.size()); });
}

int ItemListModel::InsertItem(int index, const QString& text, int image)
{
    return platform::CallOnThreadOf(this, m_bDetached, [&] {
        // An out-of-range index is clamped rather than refused: with 3 rows, index -5 inserts at 0
        // and index 10 appends at 3. The caller gets back the row actually used.
        const int at = std::clamp(index, 0, static_cast<int>(m_rows.size()));
        Row row;
        row.texts[ColSender] = text;
        // A negative picture number means no picture; data() then gives no decoration for that
        // cell.
        row.images.fill(-1);
        row.images[ColSender] = image;
        beginInsertRows({}, at, at);
        m_rows.insert(m_rows.begin() + at, std::move(row));
        endInsertRows();
        return at;
    });
}

bool ItemListModel::SetItemText(int row, int column, const QString& text)
{
    return platform::CallOnThreadOf(this, m_bDetached, [&] {
        if (!Valid(row, column))
            return false;
        m_rows[static_cast<std::size_t>(row)].texts[static_cast<std::size_t>(column)] = text;
        const QModelIndex cell = index(row, column);
        // No role list, so the view refreshes both the text and the tooltip made from it.
        emit dataChanged(cell, cell);
        return true;
    });
}

QString ItemListModel::GetItemText(int row, int column) const
{
    return platform::CallOnThreadOf(this, m_bDetached, [&] {
        return Valid(row, column)
                   ? m_rows[static_cast<std::size_t>(row)].texts[static_cast<std::size_t>(column)]
                   : QString();
    });
}

bool ItemListModel::DeleteAllItems()
{
    // From another thread this returns before the rows are gone, and it returns true even when the
    // call is dropped because the model is detached.
    platform::RunOnThreadOf(this, m_bDetached, [this] { RemoveAllRows(); });
    return true;
}

void ItemListModel::RemoveAllRows()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void ItemListModel::AppendRows(std::vector<ListRow> rows)
{
    // The rows move into the queued call. Because one thread's queued calls arrive in order, a
    // batch posted after DeleteAllItems lands in the emptied list.
    platform::RunOnThreadOf(this, m_bDetached,
                            [this, rows = std::move(rows)] { InsertRows(rows); });
}

void ItemListModel::InsertRows(const std::vector<ListRow>& rows)
{
    if (rows.empty())
        return;
    // A batch always goes after the rows already listed: 3 rows onto 5 become rows 5 to 7.
    const int first = static_cast<int>(m_rows.size());
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    // No reserve of the exact size per batch: that moved every row already listed for each
    // batch, quadratic in the folder's size (#24); push_back grows the storage geometrically.
    for (const ListRow& from : rows) {
        Row row;
        row.images.fill(-1);
        row.images[ColSender] = from.image;
        // Texts past the last column are ignored, and missing ones stay empty.
        for (int column = 0; column < ItemListColumnCount && column < from.texts.size(); ++column)
            row.texts[static_cast<std::size_t>(column)] = from.texts[column];
        // Besides the sender's picture, a row may carry one more cell picture; an out-of-range
        // imageColumn is ignored.
        if (from.imageColumn >= 0 && from.imageColumn < ItemListColumnCount)
            row.images[static_cast<std::size_t>(from.imageColumn)] = from.cellImage;
        m_rows.push_back(std::move(row));
    }
    endInsertRows();
}

void ItemListModel::SetItemImage(int row, int column, int image)
{
    // A blocking call even though it returns nothing, so a worker's later reads see the new
    // picture.
    platform::CallOnThreadOf(this, m_bDetached, [&] {
        if (!Valid(row, column))
            return;
        m_rows[static_cast<std::size_t>(row)].images[static_cast<std::size_t>(column)] = image;
        const QModelIndex cell = index(row, column);
        emit dataChanged(cell, cell, {Qt::DecorationRole});
    });
}

void ItemListModel::Reorder(const std::vector<int>& order)
{
    // order[i] is the old row that moves to place i, and it must name each row once. For order
    // {2,0,1}, newPlace becomes {1,2,0}.
    Q_ASSERT(order.size() == m_rows.size());
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    std::vector<int> newPlace(m_rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        sorted.push_back(std::move(m_rows[static_cast<std::size_t>(order[i])]));
        newPlace[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
    }
    m_rows = std::move(sorted);
    QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& old : from)
        to << index(newPlace[static_cast<std::size_t>(old.row())], old.column());
    // Persistent indexes such as the selection and the current cell follow their rows to the new
    // places.
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ItemListModel::SetSortColumn(int column, std::optional<QColor> colour)
{
    m_nSortColumn = column;
    m_sortColour = colour;
    // Only the shading changes, so only Qt::BackgroundRole is refreshed. A column matching no
    // cell, or no colour, shades nothing.
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, ItemListColumnCount - 1),
                         {Qt::BackgroundRole});
}

int ItemListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: no index has children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ItemListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ItemListColumnCount;
}

QVariant ItemListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !Valid(index.row(), index.column()))
        return {};
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    const auto column = static_cast<std::size_t>(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return row.texts[column];
    case Qt::ToolTipRole:
        // As plain text made HTML: a tip whose text looks like HTML is shown as rich text, and
        // a subject such as <img src="/dev/zero"> would have Qt read that file (#14).
        return row.texts[column].isEmpty() ? QVariant()
                                           : QVariant(Qt::convertFromPlainText(row.texts[column]));
    case Qt::DecorationRole:
        return row.images[column] >= 0 ? QVariant(FolderImage(row.images[column])) : QVariant();
    case Qt::BackgroundRole:
        if (index.column() == m_nSortColumn && m_sortColour)
            return *m_sortColour;
        return {};
    default:
        return {};
    }
}

QVariant ItemListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= ItemListColumnCount)
        return {};
    return QString::fromLatin1(kItemListColumns[static_cast<std::size_t>(section)].heading);
}

}  // namespace shell
