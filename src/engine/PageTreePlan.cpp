#include "engine/PageTreePlan.h"

#include <unordered_map>
#include <unordered_set>

#include "engine/NumberSet.h"

namespace mendarix {

void RenumberParentless(std::vector<NodeWrite>& plan, std::uint32_t freshNumber)
{
    auto renumber = [freshNumber](std::uint32_t& number) {
        if (number == 0)
            number = freshNumber;
    };
    // Number, parent and kids must change together, or a link to the renumbered node would still
    // say 0. The root's parent may change as well, which does no harm because it is unused.
    for (NodeWrite& node : plan) {
        renumber(node.number);
        renumber(node.parent);
        for (std::uint32_t& kid : node.kids)
            renumber(kid);
    }
}

std::size_t KeepTreeShape(std::vector<NodeWrite>& plan, std::uint32_t root,
                   const std::function<bool(std::uint32_t)>& isCopiedPage,
                   const std::function<std::uint32_t(std::uint32_t)>& ownParentOf)
{
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> kidsOf;   // as planned
    std::unordered_set<std::uint32_t> listedKids;   // nodes whose kids an old array lists
    std::vector<std::uint32_t> order;
    for (const NodeWrite& node : plan)
        if (kidsOf.emplace(node.number, node.kids).second) {
            order.push_back(node.number);
            if (node.kidsListed)
                listedKids.insert(node.number);
        }

    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> keptKids;
    std::vector<std::uint32_t> postOrder;   // every kept node after the nodes below it
    std::unordered_set<std::uint32_t> reached;
    NumberSet inTree;        // pages the tree below the root lists
    NumberSet arrayListed;   // of those, pages an old array there lists
    std::unordered_map<std::uint32_t, std::uint32_t> keeperOf;   // page kept at one place -> its node
    bool fromRoot = false;
    std::size_t listingsCut = 0;

    // Depth first without recursion, so that a deep old tree cannot exhaust the stack.
    auto walkFrom = [&](std::uint32_t start) {
        if (!reached.insert(start).second)
            return;
        struct Frame {
            std::uint32_t node;
            std::size_t next;
        };
        std::vector<Frame> stack{{start, 0}};
        keptKids[start];
        while (!stack.empty()) {
            Frame& frame = stack.back();
            const std::vector<std::uint32_t>& kids = kidsOf[frame.node];
            if (frame.next == kids.size()) {
                postOrder.push_back(frame.node);
                stack.pop_back();
                continue;
            }
            const std::uint32_t node = frame.node;
            const std::uint32_t kid = kids[frame.next++];
            if (!kidsOf.count(kid)) {
                if (!isCopiedPage(kid))
                    continue;
                if (fromRoot) {
                    inTree.Insert(kid);
                    if (listedKids.count(node))
                        arrayListed.Insert(kid);
                } else if (inTree.Contains(kid)) {
                    continue;
                }
                // Kept at one place, unless an array lists it: the node its own
                // /Parent names, else the first that lists it.
                const auto [keeper, first] = keeperOf.emplace(kid, node);
                if (!first && ownParentOf(kid) == node)
                    keeper->second = node;
                keptKids[node].push_back(kid);
            } else if (reached.insert(kid).second) {
                keptKids[node].push_back(kid);
                keptKids[kid];
                stack.push_back({kid, 0});
            } else if (fromRoot) {
                ++listingsCut;
            }
        }
    };
    fromRoot = true;
    if (kidsOf.count(root))
        walkFrom(root);
    fromRoot = false;
    for (std::uint32_t number : order)
        walkFrom(number);

    // A page arrays list at each of their listings, any other once under its
    // keeper; then the pages below every node, counted from the bottom up.
    std::unordered_map<std::uint32_t, std::uint32_t> pagesBelow;
    for (std::uint32_t number : postOrder) {
        std::vector<std::uint32_t>& kids = keptKids[number];
        std::unordered_set<std::uint32_t> placed;
        std::erase_if(kids, [&](std::uint32_t kid) {
            if (arrayListed.Contains(kid))
                return !listedKids.count(number);
            const auto keeper = keeperOf.find(kid);
            return keeper != keeperOf.end() && (keeper->second != number || !placed.insert(kid).second);
        });
        std::uint32_t pages = 0;
        for (std::uint32_t kid : kids)
            pages += kidsOf.count(kid) ? pagesBelow[kid] : 1;
        pagesBelow[number] = pages;
    }

    for (NodeWrite& node : plan) {
        node.kids = keptKids[node.number];
        node.count = pagesBelow[node.number];
    }
    return listingsCut;
}

void ParentsFromTree(std::vector<NodeWrite>& plan, std::uint32_t root)
{
    // Needed for nodes that nobody keeps: their planned parent is good only if it is written too.
    // A planned parent of 0 that was not renumbered fails this test and becomes the root.
    std::unordered_set<std::uint32_t> written;
    std::unordered_map<std::uint32_t, std::uint32_t> keptBy;
    for (const NodeWrite& node : plan) {
        written.insert(node.number);
        for (std::uint32_t kid : node.kids)
            keptBy.emplace(kid, node.number);
    }
    for (NodeWrite& node : plan) {
        if (node.isRoot)
            continue;
        if (const auto holder = keptBy.find(node.number); holder != keptBy.end())
            node.parent = holder->second;
        else if (!written.count(node.parent))
            node.parent = root;
    }
}

}  // namespace mendarix
