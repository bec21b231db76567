// The rebuild's stages run alone: the copy stage on a source, the plan stage on
// an index made by hand.
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "EngineTestSupport.h"
#include "PdfFixtures.h"
#include "engine/ObjectCopy.h"
#include "engine/PageTree.h"

namespace mendarix {
namespace {

// One source opened for the stages, and a target for them to write.
struct StageFiles {
    test::TempDir dir;
    BinaryFile source;
    BinaryFile target;
    Diagnostics diagnostics;

    explicit StageFiles(const std::string& bytes)
    {
        test::WriteFile(dir / "source.pdf", bytes);
        EXPECT_TRUE(source.OpenForReading(dir / "source.pdf"));
        EXPECT_TRUE(target.OpenForWriting(dir / "target.pdf"));
    }
    RebuildContext Context(const StopToken* stop = nullptr)
    {
        return {source, static_cast<std::uint32_t>(source.Length()), target, stop, nullptr, &diagnostics};
    }
};

using Rows = std::vector<std::pair<std::uint32_t, std::uint32_t>>;   // (number, parent)
Rows NumbersAndParents(const std::vector<ObjectRow>& table)
{
    Rows rows;
    for (const ObjectRow& row : table)
        rows.emplace_back(row.number, row.parent);
    return rows;
}

// A catalog, an old root (2) over a node (4) over two pages, one of which lost
// its /Parent; the same objects as plain objects or packed in an object stream.
const std::map<int, std::string> kTree = {
    {1, "<< /Type /Catalog /Pages 2 0 R >>"},
    {2, "<< /Type /Pages /Kids [4 0 R] /Count 2 /MediaBox [0 0 300 100] >>"},
    {4, "<< /Type /Pages /Parent 2 0 R /Kids [10 0 R 12 0 R] /Count 2 /Rotate 90 >>"},
    {10, "<< /Type /Page /Parent 4 0 R /Contents 30 0 R >>"},
    {12, "<< /Type /Page >>"},
};

std::string PlainSource()
{
    std::string pdf = "%PDF-1.4\n";
    for (const auto& [number, body] : kTree)
        pdf += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    return pdf;
}

std::string StreamSource()
{
    return "%PDF-1.5\n" + test::ObjectStreamObject(3, kTree) + "\n";
}

TEST(RebuildStages, CopyGathersPlainAndStreamObjectsByOneRule)
{
    for (const std::string& source : {PlainSource(), StreamSource()}) {
        StageFiles files(source);
        const RebuildContext context = files.Context();
        const SourceIndex index = CopyObjects(context, ScanTokens(context), nullptr);
        SCOPED_TRACE(source.substr(0, 8));

        EXPECT_EQ(NumbersAndParents(index.pages), (Rows{{10, 4}, {12, 0}}));
        // The old root has no /Parent: the new root takes its place, and it has no row.
        EXPECT_EQ(NumbersAndParents(index.nodes), (Rows{{4, 2}}));
        EXPECT_EQ(index.kids.KidsOf(2), (std::vector<std::uint32_t>{4}));
        EXPECT_EQ(index.kids.KidsOf(4), (std::vector<std::uint32_t>{10, 12}));
        EXPECT_EQ(index.inheritedEntries.at(2), (std::vector<std::string>{"/MediaBox [0 0 300 100]"}));
        EXPECT_EQ(index.inheritedEntries.at(4), (std::vector<std::string>{"/Rotate 90"}));
        EXPECT_EQ(index.catalogNumbers, (std::unordered_set<std::uint32_t>{1}));
        EXPECT_TRUE(index.catalog.Found());
        // Pages are copied; nodes and the catalog holding "/Pages" are written anew.
        for (std::uint32_t number : {10u, 12u})
            EXPECT_TRUE(index.copies.Contains(number)) << number;
        for (std::uint32_t number : {1u, 2u, 4u})
            EXPECT_FALSE(index.copies.Contains(number)) << number;
        EXPECT_EQ(index.largestReference, 30u);
    }
}

TEST(RebuildStages, PlanFromAnIndexAlone)
{
    SourceIndex index;
    index.pages = {{10, 100, 150, 4}, {12, 160, 190, 0}};
    index.nodes = {{4, 40, 90, 2}};
    index.kids.Replace(2, {4});
    index.kids.Replace(4, {10, 12});
    index.inheritedEntries[2] = {"/MediaBox [0 0 300 100]"};
    index.inheritedEntries[4] = {};
    index.copies.RecordObjectOffset(10, 9);
    index.copies.RecordObjectOffset(12, 60);
    index.largestReference = 30;   // a content stream the damage took

    StageFiles files("");
    const TreePlan plan = PlanPageTree(files.Context(), index);
    // New numbers lie above every number copied or referred to.
    EXPECT_EQ(plan.root, 31u);
    EXPECT_EQ(plan.catalog, 32u);
    EXPECT_TRUE(plan.complete);
    using Node = std::tuple<std::uint32_t, std::vector<std::uint32_t>, std::uint32_t, std::uint32_t, bool>;
    std::vector<Node> nodes;
    for (const NodeWrite& node : plan.nodes)
        nodes.emplace_back(node.number, node.kids, node.parent, node.count, node.isRoot);
    EXPECT_EQ(nodes, (std::vector<Node>{{4, {10, 12}, 2, 2, false}, {2, {4}, 31, 2, false}, {31, {2}, 0, 2, true}}));
    EXPECT_EQ(plan.nodes[1].inherited, index.inheritedEntries[2]);
    // The page without /Parent went under the node listing it.
    EXPECT_EQ(files.diagnostics.Entries(),
              (std::vector<Diagnostic>{{DiagnosticCode::PageAdopted, 160, 12, "page without /Parent: placed under the node listing it"}}));

    // Stopped, the plan has no root: no catalog is to point at one.
    StopToken stop;
    stop.Request();
    const TreePlan stopped = PlanPageTree(files.Context(&stop), index);
    EXPECT_FALSE(stopped.complete);
    for (const NodeWrite& node : stopped.nodes)
        EXPECT_FALSE(node.isRoot);
}

}  // namespace
}  // namespace mendarix
