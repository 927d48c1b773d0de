#pragma once
// A list of rows and text columns as the mail-store handler and the conversion job see it: the
// item list and the two conversion lists implement it over their Qt models. Any thread may call
// it: the views' implementations run each call on the GUI thread and block the caller until it
// is done, except AppendRows, which a view takes without making the caller wait.
#include "mailstore/ListImageControl.h"

#include <QString>
#include <QStringList>

#include <vector>

// One whole row for ListControl::AppendRows.
struct ListRow {
    QStringList texts;     // columns 0, 1, ... in order
    int image = -1;        // the row's picture (-1: none)
    int imageColumn = -1;  // the cell that shows `cellImage` (-1: no cell picture set)
    int cellImage = -1;
};

class ListControl {
public:
    virtual ~ListControl() = default;

    virtual int GetItemCount() const = 0;
    // Inserts a row at `index` (clamped to the count) with `text` in column 0 and `image` as its
    // picture (-1: none); returns the row's index.
    virtual int InsertItem(int index, const QString& text, int image = -1) = 0;
    virtual bool SetItemText(int row, int column, const QString& text) = 0;
    virtual QString GetItemText(int row, int column) const = 0;
    virtual bool DeleteAllItems() = 0;
    // The text a row carries besides its cells (the conversion's folder rows keep their folder's
    // EntryID there). A list that keeps none refuses it and reads back empty text.
    virtual bool SetRowKey(int row, const QString& key)
    {
        Q_UNUSED(row);
        Q_UNUSED(key);
        return false;
    }
    virtual QString GetRowKey(int row) const
    {
        Q_UNUSED(row);
        return {};
    }
    // Appends whole rows at the end, in order. A list on another thread takes them in one
    // hand-over and returns at once (the rows are then in the list before anything the caller
    // hands over later); this default writes them call by call.
    virtual void AppendRows(std::vector<ListRow> rows)
    {
        auto* images = dynamic_cast<mailstore::ListImageControl*>(this);
        for (const ListRow& row : rows) {
            const int at = InsertItem(GetItemCount(), row.texts.value(0), row.image);
            for (int column = 1; column < row.texts.size(); ++column)
                SetItemText(at, column, row.texts[column]);
            if (images != nullptr && row.imageColumn >= 0)
                images->SetItemImage(at, row.imageColumn, row.cellImage);
        }
    }
};
