#pragma once
// The folder tree as the mail-store handler sees it: items inserted, read and checked by handle,
// like a tree control. The folder tree view implements it over its Qt model. Any thread may
// call it: the view's implementation runs each call on the GUI thread and blocks the caller
// until it is done (the GUI thread is then inside a wait dialog or event loop, so it serves
// the call).
#include <QString>

#include <cstdint>

// An item of the tree; 0 is "no item".
using HTREEITEM = std::uintptr_t;
constexpr HTREEITEM TVI_NONE = 0;

class TreeControl {
public:
    virtual ~TreeControl() = default;

    // Appends an item as the last child of `parent` (TVI_NONE: at the top level).
    virtual HTREEITEM InsertItem(const QString& text, int image, int selectedImage,
                                 HTREEITEM parent) = 0;
    virtual bool DeleteAllItems() = 0;
    // State image: 1 unchecked, 2 partly checked, 3 checked (CheckState).
    virtual void SetCheckState(HTREEITEM item, int state) = 0;
    virtual int GetCheckState(HTREEITEM item) const = 0;

    virtual HTREEITEM GetRootItem() const = 0;
    virtual HTREEITEM GetChildItem(HTREEITEM item) const = 0;
    virtual HTREEITEM GetNextSiblingItem(HTREEITEM item) const = 0;
    virtual HTREEITEM GetParentItem(HTREEITEM item) const = 0;
    virtual QString GetItemText(HTREEITEM item) const = 0;
    // The text an item carries besides its label (the folder tree keeps each folder's EntryID
    // there); empty until set.
    virtual void SetItemKey(HTREEITEM item, const QString& key) = 0;
    virtual QString GetItemKey(HTREEITEM item) const = 0;
};
