/*
 * Replaces libcdata's child-by-index step so that, while a PffChildCursor lives on the thread, a
 * request for the child after the one given last steps to it from that child. Cursors nest per
 * thread through t_cursor and m_outer, and must end in the reverse order of their creation. Every
 * other request goes to the library's own definition, and every child given, from either path, is
 * recorded so that the next index can follow on from it.
 */
#include "platform/mailapi/PffChildCursor.h"

#include "platform/mailapi/PffTreeFunctions.h"

namespace {

using TreeNode = intptr_t;
using Error = intptr_t;
using ChildFunction = int (*)(TreeNode* node, int index, TreeNode** child, Error** error);

// The innermost cursor of this thread; while null, every call goes straight to libpff's own step.
thread_local platform::mailapi::PffChildCursor* t_cursor = nullptr;

}  // namespace

extern "C" {
// libcdata's child of `node` at `index` (1: given; -1: failed). Within a cursor's walk, the one
// after the child given last is taken from it; any other is libpff's own walk.
__attribute__((visibility("default"))) int
libcdata_tree_node_get_sub_node_by_index(TreeNode* node, int index, TreeNode** child, Error** error)
{
    // Looked up once, on the first call.
    static const auto libpffChild = platform::mailapi::LibpffsOwn<ChildFunction>(
        "libcdata_tree_node_get_sub_node_by_index");
    platform::mailapi::PffChildCursor* cursor = t_cursor;
    if (cursor != nullptr && child != nullptr) {
        // A hit is recorded too, so a run of indexes 0, 1, 2 steps node by node.
        if (TreeNode* near = cursor->Near(node, index)) {
            *child = near;
            cursor->Given(node, index, near);
            return 1;
        }
    }
    const int result = libpffChild != nullptr ? libpffChild(node, index, child, error) : -1;
    // A child from libpff's walk becomes the start of the next step: index 0 from the walk, then
    // index 1 from its next node.
    if (result == 1 && cursor != nullptr && *child != nullptr)
        cursor->Given(node, index, *child);
    return result;
}
}

namespace platform::mailapi {

// Pushes this cursor onto the thread's chain; the destructor pops it, so cursors must nest.
PffChildCursor::PffChildCursor() : m_outer(t_cursor)
{
    t_cursor = this;
}

PffChildCursor::~PffChildCursor()
{
    t_cursor = m_outer;
}

bool PffChildCursor::Serves()
{
    return ProgramsOwnServes("libcdata_tree_node_get_sub_node_by_index",
                             reinterpret_cast<void*>(&libcdata_tree_node_get_sub_node_by_index));
}

// Only for the same parent: given (P, 5, c), a request for (P, 5) returns c, one for (P, 6)
// returns c's next node, and one for (P, 7) or any other parent gets null and falls to libpff.
intptr_t* PffChildCursor::Near(intptr_t* parent, int index) const
{
    if (parent == nullptr || parent != m_parent || m_child == nullptr)
        return nullptr;
    if (index == m_index)
        return m_child;
    TreeNode* next = nullptr;
    if (index == m_index + 1 && libcdata_tree_node_get_next_node(m_child, &next, nullptr) == 1)
        return next;
    return nullptr;
}

void PffChildCursor::Given(intptr_t* parent, int index, intptr_t* child)
{
    m_parent = parent;
    m_index = index;
    m_child = child;
}

}  // namespace platform::mailapi
