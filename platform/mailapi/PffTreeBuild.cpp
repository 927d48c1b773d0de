#include "platform/mailapi/PffTreeBuild.h"

#include "platform/mailapi/PffTreeFunctions.h"

#include <atomic>

namespace {

using TreeNode = intptr_t;
using Error = intptr_t;
using CompareFunction = int (*)(intptr_t* first, intptr_t* second, Error** error);
using InsertFunction = int (*)(TreeNode* node, TreeNode* inserted, CompareFunction compare,
                               uint8_t flags, Error** error);
using SearchFunction = int (*)(TreeNode* node, uint32_t identifier, TreeNode** found,
                               Error** error);

std::atomic<bool> g_fast{true};
thread_local platform::mailapi::PffTreeBuild* t_current = nullptr;

// Whether `inserted` sorts after the last of `node`'s children.
bool SortsAfterLastChild(TreeNode* node, TreeNode* inserted, CompareFunction compare)
{
    int count = 0;
    TreeNode* last = nullptr;
    intptr_t* lastValue = nullptr;
    intptr_t* insertedValue = nullptr;
    // libcdata walks to a child from the nearer end of the list: the last is at hand.
    return compare != nullptr
           && libcdata_tree_node_get_number_of_sub_nodes(node, &count, nullptr) == 1 && count > 0
           && libcdata_tree_node_get_sub_node_by_index(node, count - 1, &last, nullptr) == 1
           && libcdata_tree_node_get_value(last, &lastValue, nullptr) == 1
           && libcdata_tree_node_get_value(inserted, &insertedValue, nullptr) == 1
           && compare(insertedValue, lastValue, nullptr) == platform::mailapi::kPffCompareGreater;
}

// Whether `node` is `ancestor` or lies under it.
bool Under(TreeNode* node, TreeNode* ancestor)
{
    while (node != nullptr && node != ancestor) {
        if (libcdata_tree_node_get_parent_node(node, &node, nullptr) != 1)
            return false;
    }
    return node != nullptr;
}

}  // namespace

extern "C" {

// libcdata's insert of `inserted` among `node`'s children in the order `compare` gives (1:
// inserted; 0: an equal child is there and `flags` asks for unique children; -1: failed). The
// children are kept in that order, so a node that sorts after the last child is appended; any
// other goes through libpff's own walk.
__attribute__((visibility("default"))) int
libcdata_tree_node_insert_node(TreeNode* node, TreeNode* inserted, CompareFunction compare,
                               uint8_t flags, Error** error)
{
    static const auto libpffInsert = platform::mailapi::LibpffsOwn<InsertFunction>(
        "libcdata_tree_node_insert_node");
    int result = -1;
    if (g_fast.load(std::memory_order_relaxed) && node != nullptr && inserted != nullptr
        && SortsAfterLastChild(node, inserted, compare))
        result = libcdata_tree_node_append_node(node, inserted, error);
    else if (libpffInsert != nullptr)
        result = libpffInsert(node, inserted, compare, flags, error);
    intptr_t* value = nullptr;
    platform::mailapi::PffTreeBuild* build = t_current;
    if (result == 1 && build != nullptr && compare == &libpff_item_descriptor_compare
        && libcdata_tree_node_get_value(inserted, &value, nullptr) == 1 && value != nullptr)
        build->Index(inserted, value);
    return result;
}

// libpff's search of the tree under `node` for the node of the item `identifier` (1: found; 0:
// none; -1: failed). During an open, the node indexed for it, when it lies under `node`;
// otherwise libpff's own walk.
__attribute__((visibility("default"))) int
libpff_item_tree_get_tree_node_by_identifier(TreeNode* node, uint32_t identifier, TreeNode** found,
                                             Error** error)
{
    static const auto libpffSearch = platform::mailapi::LibpffsOwn<SearchFunction>(
        "libpff_item_tree_get_tree_node_by_identifier");
    const platform::mailapi::PffTreeBuild* build = t_current;
    if (build != nullptr && found != nullptr && g_fast.load(std::memory_order_relaxed)) {
        TreeNode* indexed = build->Find(identifier);
        if (indexed != nullptr && Under(indexed, node)) {
            *found = indexed;
            return 1;
        }
    }
    return libpffSearch != nullptr ? libpffSearch(node, identifier, found, error) : -1;
}
}

namespace platform::mailapi {

PffTreeBuild::PffTreeBuild() : m_outer(t_current)
{
    t_current = this;
}

PffTreeBuild::~PffTreeBuild()
{
    t_current = m_outer;
}

bool PffTreeBuild::Serves()
{
    return ProgramsOwnServes("libcdata_tree_node_insert_node",
                             reinterpret_cast<void*>(&libcdata_tree_node_insert_node))
           && ProgramsOwnServes(
               "libpff_item_tree_get_tree_node_by_identifier",
               reinterpret_cast<void*>(&libpff_item_tree_get_tree_node_by_identifier));
}

void PffTreeBuild::SetFast(bool on)
{
    g_fast.store(on);
}

bool PffTreeBuild::DescriptorLess::operator()(intptr_t* first, intptr_t* second) const
{
    return libpff_item_descriptor_compare(first, second, nullptr) == kPffCompareLess;
}

void PffTreeBuild::Index(intptr_t* node, intptr_t* descriptor)
{
    const auto [at, added] = m_nodes.try_emplace(descriptor, node);
    if (!added && at->second != node)
        at->second = nullptr;
}

intptr_t* PffTreeBuild::Find(uint32_t identifier) const
{
    intptr_t* probe = nullptr;
    if (libpff_item_descriptor_initialize(&probe, identifier, 0, 0, 0, nullptr) != 1)
        return nullptr;
    const auto at = m_nodes.find(probe);
    libpff_item_descriptor_free(&probe, nullptr);
    return at != m_nodes.end() ? at->second : nullptr;
}

}  // namespace platform::mailapi
