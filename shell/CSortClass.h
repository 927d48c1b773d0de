#pragma once
// One column sort of the item list. Made on the list for one column, it takes a record of each
// row (its place and the text in that column); Sort puts the rows in the order the comparison
// gives. Lives only for the duration of one heading click, on the GUI thread.
#include <QString>

#include <vector>

namespace shell {
class ItemListModel;
}

class CSortClass {
public:
    struct SortRecord {
        int row = 0;   // the row's place before the sort
        QString text;  // the row's text in the sorted column
    };

    CSortClass(shell::ItemListModel* list, int column);
    virtual ~CSortClass();
    CSortClass(const CSortClass&) = delete;
    CSortClass& operator=(const CSortClass&) = delete;

    // Sorts the rows: parameter 2 ascending, -2 descending. Rows that compare equal keep their
    // order (a stable sort).
    void Sort(int sortParam);

    // The sign of sortParam is the direction (negative: descending); with 2 or -2 the texts are
    // compared without regard to case. Negative, zero or positive like a string comparison.
    static int CompareItems(const SortRecord& record1, const SortRecord& record2, int sortParam);

    shell::ItemListModel* m_pList = nullptr;

private:
    std::vector<SortRecord> m_records;
};
