// The salvage candidate, in stages: read the rebuilt file back, walk every page
// it lists with what it inherits, find the resources whose objects are missing,
// and append substitutes for them as an incremental update.
#include "Salvage.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <unordered_set>
#include <vector>

#include "DictionaryEntries.h"
#include "PdfSyntax.h"
#include "RebuiltFile.h"
#include "StagedFile.h"

namespace mendarix {
namespace {

constexpr std::size_t kMaxSubstitutes = 100000;   // bounds what one salvage may append
constexpr int kMaxTreeDepth = 256;
constexpr std::size_t kNodeRead = 1 << 20;

// A dictionary read from an object's text or from a value: its entries view
// into the text it keeps (so it is never copied or moved).
class Dictionary {
public:
    // From an object's text ("12 0 obj << ... >>") or from a value ("<< ... >>").
    explicit Dictionary(std::string text, bool isValue = false)
        : m_text(isValue ? "0 0 obj " + text : std::move(text)), m_entries(ReadDictionaryEntries(m_text))
    {
    }
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;

    const std::vector<DictionaryEntry>& Entries() const { return m_entries; }
    const DictionaryEntry* Find(std::string_view key) const
    {
        for (const DictionaryEntry& entry : m_entries)
            if (entry.key == key)
                return &entry;
        return nullptr;
    }

private:
    std::string m_text;
    std::vector<DictionaryEntry> m_entries;
};

// The substitute for a missing object of a resource category.
std::string Substitute(std::string_view category)
{
    if (category == "/Font")
        // No hint of the lost font survives in the rebuild: a serif text face, as
        // most documents' body text is, in the encoding most text uses.
        return "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>";
    if (category == "/XObject") {
        // Drawn into its unit square like an image: a light gray box shows
        // where the picture was.
        const std::string drawing = "0.85 g 0 0 1 1 re f";
        return "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Length " + std::to_string(drawing.size()) +
               " >>\nstream\n" + drawing + "\nendstream";
    }
    if (category == "/ExtGState")
        return "<< >>";
    if (category == "/ColorSpace")
        return "/DeviceRGB";
    return {};   // patterns, shadings, the rest: readers take a missing object as null
}

class SalvagePlan {
public:
    SalvagePlan(const RebuiltFile& file, YieldFn yield, void* context)
        : m_file(file), m_yield(yield), m_context(context)
    {
    }

    // Walks the page tree from the catalog; false on a stop.
    bool Walk()
    {
        const auto root = m_file.RootNumber();
        if (!root)
            return true;
        const Dictionary catalog(m_file.ObjectText(*root, kNodeRead));
        const DictionaryEntry* pages = catalog.Find("/Pages");
        const auto number = pages ? ReferenceNumber(pages->value) : std::nullopt;
        return !number || WalkNode(*number, std::string(), 0);
    }

    const std::map<std::uint32_t, std::string>& Substitutes() const { return m_substitutes; }

private:
    bool WalkNode(std::uint32_t number, std::string inheritedResources, int depth)
    {
        if (m_yield && m_yield(m_context))
            return false;
        if (depth > kMaxTreeDepth || !m_visited.insert(number).second)
            return true;
        const Dictionary node(m_file.ObjectText(number, kNodeRead));
        if (const DictionaryEntry* resources = node.Find("/Resources"))
            inheritedResources = std::string(resources->value);
        const DictionaryEntry* kids = node.Find("/Kids");
        if (!kids) {   // a page
            CheckResources(inheritedResources);
            return true;
        }
        // The array's values, read by the engine's one lexer; references are walked.
        const PdfSyntax array(kids->value);
        for (std::size_t at = array.SkipSpace(1); at < kids->value.size() && kids->value[at] != ']';) {
            const auto end = array.ValueEnd(at);
            if (!end)
                break;
            if (const auto kid = ReferenceNumber(kids->value.substr(at, *end - at)))
                if (!WalkNode(*kid, inheritedResources, depth + 1))
                    return false;
            at = array.SkipSpace(*end);
        }
        return true;
    }

    // The value of a dictionary entry, followed when it is a reference.
    std::string Resolved(std::string_view value) const
    {
        const auto number = ReferenceNumber(value);
        if (!number)
            return std::string(value);
        const std::string text = m_file.ObjectText(*number);
        const std::size_t obj = text.find("obj");
        return obj == std::string::npos ? std::string() : text.substr(obj + 3);
    }

    // The resource dictionary's categories, each a dictionary of names to
    // references: every reference to a missing object gets a substitute.
    void CheckResources(const std::string& resources)
    {
        const Dictionary categories(Resolved(resources), true);
        for (const DictionaryEntry& category : categories.Entries()) {
            const std::string substitute = Substitute(category.key);
            if (substitute.empty())
                continue;
            const Dictionary names(Resolved(category.value), true);
            for (const DictionaryEntry& resource : names.Entries()) {
                const auto number = ReferenceNumber(resource.value);
                if (number && !m_file.Holds(*number) && m_substitutes.size() < kMaxSubstitutes)
                    m_substitutes.emplace(*number, substitute);
            }
        }
    }

    const RebuiltFile& m_file;
    YieldFn m_yield;
    void* m_context;
    std::unordered_set<std::uint32_t> m_visited;
    std::map<std::uint32_t, std::string> m_substitutes;
};

}  // namespace

SalvageOutcome WriteSalvage(const std::string& rebuiltPath, const std::string& salvagePath, YieldFn yield,
                            void* yieldContext)
{
    SalvageOutcome outcome;
    RebuiltFile rebuilt;
    if (!rebuilt.Open(rebuiltPath) || rebuilt.Trailer().find("/Encrypt") != std::string::npos)
        return outcome;
    SalvagePlan plan(rebuilt, yield, yieldContext);
    if (!plan.Walk() || plan.Substitutes().empty())
        return outcome;

    // The rebuilt file byte for byte, then the update: the substitutes, a table
    // of their numbers only, and a trailer pointing back at the rebuild's table.
    StagedFile staged(salvagePath);
    BinaryFile out;
    if (!staged.Created() || !out.OpenForWriting(staged.TemporaryPath()))
        return outcome;
    std::string piece;
    for (std::uint64_t done = 0; done < rebuilt.Length();) {
        if (yield && yield(yieldContext))
            return outcome;
        piece.resize(static_cast<std::size_t>(std::min<std::uint64_t>(rebuilt.Length() - done, 1 << 20)));
        piece.resize(rebuilt.File().ReadAt(done, piece.data(), piece.size()));
        if (piece.empty())
            return outcome;
        out.Write(piece);
        done += piece.size();
    }
    out.Write(std::string("\n"));
    std::map<std::uint32_t, std::uint64_t> offsets;
    for (const auto& [number, body] : plan.Substitutes()) {
        offsets[number] = out.Position();
        out.Write(std::to_string(number) + " 0 obj\n" + body + "\nendobj\n");
    }
    const std::uint64_t xref = out.Position();
    std::string table = "xref\n";
    for (const auto& [number, offset] : offsets) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010llu 00000 n\r\n", static_cast<unsigned long long>(offset));
        table += std::to_string(number) + " 1\n" + entry;
    }
    const std::uint32_t size = std::max<std::uint32_t>(rebuilt.Size(), offsets.rbegin()->first + 1);
    table += "trailer\n<< /Size " + std::to_string(size) + " /Root " + std::to_string(*rebuilt.RootNumber()) +
             " 0 R /Prev " + std::to_string(rebuilt.XrefOffset()) + " >>\nstartxref\n" + std::to_string(xref) +
             "\n%%EOF\n";
    out.Write(table);
    out.Close();
    outcome.written = staged.Commit();
    outcome.substitutes = offsets.size();
    return outcome;
}

}  // namespace mendarix
