#pragma once
// A plain list of rows for the benchmark: the item list of a listing and the folder list of a
// conversion run. Every cell write is passed to `onText`, which the benchmark uses to time the
// items of a folder run (the run writes a folder's progress cell after each item).
#include "mailstore/ListControl.h"

#include <QString>

#include <functional>
#include <map>
#include <vector>

class BenchList : public ListControl {
public:
    int GetItemCount() const override;
    int InsertItem(int index, const QString& text, int image = -1) override;
    bool SetItemText(int row, int column, const QString& text) override;
    QString GetItemText(int row, int column) const override;
    bool DeleteAllItems() override;
    // The folder rows of a run keep their folder's EntryID, as the window's folder list does.
    bool SetRowKey(int row, const QString& key) override;
    QString GetRowKey(int row) const override;

    std::function<void(int row, int column, const QString& text)> onText;

private:
    std::vector<std::map<int, QString>> m_rows;
    std::map<int, QString> m_keys;
};
