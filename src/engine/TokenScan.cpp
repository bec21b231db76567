// The scan stage: one pass over the source recording where the byte tokens lie.
#include <array>
#include <cstring>

#include "engine/TokenScan.h"

namespace mendarix {
namespace {

constexpr std::size_t kChunkSize = 65536;
// Windows overlap by this much so that a token across a window edge is still
// seen; a window's last bytes are examined in the next one, the file's last
// bytes in the last window.
constexpr std::size_t kOverlap = 12;

// Tries the tokens in table order at p, with `remaining` bytes readable from p;
// Checked is false where at least kOverlap + 1 bytes are, which the hot loop
// knows without looking.
template <bool Checked>
void MatchTokenAt(const unsigned char* p, std::size_t remaining, std::uint32_t offset, TokenMarks& marks)
{
    auto StartsWith = [&](const unsigned char* at, const char* token, std::size_t length) {
        return (!Checked || remaining >= length) && std::memcmp(at, token, length) == 0;
    };
    switch (p[0]) {
    case 'e':
        if (StartsWith(p, "endobj", 6))
            marks.m_lstEndObjEnds.push_back(offset + 6);
        break;
    case ' ':
        if (StartsWith(p, " obj", 4))
            marks.m_lstObjMarks.push_back(offset);
        break;
    case '/':
        if (StartsWith(p, "/Pages", 6))
            marks.m_lstPagesMarks.push_back(offset);
        else if (StartsWith(p, "/Page", 5))
            marks.m_lstPageMarks.push_back(offset);
        else if (StartsWith(p, "/Catalog", 8)) {
            if (marks.m_nCatalogMark == 0)
                marks.m_nCatalogMark = offset;
        } else if (StartsWith(p, "/Encrypt", 8))
            marks.m_nEncryptMark = offset;
        else if (StartsWith(p, "/ID[", 4) || StartsWith(p, "/ID ", 4))
            marks.m_nIdMark = offset;
        break;
    default:
        break;
    }
}

// Bytes that can begin a token; everything else is passed over at once.
constexpr std::array<bool, 256> kTokenStart = [] {
    std::array<bool, 256> table{};
    table['e'] = table[' '] = table['/'] = true;
    return table;
}();

// Looks at bytes [from, to) of a window of count bytes that starts at pos in
// the file. Kept apart so that the hot loop has its registers to itself.
template <bool Checked>
void ScanRange(const unsigned char* bytes, std::size_t from, std::size_t to, std::size_t count, std::uint32_t pos,
               TokenMarks& marks)
{
    for (std::size_t i = from; i < to; ++i)
        if (kTokenStart[bytes[i]])
            MatchTokenAt<Checked>(bytes + i, count - i, pos + static_cast<std::uint32_t>(i), marks);
}

}  // namespace

ObjectClass ClassifyObject(bool catalogToken, bool pageToken, bool pagesToken)
{
    ObjectClass kind;
    kind.catalog = catalogToken;
    kind.page = !catalogToken && pageToken;
    kind.node = !catalogToken && !pageToken && pagesToken;
    kind.holdsPages = pagesToken;
    return kind;
}

ObjectClass ClassifyBytes(std::string_view bytes)
{
    TokenMarks marks;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (kTokenStart[data[i]])   // offsets from 1: a catalog mark of 0 means none
            MatchTokenAt<true>(data + i, bytes.size() - i, static_cast<std::uint32_t>(i + 1), marks);
    return ClassifyObject(marks.m_nCatalogMark != 0, !marks.m_lstPageMarks.empty(), !marks.m_lstPagesMarks.empty());
}

TokenMarks ScanTokens(const RebuildContext& context)
{
    TokenMarks marks;
    const std::uint32_t length = context.sourceLength;
    if (length == 0)
        return marks;
    std::vector<unsigned char> buffer(kChunkSize);
    std::uint32_t pos = 0;
    int lastShown = 0;
    for (;;) {
        context.ShowProgress(pos, length, lastShown);
        if (context.StopRequested())
            return marks;
        const std::size_t count = context.source.ReadAt(pos, buffer.data(), kChunkSize);
        const std::uint64_t next = std::uint64_t{pos} + count;
        // The last window looks at every byte to the end of the file: an object
        // whose endobj ends there (a file cut right after it) is kept.
        const bool last = next >= length;
        const std::size_t unchecked = count > kOverlap ? count - kOverlap : 0;
        ScanRange<false>(buffer.data(), 0, unchecked, count, pos, marks);
        if (last)
            ScanRange<true>(buffer.data(), unchecked, count, count, pos, marks);
        // A short read before the end means the file shrank under us: stop
        // rather than step backwards forever.
        if (next >= length || count <= kOverlap)
            return marks;
        pos = static_cast<std::uint32_t>(next - kOverlap);
    }
}

}  // namespace mendarix
