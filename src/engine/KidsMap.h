#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mendarix {

// Pairs (node, kid) read from old /Kids arrays. Reading a node's array again
// replaces all of that node's pairs, and the new pairs go to the end: so the
// pairs of one node always form one block, and blocks lie in the order of their
// last reading.
class KidsMap {
public:
    void Replace(std::uint32_t node, std::vector<std::uint32_t> kids);

    // The kids of node in array order; empty when it has none.
    const std::vector<std::uint32_t>& KidsOf(std::uint32_t node) const;

    // Every pair in map order.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> PairsInOrder() const;

private:
    struct Block {
        std::uint64_t sequence = 0;
        std::vector<std::uint32_t> kids;
    };
    std::unordered_map<std::uint32_t, Block> m_blocks;
    std::uint64_t m_nextSequence = 0;
};

}  // namespace mendarix
