#include "engine/KidsMap.h"

#include <algorithm>

namespace mendarix {

void KidsMap::Replace(std::uint32_t node, std::vector<std::uint32_t> kids)
{
    Block& block = m_blocks[node];
    block.sequence = m_nextSequence++;
    block.kids = std::move(kids);
}

const std::vector<std::uint32_t>& KidsMap::KidsOf(std::uint32_t node) const
{
    static const std::vector<std::uint32_t> kNone;
    const auto it = m_blocks.find(node);
    return it == m_blocks.end() ? kNone : it->second.kids;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> KidsMap::PairsInOrder() const
{
    std::vector<std::pair<std::uint64_t, std::uint32_t>> order;   // (sequence, node)
    order.reserve(m_blocks.size());
    for (const auto& [node, block] : m_blocks)
        order.emplace_back(block.sequence, node);
    std::sort(order.begin(), order.end());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    for (const auto& [sequence, node] : order)
        for (std::uint32_t kid : m_blocks.at(node).kids)
            pairs.emplace_back(node, kid);
    return pairs;
}

}  // namespace mendarix
