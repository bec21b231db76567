#include "engine/ReadBack.h"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <vector>

#include "engine/DictionaryEntries.h"
#include "engine/NumberSet.h"
#include "engine/PdfSyntax.h"

namespace mendarix {
namespace {

// A catalog keeps every entry the damaged file's had, however long.
constexpr std::size_t kCatalogRead = 256u << 20;
// The text of the tree's objects kept for the salvage, all together.
constexpr std::size_t kTreeTextKept = 32u << 20;

// The object's entries when its text begins with "number G obj" by PDF
// syntax and a dictionary follows; nothing otherwise.
std::optional<std::vector<DictionaryEntry>> ObjectDictionary(const RebuiltFile& file, std::uint32_t number,
                                                             std::string& text, bool whole,
                                                             std::optional<std::size_t> limit = {})
{
    text = limit ? file.ObjectText(number, *limit) : file.TreeObjectText(number);
    const PdfSyntax syntax(text);
    const std::size_t at = syntax.SkipSpace(0);
    if (!ReadsAsObjectHeader(text) || ReadUnsigned(syntax.TokenAt(at)) != number)
        return std::nullopt;
    // The header's keyword is the first "obj" from its number on; a dictionary follows it.
    if (text.compare(syntax.SkipSpace(text.find("obj", at) + 3), 2, "<<") != 0)
        return std::nullopt;
    // With `whole`, a dictionary that never closes (a string or array left
    // open) is no object: a reader opens no file whose catalog or tree root
    // is such. A page's that does not close is the salvage's to mend.
    std::size_t dictionaryEnd = 0;
    std::vector<DictionaryEntry> entries = ReadDictionaryEntries(text, &dictionaryEnd);
    if (whole && dictionaryEnd == std::string::npos)
        return std::nullopt;
    return entries;
}

std::string_view ValueOf(const std::vector<DictionaryEntry>& entries, std::string_view key)
{
    const DictionaryEntry* entry = FindEntry(entries, key);
    return entry ? entry->value : std::string_view();
}

}  // namespace

ReadBackResult ReadBack(const RebuiltFile& file)
{
    ReadBackResult result;
    const std::optional<std::uint32_t> root = file.RootNumber();
    std::string text;
    if (!root || !file.Holds(*root)) {
        result.problem = "the trailer's /Root names no object of the file";
        return result;
    }
    const auto catalog = ObjectDictionary(file, *root, text, true, std::min<std::uint64_t>(file.Length(), kCatalogRead));
    if (!catalog) {
        result.problem = "the catalog, object " + std::to_string(*root) + ", does not read as an object";
        return result;
    }
    const std::optional<std::uint32_t> tree = ReferenceNumber(ValueOf(*catalog, "/Pages"));
    if (!tree) {
        result.problem = "the catalog names no page tree";
        return result;
    }
    // Depth first, each node once: the pages a reader walking the tree finds,
    // a page as often as the tree lists it.
    std::vector<std::uint32_t> pending{*tree};
    std::unordered_set<std::uint32_t> seen;
    NumberSet pageNumbers;
    std::size_t textKept = 0;
    while (!pending.empty()) {
        const std::uint32_t number = pending.back();
        pending.pop_back();
        if (pageNumbers.Contains(number)) {
            ++result.pages;
            continue;
        }
        if (!file.Holds(number) || !seen.insert(number).second)
            continue;
        // Read into where it is kept: the entries view into that text.
        auto read = std::make_unique<TreeDictionary>();
        auto node = ObjectDictionary(file, number, read->text, number == *tree);
        if (!node) {
            if (number == *tree) {
                result.problem = "the page tree's root, object " + std::to_string(number) + ", does not read as an object";
                return result;
            }
            continue;
        }
        // As readers take them: by /Type, and without one a node lists kids.
        const std::string_view type = ValueOf(*node, "/Type");
        if (type == "/Pages" || (type != "/Page" && FindEntry(*node, "/Kids"))) {
            const std::vector<std::uint32_t> kids = ReferencesIn(ValueOf(*node, "/Kids"));
            pending.insert(pending.end(), kids.rbegin(), kids.rend());
        } else {
            pageNumbers.Insert(number);
            ++result.pages;
        }
        if (textKept + read->text.size() <= kTreeTextKept) {
            textKept += read->text.size();
            read->entries = std::move(*node);
            result.treeDictionaries.emplace(number, std::move(read));
        }
    }
    result.opens = true;
    return result;
}

}  // namespace mendarix
