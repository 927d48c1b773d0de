/*
 * A table widget for the item and folder lists. Every read or write of rows, cells and row keys
 * goes through platform::CallOnThreadOf or RunOnThreadOf, with this list and the m_bDetached flag,
 * so a worker thread can fill and query it. A row's key is kept in the Qt::UserRole data of its
 * column-0 cell. When a cell is drawn, StatusCellDelegate asks the list for that cell's colour and
 * font. The list derives both from StatusCellStyle, using the column and the cell's current text.
 */
#include "conversion/CBCGPListCtrlEx.h"

#include "conversion/ConversionTexts.h"
#include "mailstore/ListColumns.h"
#include "platform/system/GuiThreadCall.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QThread>

#include <algorithm>
#include <memory>

namespace conversion {

// Matches the exact status text per column. Any other column or text leaves the style empty, so
// the caller's palette and font apply. For example, FolderStatus with kStatusDone is bright green
// and not bold, while MailStatus with kStatusDone is dark green and bold.
CellStyle StatusCellStyle(int column, const QString& text)
{
    const bool failedOrStopped = text == kStatusFailed || text == kStatusStopped;
    CellStyle style;
    switch (column) {
    case MailStatus:  // item list
        if (text == kStatusDone)
            style.color = QColor(0, 100, 0);
        else if (failedOrStopped)
            style.color = QColor(255, 0, 0);
        style.bold = text == kStatusConverting || text == kStatusDone;
        break;
    case MailDestinationPath:  // item list
        style.color = QColor(0, 0, 255);
        break;
    case FolderStatus:  // folder list
        if (text == kStatusDone)
            style.color = QColor(0, 255, 0);
        else if (failedOrStopped)
            style.color = QColor(255, 0, 0);
        style.bold = text == kStatusConverting;
        break;
    default:
        break;
    }
    return style;
}

namespace {

// Applies the list's per-cell colour and font when a cell is drawn.
class StatusCellDelegate : public QStyledItemDelegate {
public:
    explicit StatusCellDelegate(CBCGPListCtrlEx* list) : QStyledItemDelegate(list), m_list(list) {}

protected:
    // Text and HighlightedText get the same colour, so a selected row keeps its status colour
    // instead of the selection's.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QColor color = m_list->OnGetCellTextColor(index.row(), index.column());
        option->palette.setColor(QPalette::Text, color);
        option->palette.setColor(QPalette::HighlightedText, color);
        if (const auto font = m_list->OnGetCellFont(index.row(), index.column()))
            option->font = *font;
    }

private:
    CBCGPListCtrlEx* m_list;
};

}  // namespace
}  // namespace conversion

using namespace conversion;

CBCGPListCtrlEx::CBCGPListCtrlEx(QWidget* parent) : QTableWidget(parent)
{
    setItemDelegate(new StatusCellDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    verticalHeader()->hide();
    // Rows are the font's height plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setStretchLastSection(false);
}

CBCGPListCtrlEx::~CBCGPListCtrlEx() = default;

void CBCGPListCtrlEx::SetColumns(const std::vector<ListColumn>& columns)
{
    setColumnCount(static_cast<int>(columns.size()));
    QStringList headers;
    for (const ListColumn& column : columns)
        headers << column.header;
    setHorizontalHeaderLabels(headers);
    for (int i = 0; i < columnCount(); ++i) {
        const int width = columns[static_cast<size_t>(i)].width;
        // A width of 0 hides the column. A negative width leaves it shown at the header's default
        // width.
        setColumnHidden(i, width == 0);
        if (width > 0)
            setColumnWidth(i, width);
    }
}

int CBCGPListCtrlEx::GetItemCount() const
{
    return platform::CallOnThreadOf(this, m_bDetached, [this] { return rowCount(); });
}

int CBCGPListCtrlEx::InsertItem(int index, const QString& text, int /*image*/)
{
    return platform::CallOnThreadOf(this, m_bDetached, [this, index, text] {
        // The index is clamped, so -1 inserts at the top. On a 3-row list, InsertItem(10, ...)
        // appends at row 3 and returns 3.
        const int row = std::clamp(index, 0, rowCount());
        insertRow(row);
        setItem(row, 0, new QTableWidgetItem(text));
        return row;
    });
}

void CBCGPListCtrlEx::AppendRows(std::vector<ListRow> rows)
{
    platform::RunOnThreadOf(this, m_bDetached, [this, rows = std::move(rows)] {
        const int first = rowCount();
        // The row count grows once for the whole batch. Texts beyond columnCount() are dropped,
        // and missing texts leave the cells without items, which GetItemText reads as empty.
        setRowCount(first + static_cast<int>(rows.size()));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const int row = first + static_cast<int>(i);
            const QStringList& texts = rows[i].texts;
            for (int column = 0; column < texts.size() && column < columnCount(); ++column)
                setItem(row, column, new QTableWidgetItem(texts[column]));
        }
    });
}

bool CBCGPListCtrlEx::SetItemText(int row, int column, const QString& text)
{
    return platform::CallOnThreadOf(this, m_bDetached, [this, row, column, text] {
        // An out-of-range cell changes nothing and returns false. An existing cell is reused
        // rather than replaced, so data already on it, such as the row key on column 0, survives.
        if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
            return false;
        if (QTableWidgetItem* cell = item(row, column))
            cell->setText(text);
        else
            setItem(row, column, new QTableWidgetItem(text));
        return true;
    });
}

QString CBCGPListCtrlEx::GetItemText(int row, int column) const
{
    return platform::CallOnThreadOf(this, m_bDetached, [this, row, column] {
        const QTableWidgetItem* cell = item(row, column);
        return cell ? cell->text() : QString();
    });
}

bool CBCGPListCtrlEx::SetRowKey(int row, const QString& key)
{
    return platform::CallOnThreadOf(this, m_bDetached, [this, row, key] {
        // A row whose column-0 cell was never created, such as an appended row with no texts,
        // cannot hold a key.
        QTableWidgetItem* cell = item(row, 0);
        if (cell == nullptr)
            return false;
        cell->setData(Qt::UserRole, key);
        return true;
    });
}

QString CBCGPListCtrlEx::GetRowKey(int row) const
{
    return platform::CallOnThreadOf(this, m_bDetached, [this, row] {
        const QTableWidgetItem* cell = item(row, 0);
        return cell ? cell->data(Qt::UserRole).toString() : QString();
    });
}

bool CBCGPListCtrlEx::DeleteAllItems()
{
    return platform::CallOnThreadOf(this, m_bDetached, [this] {
        // Only the rows go; the columns and headers stay.
        setRowCount(0);
        return true;
    });
}

QColor CBCGPListCtrlEx::OnGetCellTextColor(int row, int column) const
{
    // The cell's text is read through GetItemText, so this drawing call also passes through the
    // thread helper.
    const CellStyle style = StatusCellStyle(column, GetItemText(row, column));
    return style.color.value_or(palette().color(QPalette::Text));
}

std::optional<QFont> CBCGPListCtrlEx::OnGetCellFont(int row, int column) const
{
    if (!StatusCellStyle(column, GetItemText(row, column)).bold)
        return std::nullopt;
    QFont bold = font();
    bold.setBold(true);
    return bold;
}

int CBCGPListCtrlEx::GetSelectionMark() const
{
    // With single selection of whole rows, every selected item shares one row. The result is -1
    // when nothing is selected.
    const QList<QTableWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : selected.first()->row();
}

void CBCGPListCtrlEx::DetachOtherThreads()
{
    // Nothing here clears the flag, so every later call passes true to the thread helpers.
    m_bDetached = true;
}
