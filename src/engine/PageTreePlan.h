#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mendarix {

// One /Pages object step 3 is to write.
struct NodeWrite {
    std::uint32_t number = 0;
    std::vector<std::uint32_t> kids;
    bool isRoot = false;
    std::uint32_t count = 0;    // set by KeepTreeShape
    std::uint32_t parent = 0;   // unused for the root
    std::vector<std::string> inherited;   // entries of the old node of that number
    bool kidsListed = false;   // the kids are those an old /Kids array lists, not found by their /Parent
};

// Parent 0 stands for "no /Parent": pages and nodes without one are gathered
// under a node of their own, which is written under the fresh number instead of
// object 0 (the cross-reference table's free head); references follow.
void RenumberParentless(std::vector<NodeWrite>& plan, std::uint32_t freshNumber);

// Makes the written nodes a tree below root: walking down from the root (then
// from every other written node, in plan order), a kid that is a written node
// already reached (an ancestor in a /Parent cycle, or a node listed twice) is
// left out. Then every node's /Count is the number of pages it holds in the
// tree as written, so that /Count and /Kids always agree (the old /Parent
// values may claim pages that no /Kids lists any more, such as pages an
// incremental update deleted). A kid that is neither a written node nor a page
// the target holds is left out too: a reference to nothing. A node planned
// twice gets the same kids twice. A page that old arrays in the tree below
// the root list (kidsListed) stays at every such listing, as readers show it,
// however often; a page only nodes found by /Parent values list, or only
// nodes out of that tree, stays at one place: under the node its own /Parent
// names (ownParentOf) when that node lists it, else where it is first listed.
// A node out of the tree lists none of the tree's pages. Returns how many
// listings of a node the tree below the root lost that way (a node listed
// below itself, or a second time): damage a sound file never has.
std::size_t KeepTreeShape(std::vector<NodeWrite>& plan, std::uint32_t root,
                   const std::function<bool(std::uint32_t)>& isCopiedPage,
                   const std::function<std::uint32_t(std::uint32_t)>& ownParentOf);

// Sets the /Parent of every written node but the root from the tree as
// KeepTreeShape left it: the node that keeps it as a kid; a node no node keeps
// keeps its planned parent when that is written, else gets the root. So every
// /Parent names a node of the file, whatever the pruning took out.
void ParentsFromTree(std::vector<NodeWrite>& plan, std::uint32_t root);

}  // namespace mendarix
