#include "engine/PageTreeIndex.h"

namespace mendarix {

bool NumberList::Add(std::uint32_t number)
{
    if (!m_members.insert(number).second)
        return false;
    m_items.push_back(number);
    return true;
}

PageTreeIndex::PageTreeIndex(const std::vector<ObjectRow>& pageTable, const std::vector<ObjectRow>& nodeTable,
                             const KidsMap& kidsMap)
    : m_nodeTable(nodeTable), m_kidsMap(kidsMap), m_pairs(kidsMap.PairsInOrder())
{
    for (const ObjectRow& page : pageTable) {
        m_pageNumbers.insert(page.number);
        m_pageParents.insert(page.parent);
        m_pagesByParent[page.parent].push_back(page.number);
        m_pageParent.emplace(page.number, page.parent);
    }
    for (const ObjectRow& node : nodeTable) {
        m_nodesByParent[node.parent].push_back(node.number);
        m_nodeParent.emplace(node.number, node.parent);
    }
    for (const auto& [node, kid] : m_pairs)
        m_firstListedBy.emplace(kid, node);
}

void PageTreeIndex::KidsFromParents(std::uint32_t parent, NumberList& kids) const
{
    for (const auto* byParent : {&m_nodesByParent, &m_pagesByParent}) {
        const auto it = byParent->find(parent);
        if (it != byParent->end())
            for (std::uint32_t kid : it->second)
                kids.Add(kid);
    }
}

std::vector<std::uint32_t> PageTreeIndex::KidsOf(std::uint32_t parent, bool& listed) const
{
    std::vector<std::uint32_t> kids;
    NumberList once;
    for (std::uint32_t kid : m_kidsMap.KidsOf(parent)) {
        const bool page = m_pageNumbers.count(kid) != 0;
        if ((page || m_pageParents.count(kid)) && (once.Add(kid) || page))
            kids.push_back(kid);
    }
    listed = !kids.empty();
    if (!listed) {
        KidsFromParents(parent, once);
        kids = once.Items();
    }
    return kids;
}

std::uint32_t PageTreeIndex::ParentOf(std::uint32_t node, std::uint32_t root) const
{
    // The order is the precedence. The page rows come last, for a number that pages name as their
    // parent but that is itself a page. The result can be 0 when the row found has no parent.
    for (const auto* parents : {&m_firstListedBy, &m_nodeParent, &m_pageParent}) {
        const auto it = parents->find(node);
        if (it != parents->end())
            return it->second;
    }
    return root;
}

std::vector<std::uint32_t> PageTreeIndex::FindTops() const
{
    NumberList tops;
    std::unordered_map<std::uint32_t, std::uint32_t> topOf;   // memo: every number climbed through
    // With rows 4 under 9 and 7 under 4, and no row for 9, the first climb goes 4, 9 and records 9
    // as the top of both. The climb from 7 then stops at 4, whose top is known, so 9 is added
    // once.
    for (const ObjectRow& row : m_nodeTable) {
        std::vector<std::uint32_t> climbed;
        std::unordered_set<std::uint32_t> onClimb;
        std::uint32_t number = row.number;
        std::uint32_t top = number;
        for (;;) {
            if (const auto known = topOf.find(number); known != topOf.end()) {
                top = known->second;
                break;
            }
            climbed.push_back(number);
            onClimb.insert(number);
            const auto parent = m_nodeParent.find(number);
            // A number without a node row ends the climb and is itself the top, so a top need not
            // be an old node.
            if (parent == m_nodeParent.end() || parent->second == number) {
                top = number;
                break;
            }
            // A /Parent cycle among old nodes: the climb stops at the last new
            // number, the one whose parent leads back into the climb; it is the top.
            if (onClimb.count(parent->second)) {
                top = number;
                break;
            }
            number = parent->second;
        }
        for (std::uint32_t n : climbed)
            topOf[n] = top;
        tops.Add(top);
    }
    return tops.Items();
}

std::vector<std::uint32_t> PageTreeIndex::ReorderTops(const std::vector<std::uint32_t>& tops) const
{
    const std::unordered_set<std::uint32_t> isTop(tops.begin(), tops.end());
    std::vector<std::uint32_t> ordered;
    std::unordered_set<std::uint32_t> placed;
    for (const auto& [node, kid] : m_pairs)
        if (isTop.count(kid)) {
            ordered.push_back(kid);   // every occurrence, as the arrays list them
            placed.insert(kid);
        }
    for (std::uint32_t top : tops)
        if (placed.insert(top).second)
            ordered.push_back(top);
    return ordered;
}

}  // namespace mendarix
