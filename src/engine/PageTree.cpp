// The plan stage: which /Pages objects the new page tree has, under which
// numbers, with which kids.
#include <algorithm>
#include <unordered_map>

#include "engine/NumberSet.h"
#include "engine/PageTree.h"
#include "engine/PageTreeIndex.h"

namespace mendarix {
namespace {

void SortTable(std::vector<ObjectRow>& table)
{
    std::stable_sort(table.begin(), table.end(),
                     [](const ObjectRow& a, const ObjectRow& b) { return a.number < b.number; });
}

std::uint32_t LargestNumber(const std::vector<ObjectRow>& table, std::uint32_t largest)
{
    for (const ObjectRow& row : table)
        largest = std::max({largest, row.number, row.parent});
    return largest;
}

// A page's /Parent is unusable when it is missing (or damaged past reading) or
// names a surviving object that is no page-tree node. Such a page goes under the
// first node whose old /Kids lists it, so that it keeps its place and what it
// inherits; only a page that no node lists is left for the parentless node. A
// /Parent naming a node that did not survive stays: the node is rebuilt.
void AdoptListedPages(const RebuildContext& context, const SourceIndex& index, std::vector<ObjectRow>& pages)
{
    std::unordered_map<std::uint32_t, std::uint32_t> firstListedBy;
    for (const auto& [node, kid] : index.kids.PairsInOrder())
        firstListedBy.emplace(kid, node);
    for (ObjectRow& page : pages) {
        const bool isNode = index.inheritedEntries.count(page.parent) != 0;
        const bool namesOtherObject =
            !isNode && (index.copies.Contains(page.parent) || index.catalogNumbers.count(page.parent) != 0);
        if (page.parent != 0 && !namesOtherObject)
            continue;
        const auto lister = firstListedBy.find(page.number);
        context.Diagnose(lister == firstListedBy.end() ? DiagnosticCode::PageWithoutParent : DiagnosticCode::PageAdopted,
                         page.start, page.number,
                         std::string(namesOtherObject ? "page whose /Parent names no page-tree node"
                                                      : "page without /Parent") +
                             (lister == firstListedBy.end() ? ": placed under a new node"
                                                            : ": placed under the node listing it"));
        page.parent = lister != firstListedBy.end() ? lister->second : 0;
    }
}

// Listings in the old /Kids arrays of a node by itself or by a node below it:
// a loop a reader of the source meets, whatever the plan keeps of it.
std::size_t LoopsInOldArrays(const KidsMap& kids)
{
    NumberSet reached, done;   // reached and not done: on the walk's way down
    std::size_t loops = 0;
    for (const auto& [top, unused] : kids.PairsInOrder()) {
        if (!reached.Insert(top))
            continue;
        struct Frame {
            std::uint32_t node;
            std::size_t next;
        };
        std::vector<Frame> stack{{top, 0}};
        while (!stack.empty()) {
            Frame& frame = stack.back();
            const std::vector<std::uint32_t>& listed = kids.KidsOf(frame.node);
            if (frame.next == listed.size()) {
                done.Insert(frame.node);
                stack.pop_back();
                continue;
            }
            const std::uint32_t kid = listed[frame.next++];
            if (reached.Insert(kid))
                stack.push_back({kid, 0});
            else if (!done.Contains(kid))
                ++loops;
        }
    }
    return loops;
}

}  // namespace

TreePlan PlanPageTree(const RebuildContext& context, const SourceIndex& index)
{
    std::vector<ObjectRow> pageTable = index.pages;
    std::vector<ObjectRow> nodeTable = index.nodes;
    AdoptListedPages(context, index, pageTable);
    SortTable(pageTable);
    SortTable(nodeTable);

    // Every number the tables or the copies use or refer to lies below the new
    // root and catalog: a reference to an object the damage took never comes
    // to name one of them.
    const std::uint32_t largest = LargestNumber(
        nodeTable, LargestNumber(pageTable, std::max(index.copies.LargestNumber(), index.largestReference)));
    TreePlan tree;
    tree.root = largest + 1;
    tree.catalog = largest + 2;
    const std::uint32_t parentlessNode = largest + 3;

    const PageTreeIndex oldTree(pageTable, nodeTable, index.kids);
    const std::vector<std::uint32_t> tops = oldTree.FindTops();
    std::vector<NodeWrite>& plan = tree.nodes;
    auto planNode = [&](std::uint32_t parent) {
        bool listed = false;
        std::vector<std::uint32_t> kids = oldTree.KidsOf(parent, listed);
        const auto inherited = index.inheritedEntries.find(parent);
        plan.push_back({parent, std::move(kids), false, 0, oldTree.ParentOf(parent, tree.root),
                        inherited == index.inheritedEntries.end() ? std::vector<std::string>() : inherited->second,
                        listed});
    };

    // First pass: the parent of every page.
    NumberList firstPassParents;
    int lastShown = 0;
    for (std::size_t i = 0; i < pageTable.size(); ++i) {
        context.ShowProgress(i, pageTable.size(), lastShown);
        if (context.StopRequested())
            break;
        if (firstPassParents.Add(pageTable[i].parent))
            planNode(pageTable[i].parent);
    }

    // Second pass: the parent of every old intermediate node.
    NumberList secondPassParents;
    NumberList metNodes;
    lastShown = 0;
    for (std::size_t i = 0; i < nodeTable.size(); ++i) {
        context.ShowProgress(i, nodeTable.size(), lastShown);
        if (context.StopRequested())
            break;
        metNodes.Add(nodeTable[i].number);
        if (secondPassParents.Add(nodeTable[i].parent))
            planNode(nodeTable[i].parent);
    }

    const bool stopped = context.StopRequested();
    if (!stopped) {
        // Orphans: page parents that no old node names as its parent and that are
        // no old node themselves; they hang from the new root after the tops.
        std::vector<std::uint32_t> rootKids = oldTree.ReorderTops(tops);
        std::vector<std::uint32_t> orphans;
        for (std::uint32_t parent : firstPassParents.Items())
            if (!secondPassParents.Contains(parent) && !metNodes.Contains(parent))
                orphans.push_back(parent);
        rootKids.insert(rootKids.end(), orphans.begin(), orphans.end());
        plan.push_back({tree.root, std::move(rootKids), true, 0, 0, {}});
        tree.complete = true;
    }

    if (std::any_of(plan.begin(), plan.end(), [](const NodeWrite& node) { return node.number == 0; }))
        RenumberParentless(plan, parentlessNode);
    // Cuts /Parent cycles and double listings, and counts the pages each node holds.
    const std::size_t listingsCut = KeepTreeShape(
        plan, tree.root,
        [&](std::uint32_t number) { return oldTree.IsPageNumber(number) && index.copies.Contains(number); },
        [&](std::uint32_t page) {
            const std::uint32_t parent = oldTree.PageParentOf(page);
            return parent == 0 ? parentlessNode : parent;
        });
    if (const std::size_t cut = std::max(listingsCut, LoopsInOldArrays(index.kids)); cut > 0)
        context.Diagnose(DiagnosticCode::TreeListingCut, 0, 0,
                         std::to_string(cut) + " listing(s) of a page-tree node below itself or a second time: left out");
    ParentsFromTree(plan, tree.root);
    return tree;
}


}  // namespace mendarix
