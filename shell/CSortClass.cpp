/*
 * Copies each row's text in one column when the sorter is built. Sort then orders those copies and
 * hands the model the old row numbers in their new order.
 */
#include "shell/CSortClass.h"

#include "shell/ItemListModel.h"

#include <algorithm>

CSortClass::CSortClass(shell::ItemListModel* list, int column) : m_pList(list)
{
    const int count = m_pList->rowCount();
    m_records.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        m_records.push_back({.row = i, .text = m_pList->GetItemText(i, column)});
}

CSortClass::~CSortClass() = default;

int CSortClass::CompareItems(const SortRecord& record1, const SortRecord& record2, int sortParam)
{
    const int direction = sortParam < 0 ? -1 : 1;
    const int magnitude = sortParam < 0 ? -sortParam : sortParam;
    // For any other parameter every pair compares equal, so the stable sort keeps the rows as they
    // were and Reorder gets 0, 1, 2, ...
    if (magnitude != 2)
        return 0;
    const int result = QString::compare(record1.text, record2.text, Qt::CaseInsensitive);
    // The result is clamped to -1, 0 or 1 before the sign is applied. For example, "apple" against
    // "Banana" with -2 gives -1 times -1 = 1, so "Banana" comes first.
    return direction * (result < 0 ? -1 : (result > 0 ? 1 : 0));
}

void CSortClass::Sort(int sortParam)
{
    std::stable_sort(m_records.begin(), m_records.end(),
                     [sortParam](const SortRecord& a, const SortRecord& b) {
                         return CompareItems(a, b, sortParam) < 0;
                     });
    std::vector<int> order;
    order.reserve(m_records.size());
    for (const SortRecord& record : m_records)
        order.push_back(record.row);
    m_pList->Reorder(order);
}
