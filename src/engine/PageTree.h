#pragma once

#include <cstdint>
#include <vector>

#include "engine/PageTreePlan.h"
#include "engine/RebuildContext.h"
#include "engine/SourceIndex.h"

namespace mendarix {

// What the plan stage decided: the new numbers, and the /Pages objects to
// write in their order.
struct TreePlan {
    std::uint32_t root = 0;      // the new page-tree root
    std::uint32_t catalog = 0;   // the catalog's new number
    std::vector<NodeWrite> nodes;
    bool complete = false;       // false after a stop: the root is not planned
};

// The plan stage: a new /Pages object under every number that pages or nodes
// name as their parent, and one new root above them; the old catalog is to take
// a new number pointing at that root. Page objects themselves are never
// renumbered.
TreePlan PlanPageTree(const RebuildContext& context, const SourceIndex& index);

}  // namespace mendarix
