// Step 3: a new /Pages object under every number that pages or nodes name as
// their parent, one new root above them, and the old catalog under a new number
// pointing at that root. Page objects themselves are never renumbered.
#include <algorithm>
#include <optional>
#include <unordered_map>

#include "engine/ByteText.h"
#include "engine/CorvanePdfParser.h"
#include "engine/PageTreeIndex.h"
#include "engine/PageTreePlan.h"
#include "engine/PdfSyntax.h"

namespace mendarix {
namespace {

// How much of the old catalog is read at once (its /Pages reference is looked
// for there); the rest, in an absurdly long catalog, is copied as it stands.
constexpr std::size_t kCatalogWindow = 64u << 20;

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

struct CatalogParts {
    std::size_t objEnd;    // just past the first "obj"
    std::size_t pagesAt;   // the "/Pages" after it
    std::size_t rAt;       // the first "R" after that
};

// Where the old catalog's /Pages reference lies, within the bytes read.
std::optional<CatalogParts> FindCatalogParts(std::string_view bytes)
{
    // A later "/Pages" or "obj" cannot have an "R" after it when the first has none,
    // so the first of each decides.
    const std::size_t obj = FindBytes(bytes, "obj");
    if (obj == std::string_view::npos)
        return std::nullopt;
    const std::size_t pages = FindBytes(bytes, "/Pages", obj);
    if (pages == std::string_view::npos)
        return std::nullopt;
    const std::size_t r = bytes.find('R', pages);
    if (r == std::string_view::npos)
        return std::nullopt;
    return CatalogParts{obj + 3, pages, r};
}

}  // namespace

// A page's /Parent is unusable when it is missing (or damaged past reading) or
// names a surviving object that is no page-tree node. Such a page goes under the
// first node whose old /Kids lists it, so that it keeps its place and what it
// inherits; only a page that no node lists is left for the parentless node. A
// /Parent naming a node that did not survive stays: the node is rebuilt.
void CCorvanePdfParser::AdoptListedPages()
{
    std::unordered_map<std::uint32_t, std::uint32_t> firstListedBy;
    for (const auto& [node, kid] : m_kidsMap.PairsInOrder())
        firstListedBy.emplace(kid, node);
    for (ObjectRow& page : m_pageTable) {
        const bool isNode = m_inheritedEntries.count(page.parent) != 0;
        const bool namesOtherObject =
            !isNode && (m_objectOffsets.Contains(page.parent) || m_catalogNumbers.count(page.parent) != 0);
        if (page.parent != 0 && !namesOtherObject)
            continue;
        const auto lister = firstListedBy.find(page.number);
        Diagnose(lister == firstListedBy.end() ? "page-without-parent" : "page-adopted", page.start, page.number,
                 std::string(namesOtherObject ? "page whose /Parent names no page-tree node"
                                              : "page without /Parent") +
                     (lister == firstListedBy.end() ? ": placed under a new node" : ": placed under the node listing it"));
        page.parent = lister != firstListedBy.end() ? lister->second : 0;
    }
}

void CCorvanePdfParser::BuildPageTree()
{
    AdoptListedPages();
    SortTable(m_pageTable);
    SortTable(m_nodeTable);

    // Every number the tables or the copies use or refer to lies below the new
    // root and catalog: a reference to an object the damage took never comes
    // to name one of them.
    const std::uint32_t largest = LargestNumber(
        m_nodeTable, LargestNumber(m_pageTable, std::max(m_objectOffsets.LargestNumber(), m_nLargestReference)));
    m_nNewRootNum = largest + 1;
    m_nCatalogNum = largest + 2;
    m_strCatalogNum = std::to_string(m_nCatalogNum);
    const std::uint32_t parentlessNode = largest + 3;

    const PageTreeIndex index(m_pageTable, m_nodeTable, m_kidsMap);
    const std::vector<std::uint32_t> tops = index.FindTops();
    std::vector<NodeWrite> plan;
    auto planNode = [&](std::uint32_t parent) {
        const NumberList kids = index.KidsOf(parent);
        const auto inherited = m_inheritedEntries.find(parent);
        plan.push_back({parent, kids.Items(), false, 0, index.ParentOf(parent, m_nNewRootNum),
                        inherited == m_inheritedEntries.end() ? std::vector<std::string>() : inherited->second});
    };

    // First pass: the parent of every page.
    NumberList firstPassParents;
    int lastShown = 0;
    for (std::size_t i = 0; i < m_pageTable.size(); ++i) {
        ShowProgress(i, m_pageTable.size(), lastShown);
        if (Yield())
            break;
        if (firstPassParents.Add(m_pageTable[i].parent))
            planNode(m_pageTable[i].parent);
    }

    // Second pass: the parent of every old intermediate node.
    NumberList secondPassParents;
    NumberList metNodes;
    lastShown = 0;
    for (std::size_t i = 0; i < m_nodeTable.size(); ++i) {
        ShowProgress(i, m_nodeTable.size(), lastShown);
        if (Yield())
            break;
        metNodes.Add(m_nodeTable[i].number);
        if (secondPassParents.Add(m_nodeTable[i].parent))
            planNode(m_nodeTable[i].parent);
    }

    const bool stopped = Yield();
    if (!stopped) {
        // Orphans: page parents that no old node names as its parent and that are
        // no old node themselves; they hang from the new root after the tops.
        std::vector<std::uint32_t> rootKids = index.ReorderTops(tops);
        std::vector<std::uint32_t> orphans;
        for (std::uint32_t parent : firstPassParents.Items())
            if (!secondPassParents.Contains(parent) && !metNodes.Contains(parent))
                orphans.push_back(parent);
        rootKids.insert(rootKids.end(), orphans.begin(), orphans.end());
        plan.push_back({m_nNewRootNum, std::move(rootKids), true, 0, 0, {}});
    }

    if (std::any_of(plan.begin(), plan.end(), [](const NodeWrite& node) { return node.number == 0; }))
        RenumberParentless(plan, parentlessNode);
    // Cuts /Parent cycles and double listings, and counts the pages each node holds.
    KeepTreeShape(
        plan, m_nNewRootNum,
        [&](std::uint32_t number) { return index.IsPageNumber(number) && m_objectOffsets.Contains(number); },
        [&](std::uint32_t page) {
            const std::uint32_t parent = index.PageParentOf(page);
            return parent == 0 ? parentlessNode : parent;
        });
    ParentsFromTree(plan, m_nNewRootNum);

    std::unordered_set<std::uint32_t> written;
    for (const NodeWrite& node : plan)
        written.insert(node.number);
    for (const NodeWrite& node : plan)
        WritePagesNode(node, written);
    if (!stopped)
        WriteCatalog(m_nNewRootNum);
}

void CCorvanePdfParser::WritePagesNode(const NodeWrite& node, const std::unordered_set<std::uint32_t>& written)
{
    m_objectOffsets.RecordObjectOffset(node.number, m_fileTarget.Position());
    std::string text = std::to_string(node.number) + " 0 obj\r\n<< \r\n/Type /Pages \r\n/Kids [ ";
    for (std::uint32_t kid : node.kids) {
        // Copied pages keep their generation; the nodes written here have 0.
        const std::uint32_t generation = written.count(kid) ? 0 : m_objectOffsets.GenerationOf(kid);
        text += std::to_string(kid) + ' ' + std::to_string(generation) + " R ";
    }
    text += "]\r\n/Count " + std::to_string(node.count) + " \r\n";
    for (const std::string& entry : node.inherited)
        text += entry + "\r\n";
    if (!node.isRoot)
        text += "/Parent " + std::to_string(node.parent) + " 0 R \r\n";
    text += ">>\r\nendobj\r\n";
    WriteText(text);
}

// The catalog takes a new number: in an encrypted file its strings are
// encrypted again for that number (decrypted first when they come from a plain
// object), when the empty password gives the key; else they stay as they are.
std::string CCorvanePdfParser::EncryptedForNewNumber(const std::string& text, const std::string& oldObject)
{
    const StandardSecurity* security = m_marks.m_nEncryptMark != 0 ? Security() : nullptr;
    if (!security)
        return text;
    if (m_bCatalogTextPlain)
        return EncryptStrings(text, *security, m_nCatalogNum, 0);
    const auto oldNumber = ReadUnsigned(PdfSyntax(oldObject).TokenAt(0));
    if (!oldNumber)
        return text;
    const std::uint32_t oldGeneration = HeaderGeneration(oldObject);
    return TransformStrings(text, [&](const std::string& bytes) {
        return security->Encrypt(m_nCatalogNum, 0,
                                 security->Decrypt(static_cast<std::uint32_t>(*oldNumber), oldGeneration, bytes));
    });
}

void CCorvanePdfParser::WriteCatalog(std::uint32_t root)
{
    m_objectOffsets.RecordObjectOffset(m_nCatalogNum, m_fileTarget.Position());
    const std::string number = std::to_string(m_nCatalogNum);
    const std::string pages = "/Pages " + std::to_string(root) + " 0 R";
    // The old catalog keeps every entry but its /Pages reference, old "endobj"
    // included, however long it is.
    if (m_catalogText || m_nCatalogStart != 0) {
        const std::string head = m_catalogText ? *m_catalogText
                                               : ReadSource(m_nCatalogStart, std::min<std::size_t>(m_nCatalogLength, kCatalogWindow));
        if (const auto parts = FindCatalogParts(head)) {
            std::string text = number + " 0 obj" + head.substr(parts->objEnd, parts->pagesAt - parts->objEnd) + pages +
                               head.substr(parts->rAt + 1);
            text = EncryptedForNewNumber(text, head);
            WriteText(text);
            if (!m_catalogText)
                for (std::uint64_t done = head.size(); done < m_nCatalogLength;) {
                    const std::string more = ReadSource(static_cast<std::uint32_t>(m_nCatalogStart + done),
                                                        std::min<std::uint64_t>(m_nCatalogLength - done, 1u << 20));
                    if (more.empty())
                        break;
                    WriteText(more);
                    done += more.size();
                }
            WriteText("\r\n");
            return;
        }
    }
    WriteText(number + " 0 obj\r\n<< \r\n/Type /Catalog \r\n" + pages + "\r\n>> \r\nendobj\r\n");
}

}  // namespace mendarix
