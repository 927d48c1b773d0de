/*
 * Keeps list rows in memory: each row is a map from column to cell text, and row keys sit in a
 * separate map by row number. A cell or key that was never written reads as an empty string.
 */
#include "bench/BenchList.h"

#include <algorithm>

int BenchList::GetItemCount() const
{
    return static_cast<int>(m_rows.size());
}

int BenchList::InsertItem(int index, const QString& text, int /*image*/)
{
    // Clamps the index into 0..count. With 3 rows, -1 inserts at 0 and 9 appends at 3. The
    // returned index is where the row actually went.
    const auto at = std::min(static_cast<std::size_t>(std::max(index, 0)), m_rows.size());
    m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(at), {{0, text}});
    return static_cast<int>(at);
}

bool BenchList::SetItemText(int row, int column, const QString& text)
{
    // Out-of-range rows return false before anything is stored, so `onText` only hears of writes
    // that took place.
    if (row < 0 || static_cast<std::size_t>(row) >= m_rows.size())
        return false;
    m_rows[static_cast<std::size_t>(row)][column] = text;
    if (onText)
        onText(row, column, text);
    return true;
}

QString BenchList::GetItemText(int row, int column) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= m_rows.size())
        return {};
    const auto& cells = m_rows[static_cast<std::size_t>(row)];
    const auto it = cells.find(column);
    return it == cells.end() ? QString() : it->second;
}

bool BenchList::SetRowKey(int row, const QString& key)
{
    if (row < 0 || static_cast<std::size_t>(row) >= m_rows.size())
        return false;
    m_keys[row] = key;
    return true;
}

QString BenchList::GetRowKey(int row) const
{
    const auto it = m_keys.find(row);
    return it == m_keys.end() ? QString() : it->second;
}

bool BenchList::DeleteAllItems()
{
    m_rows.clear();
    m_keys.clear();
    return true;
}
