/*
 * Both branch tests share one walk over the item's direct children that stops at the first child
 * whose check state differs from the wanted value; a null tree, TVI_NONE or a childless item
 * passes.
 */
#include "mailstore/FolderTreeOwner.h"

namespace mailstore {

namespace {

bool AllChildrenIn(TreeControl* tree, HTREEITEM item, int state)
{
    if (tree == nullptr || item == TVI_NONE)
        return true;
    for (HTREEITEM child = tree->GetChildItem(item); child != TVI_NONE;
         child = tree->GetNextSiblingItem(child)) {
        if (tree->GetCheckState(child) != state)
            return false;
    }
    return true;
}

}  // namespace

FolderTreeOwner::~FolderTreeOwner() = default;

bool FolderTreeOwner::AllChildrenUnchecked(HTREEITEM item)
{
    return AllChildrenIn(Tree(), item, 1);
}

bool FolderTreeOwner::AllChildrenChecked(HTREEITEM item)
{
    return AllChildrenIn(Tree(), item, 3);
}

}  // namespace mailstore
