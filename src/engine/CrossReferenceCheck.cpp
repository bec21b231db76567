#include "engine/CrossReferenceCheck.h"

#include <algorithm>
#include <string>

#include "engine/PdfSyntax.h"

namespace mendarix {
namespace {

constexpr std::size_t kStartxrefRead = 2048;            // where the last startxref lies
constexpr std::size_t kEntryObjectRead = 64;            // an object's "N G obj", and more
constexpr std::size_t kTableRead = 1u << 20;     // a table's entries read at once
constexpr std::size_t kMostEntriesChecked = 1u << 20;

std::string ReadText(const BinaryFile& source, std::uint64_t offset, std::size_t count)
{
    std::string text(count, '\0');
    text.resize(source.ReadAt(offset, text.data(), count));
    return text;
}

Diagnostic Damage(std::uint64_t offset, std::uint32_t object, std::string message)
{
    return {DiagnosticCode::XrefDamaged, offset, object, std::move(message)};
}

// The in-use entries of a table ("xref", then "first count" subsections of
// 20-byte entries) that do not point at their own object's header.
void CheckTable(const BinaryFile& source, std::uint64_t at, std::vector<Diagnostic>& found)
{
    const std::string text = ReadText(source, at, kTableRead);
    const PdfSyntax syntax(text);
    std::size_t position = syntax.SkipSpace(4);   // past "xref"
    std::size_t checked = 0;
    while (checked < kMostEntriesChecked) {
        const auto first = ReadUnsigned(syntax.TokenAt(position));
        if (!first)
            break;   // "trailer", or the end of what was read
        const std::size_t afterFirst = syntax.SkipSpace(syntax.TokenEnd(position));
        const auto count = ReadUnsigned(syntax.TokenAt(afterFirst));
        if (!count) {
            found.push_back(Damage(at + position, 0, "cross-reference subsection without its count"));
            return;
        }
        position = syntax.SkipSpace(syntax.TokenEnd(afterFirst));
        for (std::uint64_t i = 0; i < *count && checked < kMostEntriesChecked; ++i, ++checked) {
            const std::string_view entry = std::string_view(text).substr(position, 18);
            const auto offset = ReadUnsigned(syntax.TokenAt(position));
            const std::size_t afterOffset = syntax.SkipSpace(syntax.TokenEnd(position));
            const std::size_t afterGeneration = syntax.SkipSpace(syntax.TokenEnd(afterOffset));
            const std::string_view kind = syntax.TokenAt(afterGeneration);
            if (!offset || (kind != "n" && kind != "f") || entry.size() < 18) {
                found.push_back(Damage(at + position, static_cast<std::uint32_t>(*first + i),
                                       "cross-reference entry that does not read as one"));
                return;
            }
            position = syntax.SkipSpace(syntax.TokenEnd(afterGeneration));
            if (kind == "f")
                continue;
            const std::string header = ReadText(source, *offset, kEntryObjectRead);
            const PdfSyntax object(header);
            if (!ReadsAsObjectHeader(header) || ReadUnsigned(object.TokenAt(object.SkipSpace(0))) != *first + i)
                found.push_back(Damage(*offset, static_cast<std::uint32_t>(*first + i),
                                       "cross-reference entry that points where its object is not"));
        }
    }
}

}  // namespace

std::vector<Diagnostic> CheckCrossReference(const BinaryFile& source)
{
    std::vector<Diagnostic> found;
    const std::uint64_t length = source.Length();
    const std::uint64_t tailStart = length > kStartxrefRead ? length - kStartxrefRead : 0;
    const std::string tail = ReadText(source, tailStart, kStartxrefRead);
    const std::size_t startxref = tail.rfind("startxref");
    if (startxref == std::string::npos) {
        found.push_back(Damage(0, 0, "no startxref at the end of the file: readers must reconstruct its table"));
        return found;
    }
    const PdfSyntax syntax(tail);
    const auto at = ReadUnsigned(syntax.TokenAt(syntax.SkipSpace(startxref + 9)));
    if (!at || *at >= length) {
        found.push_back(Damage(tailStart + startxref, 0, "startxref names no place in the file"));
        return found;
    }
    const std::string section = ReadText(source, *at, kEntryObjectRead);
    if (section.compare(0, 4, "xref") == 0)
        CheckTable(source, *at, found);
    else if (!ReadsAsObjectHeader(section))
        found.push_back(Damage(*at, 0, "startxref points at neither a table nor a cross-reference stream"));
    return found;
}

}  // namespace mendarix
