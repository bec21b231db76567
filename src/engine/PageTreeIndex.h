#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/SourceIndex.h"
#include "engine/KidsMap.h"

namespace mendarix {

// Numbers in the order they were added, each once.
class NumberList {
public:
    bool Add(std::uint32_t number);   // false when already there
    bool Contains(std::uint32_t number) const { return m_members.count(number) != 0; }
    const std::vector<std::uint32_t>& Items() const { return m_items; }

private:
    std::vector<std::uint32_t> m_items;
    std::unordered_set<std::uint32_t> m_members;
};

// Answers the page-tree questions over the old pages, nodes and /Kids arrays
// through hash indexes built once, instead of walking the tables per question.
// The tables must be sorted by number (stable, so equal numbers keep file order).
class PageTreeIndex {
public:
    PageTreeIndex(const std::vector<ObjectRow>& pageTable, const std::vector<ObjectRow>& nodeTable,
                  const KidsMap& kidsMap);

    bool IsPageNumber(std::uint32_t number) const { return m_pageNumbers.count(number) != 0; }

    // Nodes, then pages, whose /Parent is parent, in table order.
    void KidsFromParents(std::uint32_t parent, NumberList& kids) const;
    // The kids a rebuilt node gets: the pages and page parents its old array
    // lists, else the nodes and pages whose /Parent names it. A page the array
    // lists more than once is kept at each listing (readers show it each
    // time); any other kid once. listed says which of the two.
    std::vector<std::uint32_t> KidsOf(std::uint32_t parent, bool& listed) const;
    // The /Parent of a rebuilt node: who listed it, else its own old /Parent, else root.
    std::uint32_t ParentOf(std::uint32_t node, std::uint32_t root) const;

    // The /Parent of page (of its first row, once adopted); 0 for none.
    std::uint32_t PageParentOf(std::uint32_t page) const
    {
        const auto it = m_pageParent.find(page);
        return it == m_pageParent.end() ? 0 : it->second;
    }

    // The numbers the old node chains climb to.
    std::vector<std::uint32_t> FindTops() const;
    // Tops in the order old arrays list them, the rest after.
    std::vector<std::uint32_t> ReorderTops(const std::vector<std::uint32_t>& tops) const;

private:
    const std::vector<ObjectRow>& m_nodeTable;
    const KidsMap& m_kidsMap;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_pairs;   // (node, kid) in map order
    std::unordered_set<std::uint32_t> m_pageNumbers;
    std::unordered_set<std::uint32_t> m_pageParents;
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> m_nodesByParent;
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> m_pagesByParent;
    std::unordered_map<std::uint32_t, std::uint32_t> m_firstListedBy;   // kid -> node of its first map pair
    std::unordered_map<std::uint32_t, std::uint32_t> m_nodeParent;      // first node row of a number
    std::unordered_map<std::uint32_t, std::uint32_t> m_pageParent;      // first page row of a number
};

}  // namespace mendarix
