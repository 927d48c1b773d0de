#pragma once
// libpff builds a store's item tree when it opens the file, and two of its steps cost the square
// of the store's size:
// - each node is put among its parent's children, kept in identifier order, by a walk from the
//   first child. The file gives the nodes in identifier order, so every item walks past all its
//   earlier siblings;
// - each node's parent is found by a search of the whole tree built so far, depth first, so an
//   item of a later folder passes every item of the earlier ones.
// A folder of 20,000 items opened in 1.3 to 2 s, and a store of 60,000 items in 12 to 30 s,
// before the first folder showed.
//
// The program defines both of libpff's functions itself (PffTreeBuild.cpp). libpff calls them
// through its procedure linkage table, and the link options in CMakeLists.txt export them:
// - a node that sorts after the parent's last child is appended, where the walk would have put
//   it; any other insert is libpff's own;
// - while a PffTreeBuild lives on the thread (PffFile::Open holds one around libpff's open),
//   every node inserted is indexed by its identifier, and a search finds its node in the index.
//   A node not indexed, one whose identifier two nodes share (a damaged index), or one that is
//   not under the searched node is searched for by libpff's own walk.
// The tree is the same, node for node, in the same order.
//
// Threads: each thread's open has its own index; callers hold MailApiLock.
#include <cstdint>
#include <map>

namespace platform::mailapi {

class PffTreeBuild {
public:
    PffTreeBuild();
    ~PffTreeBuild();
    PffTreeBuild(const PffTreeBuild&) = delete;
    PffTreeBuild& operator=(const PffTreeBuild&) = delete;

    // Whether libpff's calls reach the program's two functions (false when a build no longer
    // links or exports them, or the library binds its own calls).
    static bool Serves();
    // Sends every insert and search to libpff's own walk (`false`), as tests do to compare the
    // two trees, or back to the program's (`true`, the default).
    static void SetFast(bool on);

    // A node libpff has just inserted into the item tree, with its value (an item descriptor).
    void Index(intptr_t* node, intptr_t* descriptor);
    // The node indexed for `identifier`; none when no node or more than one has it.
    intptr_t* Find(uint32_t identifier) const;

private:
    // Orders item descriptors as libpff does, by their identifiers.
    struct DescriptorLess {
        bool operator()(intptr_t* first, intptr_t* second) const;
    };
    // Each inserted node by its descriptor; null when more than one node has its identifier.
    std::map<intptr_t*, intptr_t*, DescriptorLess> m_nodes;
    PffTreeBuild* m_outer = nullptr;  // the build this one is within, if any
};

}  // namespace platform::mailapi
