#pragma once
// pagevane-bench --list-only: lists folders through the real folder tree, item list and preview
// (offscreen), the way a click on a folder's label does in the window, and prints the time from
// the click until every row is in the list, with the GUI thread's CPU time for it.
#include <QString>
#include <QStringList>

namespace bench {

// Opens `pst` in the tree and clicks each folder of `folderPaths` (FolderPaths, "\" between
// folders) in turn. Prints one line per folder; returns the process exit code.
int ListInWindow(const QString& pst, const QStringList& folderPaths);

}  // namespace bench
