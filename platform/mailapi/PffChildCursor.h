#pragma once
// libpff gives an item's child by its index, and walks to it from the nearer end of the item's
// list of children: reading a folder's children one by one costs the square of their number
// (60,000 items: 40% of the listing). While a PffChildCursor lives on the thread, the program's
// own definition of that step (PffChildCursor.cpp, exported like those of PffTreeBuild.h) takes
// the child after the one given last from the one given last; any other index is libpff's walk.
//
// The tree does not change while the cursor lives: libpff has built it when the file opened,
// and callers hold MailApiLock. The cursor ends with its scope, before any tree may go.
#include <cstdint>

namespace platform::mailapi {

class PffChildCursor {
public:
    PffChildCursor();
    ~PffChildCursor();
    PffChildCursor(const PffChildCursor&) = delete;
    PffChildCursor& operator=(const PffChildCursor&) = delete;

    // Whether libpff's calls reach the program's definition.
    static bool Serves();

    // The child of `parent` at `index` when it is the one given last or the one after it; else
    // null.
    intptr_t* Near(intptr_t* parent, int index) const;
    // The child at `index` of `parent` has just been given.
    void Given(intptr_t* parent, int index, intptr_t* child);

private:
    intptr_t* m_parent = nullptr;
    int m_index = -1;
    intptr_t* m_child = nullptr;
    PffChildCursor* m_outer = nullptr;  // the cursor this one is within, if any
};

}  // namespace platform::mailapi
