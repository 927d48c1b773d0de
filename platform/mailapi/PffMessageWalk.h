#pragma once
// The items of one folder of a PST/OST file, read once for a walk from the first to the last.
//
// libpff finds the item at a position by reading that row of the folder's contents table and
// then searching the folder's children in its node tree from the first one, so a listing of n
// items that way takes n * n / 2 steps (a folder of 20,000 items: 200 million). This reads the
// rows' identifiers once, goes over the folder's children once when the first item is asked
// for, and keeps, for each row, the child it names: the item at a position is then handed out
// without a search. The rows keep the table's order.
//
// libpff gives a contents table's rows by their identifiers, in the order of the table's row
// index, and keeps a folder's children in the order of their identifiers too. So when the
// folder's children that are items are as many as the folder states it holds, they are the
// table's rows in the table's order, and the table (every column of every row, a fifth of a
// listing's time) is left unread (FromFolder). Otherwise, or when the folder states no count,
// the table is read and its rows matched with the children.
//
// libpff 20180714 reaches a child only by its index, walking from the nearer end of the
// folder's list of children, so the one pass still takes n * n / 4 short steps: for 20,000
// items 0.25 to 0.4 s, nearer 1 s in the window's process, where libpff's nodes lie farther
// apart in memory. Its other ways to an item are no shorter: by identifier it searches the
// folder's children from the first one (libpff_item_get_sub_item_by_identifier) or the whole
// item tree (libpff_file_get_item_by_identifier). pagevane-bench --walk-phases times the pass.
//
// Not thread-safe: callers hold MailApiLock. The folder item must outlive the walk.
#include "platform/mailapi/PffFile.h"

#include <vector>

namespace platform::mailapi {

class PffMessageWalk {
public:
    // The folder's items as its contents table gives them; the table is read only when the
    // folder's children that are items are not as many as the folder states it holds, or it
    // states no number.
    static PffMessageWalk FromFolder(libpff_file_t* file, libpff_item_t* folder);
    // The rows of the folder's contents table, in the table's order.
    static PffMessageWalk FromContentsTable(libpff_file_t* file, libpff_item_t* folder);
    // The folder's children that are items (node type kNodeTypeMessage), in node order: what is
    // left of a folder whose contents table cannot be read.
    static PffMessageWalk FromNodeTree(libpff_item_t* folder);

    PffMessageWalk(PffMessageWalk&&) = default;
    PffMessageWalk& operator=(PffMessageWalk&&) = default;
    ~PffMessageWalk();

    // False when the folder has a contents table that cannot be read (no rows then).
    bool Readable() const { return m_readable; }
    int Count() const { return static_cast<int>(m_rows.size()); }
    // The item of row `index` (from 0); none when the row names no child of the folder or the
    // child cannot be opened. Each row's item is kept from the pass until it is taken; a row
    // taken again is opened anew.
    PffItemPtr Take(int index);

private:
    struct Row {
        quint32 identifier = 0;  // 0: the row names no item
        int child = -1;          // index among the folder's children; -1: none has the identifier
        PffItemPtr item;         // opened by the pass, until taken
    };

    // One of the folder's children, opened.
    struct Child {
        quint32 identifier = 0;
        int index = -1;  // among the folder's children
        PffItemPtr item;
        // An item, not a sub-folder or one of the folder's tables (node type kNodeTypeMessage).
        bool IsItem() const;
    };

    explicit PffMessageWalk(libpff_item_t* folder) : m_folder(folder) {}
    // The folder's children that can be opened, in node order: one pass over them.
    static std::vector<Child> ReadChildren(libpff_item_t* folder);
    // A walk whose rows are those of the children that are items.
    static PffMessageWalk FromChildren(libpff_item_t* folder, std::vector<Child> children);
    // The identifier each row of `table` names.
    void ReadRows(libpff_item_t* table, int rows);
    // Gives each row the child it names, from one pass over the folder's children.
    void FindChildren();
    void MatchChildren(std::vector<Child> children);

    libpff_item_t* m_folder;  // not owned
    std::vector<Row> m_rows;
    bool m_readable = true;
    bool m_childrenFound = false;
};

}  // namespace platform::mailapi
