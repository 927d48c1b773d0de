#pragma once
// The item list's rows: nine text columns (ItemListColumns), a picture per row (column 0) and
// per cell (the paper clip of column 7).
// It is the ListControl through which the mail-store handler fills the list: calls made on the
// GUI thread run directly. From a worker, AppendRows and DeleteAllItems are handed to the GUI
// thread without waiting (a batch of rows arrives as one insertion), in the order of every other
// hand-over to the GUI thread; the other calls run on the GUI thread and block the worker until
// done. The rows keep the order in which they were inserted until Reorder() (a column sort).
#include "mailstore/ListColumns.h"
#include "mailstore/ListControl.h"
#include "mailstore/ListImageControl.h"

#include <QAbstractTableModel>
#include <QColor>

#include <array>
#include <atomic>
#include <optional>
#include <vector>

namespace shell {

class ItemListModel : public QAbstractTableModel,
                      public ListControl,
                      public mailstore::ListImageControl {
    Q_OBJECT
public:
    explicit ItemListModel(QObject* parent = nullptr);
    ~ItemListModel() override;

    // ListControl
    int GetItemCount() const override;
    int InsertItem(int index, const QString& text, int image = -1) override;
    bool SetItemText(int row, int column, const QString& text) override;
    QString GetItemText(int row, int column) const override;
    bool DeleteAllItems() override;
    void AppendRows(std::vector<ListRow> rows) override;

    // mailstore::ListImageControl: the picture of a cell (-1: none).
    void SetItemImage(int row, int column, int image) override;

    // GUI thread only.
    // Puts the rows in the given order: order[i] is the old index of the row that goes to i.
    void Reorder(const std::vector<int>& order);
    // The column drawn on `colour` (none: no column tinted).
    void SetSortColumn(int column, std::optional<QColor> colour);
    void Detach() { m_bDetached.store(true); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Row {
        std::array<QString, ItemListColumnCount> texts;
        std::array<int, ItemListColumnCount> images;
    };
    bool Valid(int row, int column) const;
    void InsertRows(const std::vector<ListRow>& rows);
    void RemoveAllRows();

    std::vector<Row> m_rows;
    int m_nSortColumn = -1;
    std::optional<QColor> m_sortColour;
    std::atomic<bool> m_bDetached{false};
};

}  // namespace shell
