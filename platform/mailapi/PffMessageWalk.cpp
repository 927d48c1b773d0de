#include "platform/mailapi/PffMessageWalk.h"

#include "platform/mailapi/PffChildCursor.h"
#include "platform/mailapi/PffNodeTree.h"

#include <algorithm>
#include <utility>

namespace platform::mailapi {

namespace {

// The identifier of the item a row of a contents table stands for; 0 when it cannot be read.
quint32 RowIdentifier(libpff_item_t* table, int row)
{
    PffError error;
    libpff_record_set_t* set = nullptr;
    if (libpff_item_get_record_set_by_index(table, row, &set, &error.error) != 1 || set == nullptr)
        return 0;
    quint32 identifier = 0;
    libpff_record_entry_t* entry = nullptr;
    if (libpff_record_set_get_entry_by_type(set, LIBPFF_ENTRY_TYPE_SUB_ITEM_IDENTIFIER,
                                            LIBPFF_VALUE_TYPE_INTEGER_32BIT_SIGNED, &entry, 0,
                                            &error.error)
            == 1
        && entry != nullptr) {
        uint32_t value = 0;
        if (libpff_record_entry_get_data_as_32bit_integer(entry, &value, &error.error) == 1)
            identifier = value;
        libpff_record_entry_free(&entry, nullptr);
    }
    libpff_record_set_free(&set, nullptr);
    return identifier;
}

// The folder's contents table as an item of its own, found the way libpff finds it for the
// folder (its node identifier is the folder's plus 12); none when the node tree has no such node.
PffItemPtr ContentsTable(libpff_file_t* file, libpff_item_t* folder)
{
    PffError error;
    uint32_t identifier = 0;
    libpff_item_t* table = nullptr;
    if (libpff_item_get_identifier(folder, &identifier, &error.error) != 1
        || libpff_file_get_item_by_identifier(file, identifier + 12, &table, &error.error) != 1)
        return {};
    return PffItemPtr(table);
}

}  // namespace

bool PffMessageWalk::Child::IsItem() const
{
    return (identifier & 0x1Fu) == kNodeTypeMessage;
}

PffMessageWalk::~PffMessageWalk() = default;

PffMessageWalk PffMessageWalk::FromContentsTable(libpff_file_t* file, libpff_item_t* folder)
{
    PffMessageWalk walk(folder);
    PffError error;
    int rows = 0;
    // Read once, as the table's own node. (libpff's copy for the folder, below, is read and then
    // copied row by row: twice the work.)
    if (const PffItemPtr table = ContentsTable(file, folder);
        table && libpff_item_get_number_of_record_sets(table.get(), &rows, &error.error) == 1) {
        walk.ReadRows(table.get(), rows);
        return walk;
    }
    // A folder without that node, or whose table does not read that way: libpff's own view of it.
    libpff_item_t* copy = nullptr;
    const int found = libpff_folder_get_sub_messages(folder, &copy, &error.error);
    if (found == 0)
        return walk;
    const PffItemPtr table(copy);
    if (found != 1 || copy == nullptr
        || libpff_item_get_number_of_record_sets(copy, &rows, &error.error) != 1) {
        walk.m_readable = false;
        return walk;
    }
    walk.ReadRows(copy, rows);
    return walk;
}

PffMessageWalk PffMessageWalk::FromNodeTree(libpff_item_t* folder)
{
    return FromChildren(folder, ReadChildren(folder));
}

PffMessageWalk PffMessageWalk::FromFolder(libpff_file_t* file, libpff_item_t* folder)
{
    const int stated = PffStatedItemCount(folder);
    std::vector<Child> children = ReadChildren(folder);
    const auto items = std::count_if(children.begin(), children.end(),
                                     [](const Child& child) { return child.IsItem(); });
    if (stated >= 0 && items == stated)
        return FromChildren(folder, std::move(children));
    PffMessageWalk walk = FromContentsTable(file, folder);
    walk.MatchChildren(std::move(children));
    return walk;
}

std::vector<PffMessageWalk::Child> PffMessageWalk::ReadChildren(libpff_item_t* folder)
{
    std::vector<Child> children;
    const PffChildCursor cursor;
    const int count = PffChildCount(folder);
    children.reserve(static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index) {
        Child child;
        child.index = index;
        child.item = PffChild(folder, index, &child.identifier);
        if (child.item)
            children.push_back(std::move(child));
    }
    return children;
}

PffMessageWalk PffMessageWalk::FromChildren(libpff_item_t* folder, std::vector<Child> children)
{
    PffMessageWalk walk(folder);
    walk.m_childrenFound = true;
    for (Child& child : children) {
        if (child.IsItem())
            walk.m_rows.push_back({.identifier = child.identifier,
                                   .child = child.index,
                                   .item = std::move(child.item)});
    }
    return walk;
}

void PffMessageWalk::ReadRows(libpff_item_t* table, int rows)
{
    m_rows.resize(static_cast<std::size_t>(std::max(rows, 0)));
    for (int row = 0; row < rows; ++row)
        m_rows[static_cast<std::size_t>(row)].identifier = RowIdentifier(table, row);
}

void PffMessageWalk::FindChildren()
{
    const bool anyNamed = std::any_of(m_rows.begin(), m_rows.end(),
                                      [](const Row& row) { return row.identifier != 0; });
    MatchChildren(anyNamed ? ReadChildren(m_folder) : std::vector<Child>());
}

void PffMessageWalk::MatchChildren(std::vector<Child> children)
{
    m_childrenFound = true;
    // The rows by identifier, so that each child finds its rows without a search of the table.
    std::vector<std::pair<quint32, std::size_t>> byIdentifier;
    byIdentifier.reserve(m_rows.size());
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].identifier != 0)
            byIdentifier.emplace_back(m_rows[row].identifier, row);
    }
    std::sort(byIdentifier.begin(), byIdentifier.end());
    for (Child& child : children) {
        auto [first, last] = std::equal_range(
            byIdentifier.begin(), byIdentifier.end(), std::pair{child.identifier, std::size_t{0}},
            [](const auto& a, const auto& b) { return a.first < b.first; });
        // A row naming the same item as another (a damaged table) opens it anew when taken.
        for (auto it = first; it != last; ++it) {
            Row& row = m_rows[it->second];
            if (row.child < 0)
                row.child = child.index;
            if (child.item && !row.item)
                row.item = std::move(child.item);
        }
    }
}

PffItemPtr PffMessageWalk::Take(int index)
{
    if (index < 0 || index >= Count())
        return {};
    if (!m_childrenFound)
        FindChildren();
    Row& row = m_rows[static_cast<std::size_t>(index)];
    if (row.item)
        return std::move(row.item);
    if (row.child < 0)
        return {};
    quint32 identifier = 0;
    PffItemPtr again = PffChild(m_folder, row.child, &identifier);
    if (again && identifier != row.identifier)
        return {};
    return again;
}

}  // namespace platform::mailapi
