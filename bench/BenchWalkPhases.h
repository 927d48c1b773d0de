#pragma once
// pagevane-bench --walk-phases: where the time of a folder's listing goes below the item list,
// read straight from the store (no window, no list): the folder's contents table (the item
// count), the pass over the folder's children that the first item sets off, the other items
// opened (each one's properties read by libpff), and the values of a listing row read from them.
#include <QString>

#include <vector>

namespace bench {

struct WalkFolder {
    QString path;     // named in the output, "\" between folders
    QString entryId;  // how the folder is found in the store
};

// Opens `pst` once and walks each of `folders` in turn. Prints one line per folder; returns the
// process exit code.
int WalkPhases(const QString& pst, const std::vector<WalkFolder>& folders);

}  // namespace bench
