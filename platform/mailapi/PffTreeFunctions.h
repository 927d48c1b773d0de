#pragma once
// libcdata's tree functions and libpff's item descriptor functions, as libpff exports them (its
// public header does not declare them), for the program's own steps of libpff's item tree
// (PffTreeBuild.h, PffChildCursor.h). A tree node, an item descriptor and an error are opaque
// handles, as libcdata itself types them.
#include <cstdint>

#include <dlfcn.h>

namespace platform::mailapi {

// libcdata's answers of a compare function.
constexpr int kPffCompareLess = 0;
constexpr int kPffCompareGreater = 2;

// libpff's own definition of the function `name`, which the program's own stands in front of.
template <typename Function>
Function LibpffsOwn(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Whether calls to the function `name` reach `definition`, the program's own.
inline bool ProgramsOwnServes(const char* name, void* definition)
{
    return dlsym(RTLD_DEFAULT, name) == definition;
}

}  // namespace platform::mailapi

extern "C" {
int libcdata_tree_node_get_number_of_sub_nodes(intptr_t* node, int* count, intptr_t** error);
int libcdata_tree_node_get_sub_node_by_index(intptr_t* node, int index, intptr_t** child,
                                             intptr_t** error);
int libcdata_tree_node_get_next_node(intptr_t* node, intptr_t** next, intptr_t** error);
int libcdata_tree_node_get_parent_node(intptr_t* node, intptr_t** parent, intptr_t** error);
int libcdata_tree_node_get_value(intptr_t* node, intptr_t** value, intptr_t** error);
int libcdata_tree_node_append_node(intptr_t* node, intptr_t* appended, intptr_t** error);
int libpff_item_descriptor_initialize(intptr_t** descriptor, uint32_t identifier,
                                      uint64_t dataIdentifier, uint64_t localDescriptorsIdentifier,
                                      uint8_t recovered, intptr_t** error);
int libpff_item_descriptor_free(intptr_t** descriptor, intptr_t** error);
int libpff_item_descriptor_compare(intptr_t* first, intptr_t* second, intptr_t** error);
}
