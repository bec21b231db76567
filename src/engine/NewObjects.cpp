// The write stage's new objects: the planned /Pages objects and the catalog
// under its new number.
#include <optional>
#include <unordered_set>

#include "engine/ByteText.h"
#include "engine/DictionaryEntries.h"
#include "engine/NewObjects.h"
#include "engine/PdfSyntax.h"

namespace mendarix {
namespace {

// How much of the old catalog is read at once (its /Pages reference is looked
// for there); the rest, in an absurdly long catalog, is copied as it stands.
constexpr std::size_t kCatalogWindow = 64u << 20;

void WritePagesNode(const RebuildContext& context, const NodeWrite& node,
                    const std::unordered_set<std::uint32_t>& planned, ObjectOffsetMap& written)
{
    written.RecordObjectOffset(node.number, context.target.Position());
    std::string text = std::to_string(node.number) + " 0 obj\r\n<< \r\n/Type /Pages \r\n/Kids [ ";
    for (std::uint32_t kid : node.kids) {
        // Copied pages keep their generation; the nodes written here have 0.
        const std::uint32_t generation = planned.count(kid) ? 0 : written.GenerationOf(kid);
        text += std::to_string(kid) + ' ' + std::to_string(generation) + " R ";
    }
    text += "]\r\n/Count " + std::to_string(node.count) + " \r\n";
    for (const std::string& entry : node.inherited)
        text += entry + "\r\n";
    if (!node.isRoot)
        text += "/Parent " + std::to_string(node.parent) + " 0 R \r\n";
    text += ">>\r\nendobj\r\n";
    context.target.Write(text);
}

// The catalog takes a new number: in an encrypted file its strings are
// encrypted again for that number (decrypted first when they come from a plain
// object), when the empty password gives the key; else they stay as they are.
std::string EncryptedForNewNumber(const std::string& text, const std::string& oldObject, bool textPlain,
                                  const StandardSecurity* security, std::uint32_t number)
{
    if (!security)
        return text;
    if (textPlain)
        return EncryptStrings(text, *security, number, 0);
    const auto oldNumber = ReadUnsigned(PdfSyntax(oldObject).TokenAt(0));
    if (!oldNumber)
        return text;
    const std::uint32_t oldGeneration = HeaderGeneration(oldObject);
    return TransformStrings(text, [&](const std::string& bytes) {
        return security->Encrypt(number, 0,
                                 security->Decrypt(static_cast<std::uint32_t>(*oldNumber), oldGeneration, bytes));
    });
}

}  // namespace

void WritePageTree(const RebuildContext& context, const TreePlan& plan, ObjectOffsetMap& written)
{
    std::unordered_set<std::uint32_t> planned;
    for (const NodeWrite& node : plan.nodes)
        planned.insert(node.number);
    for (const NodeWrite& node : plan.nodes)
        WritePagesNode(context, node, planned, written);
}

void WriteCatalog(const RebuildContext& context, const CatalogSource& catalog, const StandardSecurity* security,
                  const TreePlan& plan, ObjectOffsetMap& written)
{
    written.RecordObjectOffset(plan.catalog, context.target.Position());
    const std::string number = std::to_string(plan.catalog);
    const std::string pages = "/Pages " + std::to_string(plan.root) + " 0 R";
    // The old catalog keeps every entry but its /Pages reference, old "endobj"
    // included, however long it is.
    if (catalog.Found()) {
        const std::string head =
            catalog.text ? *catalog.text
                         : context.ReadSource(catalog.start, std::min<std::size_t>(catalog.length, kCatalogWindow));
        // A dictionary that never closes (a string or array left open) takes
        // every object after it with it in a reader: the entries that read
        // are written, and nothing of the rest.
        std::size_t dictionaryEnd = 0;
        const std::vector<DictionaryEntry> entries = ReadDictionaryEntries(head, &dictionaryEnd);
        const bool whole = catalog.text || head.size() == catalog.length;
        if (whole && dictionaryEnd == std::string::npos && head.find("obj") != std::string::npos) {
            std::string text = number + " 0 obj\r\n<< ";
            for (const DictionaryEntry& entry : entries)
                if (entry.key != "/Pages")
                    text += std::string(entry.entry) + "\r\n";
            text += pages + "\r\n>>\r\nendobj\r\n";
            context.target.Write(EncryptedForNewNumber(text, head, catalog.textPlain, security, plan.catalog));
            context.Diagnose(DiagnosticCode::CatalogMended, catalog.start, 0,
                             "catalog whose dictionary does not close: written with the " +
                                 std::to_string(entries.size()) + " entries that read");
            return;
        }
        if (const auto parts = FindCatalogPagesReference(head)) {
            const std::string text = number + " 0 obj" + head.substr(parts->objEnd, parts->pagesAt - parts->objEnd) +
                                     pages + head.substr(parts->rAt + 1);
            context.target.Write(EncryptedForNewNumber(text, head, catalog.textPlain, security, plan.catalog));
            if (!catalog.text)
                for (std::uint64_t done = head.size(); done < catalog.length;) {
                    const std::string more = context.ReadSource(static_cast<std::uint32_t>(catalog.start + done),
                                                                std::min<std::uint64_t>(catalog.length - done, 1u << 20));
                    if (more.empty())
                        break;
                    context.target.Write(more);
                    done += more.size();
                }
            context.target.Write("\r\n");
            return;
        }
    }
    context.target.Write(number + " 0 obj\r\n<< \r\n/Type /Catalog \r\n" + pages + "\r\n>> \r\nendobj\r\n");
}

}  // namespace mendarix
