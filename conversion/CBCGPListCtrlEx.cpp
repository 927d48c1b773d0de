#include "conversion/CBCGPListCtrlEx.h"

#include "conversion/ConversionTexts.h"
#include "mailstore/ListColumns.h"
#include "shell/GuiCallRelay.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QThread>

#include <algorithm>
#include <memory>

namespace conversion {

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

// Runs `f` on the object's thread and returns its result; blocks a caller on another thread
// until the GUI thread has run it (through the relay, so the hand-over is plain to
// ThreadSanitizer). Once `detached` is set, a caller on another thread gets an empty result at
// once; a call still waiting when the list goes away is dropped and answers empty too.
template <class F>
auto CallOnOwnerThread(const QObject* owner, const std::atomic<bool>& detached,
                       const std::shared_ptr<bool>& alive, F&& f)
{
    using Result = decltype(f());
    if (QThread::currentThread() == owner->thread())
        return f();
    if (detached.load())
        return Result();
    return shell::GuiCallRelay::Instance().Call([&f, alive]() -> Result {
        if (!*alive)
            return Result();
        return f();
    });
}

}  // namespace
}  // namespace conversion

using namespace conversion;

CBCGPListCtrlEx::CBCGPListCtrlEx(QWidget* parent)
    : QTableWidget(parent), m_pAlive(std::make_shared<bool>(true))
{
    shell::GuiCallRelay::Instance();  // made on the GUI thread, before any writer calls
    setItemDelegate(new StatusCellDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setStretchLastSection(false);
}

CBCGPListCtrlEx::~CBCGPListCtrlEx()
{
    *m_pAlive = false;  // GUI thread, like the calls that read it
}

void CBCGPListCtrlEx::SetColumns(const std::vector<ListColumn>& columns)
{
    setColumnCount(static_cast<int>(columns.size()));
    QStringList headers;
    for (const ListColumn& column : columns)
        headers << column.header;
    setHorizontalHeaderLabels(headers);
    for (int i = 0; i < columnCount(); ++i) {
        const int width = columns[static_cast<size_t>(i)].width;
        setColumnHidden(i, width == 0);
        if (width > 0)
            setColumnWidth(i, width);
    }
}

int CBCGPListCtrlEx::GetItemCount() const
{
    return CallOnOwnerThread(this, m_bDetached, m_pAlive, [this] { return rowCount(); });
}

int CBCGPListCtrlEx::InsertItem(int index, const QString& text, int /*image*/)
{
    return CallOnOwnerThread(this, m_bDetached, m_pAlive, [this, index, text] {
        const int row = std::clamp(index, 0, rowCount());
        insertRow(row);
        setItem(row, 0, new QTableWidgetItem(text));
        return row;
    });
}

bool CBCGPListCtrlEx::SetItemText(int row, int column, const QString& text)
{
    return CallOnOwnerThread(this, m_bDetached, m_pAlive, [this, row, column, text] {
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
    return CallOnOwnerThread(this, m_bDetached, m_pAlive, [this, row, column] {
        const QTableWidgetItem* cell = item(row, column);
        return cell ? cell->text() : QString();
    });
}

bool CBCGPListCtrlEx::SetRowKey(int row, const QString& key)
{
    return CallOnOwnerThread(this, m_bDetached, m_pAlive, [this, row, key] {
        QTableWidgetItem* cell = item(row, 0);
        if (cell == nullptr)
            return false;
        cell->setData(Qt::UserRole, key);
        return true;
    });
}

QString CBCGPListCtrlEx::GetRowKey(int row) const
{
    return CallOnOwnerThread(this, m_bDetached, m_pAlive, [this, row] {
        const QTableWidgetItem* cell = item(row, 0);
        return cell ? cell->data(Qt::UserRole).toString() : QString();
    });
}

bool CBCGPListCtrlEx::DeleteAllItems()
{
    return CallOnOwnerThread(this, m_bDetached, m_pAlive, [this] {
        setRowCount(0);
        return true;
    });
}

QColor CBCGPListCtrlEx::OnGetCellTextColor(int row, int column) const
{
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
    const QList<QTableWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : selected.first()->row();
}

void CBCGPListCtrlEx::DetachOtherThreads()
{
    m_bDetached = true;
}
