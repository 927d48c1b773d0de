#pragma once
// What the mail-store handler needs from the folder tree view that holds it: the tree control,
// the tree item of the folder whose items are listed, and the two tests of a branch's check
// states. The view implements it; any thread may call it (the tree control marshals).
#include "mailstore/TreeControl.h"

namespace mailstore {

class FolderTreeOwner {
public:
    virtual ~FolderTreeOwner();
    virtual TreeControl* Tree() = 0;
    // The tree item of the folder being listed (TVI_NONE when none).
    virtual HTREEITEM CurrentItem() = 0;
    // TRUE when every direct child of `item` is unchecked (1), or when it has no child.
    virtual bool AllChildrenUnchecked(HTREEITEM item);
    // TRUE when every direct child of `item` is checked (3), or when it has no child.
    virtual bool AllChildrenChecked(HTREEITEM item);
};

}  // namespace mailstore
