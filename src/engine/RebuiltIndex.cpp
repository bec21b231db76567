#include "engine/RebuiltIndex.h"

#include <algorithm>
#include <string_view>

#include "engine/DictionaryEntries.h"
#include "engine/PdfSyntax.h"
#include "engine/RebuiltFile.h"   // ReferenceNumber
#include "engine/SourceIndex.h"   // kMaxObjectNumber

namespace mendarix {
namespace {

constexpr std::size_t kTailRead = 4096;
// The trailer's entries taken from the source are a few thousand bytes at most.
constexpr std::size_t kTrailerRead = 64 * 1024;

std::string ReadAt(const BinaryFile& file, std::uint64_t offset, std::size_t count)
{
    std::string bytes(count, '\0');
    bytes.resize(file.ReadAt(offset, bytes.data(), bytes.size()));
    return bytes;
}

}  // namespace

void RebuiltIndex::PlaceObjects(const std::vector<std::pair<std::uint32_t, std::uint64_t>>& offsets)
{
    std::vector<std::pair<std::uint64_t, std::uint32_t>> byOffset;
    for (const auto& [number, offset] : offsets)
        byOffset.emplace_back(offset, number);
    std::sort(byOffset.begin(), byOffset.end());
    objects.assign(size, Extent());
    for (std::size_t i = 0; i < byOffset.size(); ++i) {
        const auto [offset, number] = byOffset[i];
        const std::uint64_t end = i + 1 < byOffset.size() ? byOffset[i + 1].first : xrefOffset;
        if (number < objects.size())
            objects[number] = {offset, end > offset ? end - offset : 0, true};
    }
}

std::optional<RebuiltIndex> ReadRebuiltIndex(const BinaryFile& file)
{
    const std::uint64_t length = file.Length();
    // The last "startxref" is the rebuild's own: whatever source bytes the
    // trailer carries (an /ID string may hold any text) come before it.
    const std::uint64_t tailStart = length > kTailRead ? length - kTailRead : 0;
    const std::string tail = ReadAt(file, tailStart, static_cast<std::size_t>(length - tailStart));
    const std::size_t startxref = tail.rfind("startxref");
    if (startxref == std::string::npos)
        return std::nullopt;
    const PdfSyntax tailSyntax(tail);
    const auto offset = ReadUnsigned(tailSyntax.TokenAt(tailSyntax.SkipSpace(startxref + 9)));
    if (!offset || *offset >= length)
        return std::nullopt;

    RebuiltIndex index;
    index.xrefOffset = *offset;
    // "xref", then sections of "FIRST COUNT" and COUNT entries "OFFSET GENERATION n|f".
    std::string text = ReadAt(file, index.xrefOffset, 64);
    if (text.rfind("xref", 0) != 0)
        return std::nullopt;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> inUse;
    std::uint64_t at = index.xrefOffset + 4;
    std::uint32_t entries = 0;
    for (;;) {
        text = ReadAt(file, at, 64);
        const PdfSyntax head(text);
        std::size_t from = head.SkipSpace(0);
        const std::string_view first = head.TokenAt(from);
        if (first == "trailer")
            break;
        const auto start = ReadUnsigned(first);
        from = head.SkipSpace(from + first.size());
        const auto count = ReadUnsigned(head.TokenAt(from));
        if (!start || !count || *start + *count > kMaxObjectNumber + 1)
            return std::nullopt;
        from = head.SkipSpace(from + head.TokenAt(from).size());
        at += from;
        // The section's entries, read a megabyte at a time.
        for (std::uint64_t left = *count, number = *start; left > 0;) {
            const std::string chunk = ReadAt(file, at, static_cast<std::size_t>(std::min<std::uint64_t>(left * 20 + 64, 1u << 20)));
            const PdfSyntax entry(chunk);
            std::size_t e = entry.SkipSpace(0);
            std::uint64_t read = 0;
            while (left > 0 && e + 20 <= chunk.size()) {
                std::string_view tokens[3];
                std::size_t t = e;
                for (std::string_view& token : tokens) {
                    token = entry.TokenAt(t);
                    t = entry.SkipSpace(t + token.size());
                }
                const auto place = ReadUnsigned(tokens[0]);
                if (!place || !ReadUnsigned(tokens[1]) || (tokens[2] != "n" && tokens[2] != "f"))
                    return std::nullopt;
                if (tokens[2] == "n" && number > 0)
                    inUse.emplace_back(static_cast<std::uint32_t>(number), *place);
                ++number;
                --left;
                ++read;
                e = t;
            }
            if (read == 0)
                return std::nullopt;
            at += e;
        }
        entries = std::max<std::uint32_t>(entries, static_cast<std::uint32_t>(*start + *count));
    }
    // The trailer's dictionary, after its keyword.
    const std::string trailer = ReadAt(file, at, kTrailerRead);
    const std::size_t keyword = PdfSyntax(trailer).SkipSpace(0);
    for (const DictionaryEntry& entry : ReadValueEntries(std::string_view(trailer).substr(keyword + 7))) {
        if (entry.key == "/Size") {
            const auto size = ReadUnsigned(entry.value);
            if (!size || *size > kMaxObjectNumber + 1)
                return std::nullopt;
            index.size = static_cast<std::uint32_t>(*size);
        } else if (entry.key == "/Root") {
            index.root = ReferenceNumber(entry.value);
        } else if (entry.key == "/Encrypt") {
            index.encryptEntry = entry.entry;
        } else if (entry.key == "/ID") {
            index.idEntry = entry.entry;
        }
    }
    if (index.size == 0)
        index.size = entries;
    index.PlaceObjects(inUse);
    return index;
}

}  // namespace mendarix
