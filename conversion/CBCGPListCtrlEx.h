#pragma once
// The list control of both conversion lists: a report-style table whose status cells are
// coloured and emboldened by column index and text. It implements ListControl so the mail-store
// handler and the conversion job can write rows from any thread: a call from another thread runs
// on the GUI thread and blocks the caller until it is done (the GUI thread must not be waiting
// on that caller at the time).
#include "mailstore/ListControl.h"

#include <QColor>
#include <QFont>
#include <QTableWidget>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace conversion {

struct ListColumn {
    QString header;
    int width = 100;  // 0: hidden
};

// The colour (none: the list's own) and weight of a cell with `text` in `column`.
struct CellStyle {
    std::optional<QColor> color;
    bool bold = false;
};
CellStyle StatusCellStyle(int column, const QString& text);

}  // namespace conversion

class CBCGPListCtrlEx : public QTableWidget, public ListControl {
    Q_OBJECT
public:
    explicit CBCGPListCtrlEx(QWidget* parent = nullptr);
    ~CBCGPListCtrlEx() override;

    void SetColumns(const std::vector<conversion::ListColumn>& columns);

    // ListControl; any thread.
    int GetItemCount() const override;
    int InsertItem(int index, const QString& text, int image = -1) override;
    bool SetItemText(int row, int column, const QString& text) override;
    QString GetItemText(int row, int column) const override;
    bool DeleteAllItems() override;
    // Kept with the row's first cell.
    bool SetRowKey(int row, const QString& key) override;
    QString GetRowKey(int row) const override;
    // From another thread: handed over without waiting (ListControl::AppendRows).
    void AppendRows(std::vector<ListRow> rows) override;

    // The cell's text colour: the status colours in columns 1 and 8, blue in column 9, else
    // the list's own text colour.
    QColor OnGetCellTextColor(int row, int column) const;
    // The bold font for "Converting..." (columns 1 and 8) and "Done." (column 8); none for the
    // default font.
    std::optional<QFont> OnGetCellFont(int row, int column) const;

    // The row of the selection mark (the current row), or -1.
    int GetSelectionMark() const;

    // GUI thread: from now on, calls from other threads return at once (nothing written, empty
    // results) instead of waiting for the GUI thread. For the owner's teardown, so that a fill
    // thread still writing rows can run to its end while the owner waits for it.
    void DetachOtherThreads();

private:
    std::atomic<bool> m_bDetached{false};
};
