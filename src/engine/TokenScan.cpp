// The scan stage: one pass over the source recording where the byte tokens lie.
#include <algorithm>
#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The same look at bytes [from, to), where at least kOverlap bytes follow
// `to`, sixteen bytes at a time: only where a token can begin (" o", "en" or
// "/") is a token tried, in the order of the bytes, so the marks are those
// the plain loop records. Blanks and e's are common in content, those pairs
// rare.
void ScanRangeWide(const unsigned char* bytes, std::size_t from, std::size_t to, std::size_t count, std::uint32_t pos,
                   TokenMarks& marks)
{
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i blank = _mm_set1_epi8(' '), o = _mm_set1_epi8('o'), e = _mm_set1_epi8('e'),
                  n = _mm_set1_epi8('n'), slash = _mm_set1_epi8('/');
    // Each block reads one byte past itself: the overlap is there to read.
    for (; i + 16 <= to; i += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + 1));
        const __m128i starts = _mm_or_si128(
            _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(here, blank), _mm_cmpeq_epi8(next, o)),
                         _mm_and_si128(_mm_cmpeq_epi8(here, e), _mm_cmpeq_epi8(next, n))),
            _mm_cmpeq_epi8(here, slash));
        for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(starts)); mask != 0; mask &= mask - 1) {
            const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
            MatchTokenAt<false>(bytes + at, count - at, pos + static_cast<std::uint32_t>(at), marks);
        }
    }
#endif
    ScanRange<false>(bytes, i, to, count, pos, marks);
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

ObjectClass ClassifyBytes(std::string_view bytes, std::optional<bool> catalog)
{
    TokenMarks marks;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (kTokenStart[data[i]])   // offsets from 1: a catalog mark of 0 means none
            MatchTokenAt<true>(data + i, bytes.size() - i, static_cast<std::uint32_t>(i + 1), marks);
    return ClassifyObject(catalog.value_or(marks.m_nCatalogMark != 0), !marks.m_lstPageMarks.empty(),
                          !marks.m_lstPagesMarks.empty());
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
        ScanRangeWide(buffer.data(), 0, unchecked, count, pos, marks);
        if (last)
            ScanRange<true>(buffer.data(), unchecked, count, count, pos, marks);
        // A short read before the end means the file shrank under us: stop
        // rather than step backwards forever.
        if (next >= length || count <= kOverlap)
            return marks;
        pos = static_cast<std::uint32_t>(next - kOverlap);
    }
}

namespace {

// The first mark after offset, or marks' end.
std::vector<std::uint32_t>::const_iterator FirstMarkAfter(const std::vector<std::uint32_t>& marks, std::uint32_t offset)
{
    return std::upper_bound(marks.begin(), marks.end(), offset);
}

bool FirstMarkBetween(const std::vector<std::uint32_t>& marks, std::uint32_t from, std::uint32_t to)
{
    const auto mark = FirstMarkAfter(marks, from);
    return mark != marks.end() && *mark < to;
}

}  // namespace

std::uint32_t TokenMarks::EndobjEndAfter(std::uint32_t offset) const
{
    const auto end = FirstMarkAfter(m_lstEndObjEnds, offset);
    return end == m_lstEndObjEnds.end() ? 0 : *end;
}

bool TokenMarks::PageTokenBetween(std::uint32_t from, std::uint32_t to) const
{
    return FirstMarkBetween(m_lstPageMarks, from, to);
}

bool TokenMarks::PagesTokenBetween(std::uint32_t from, std::uint32_t to) const
{
    return FirstMarkBetween(m_lstPagesMarks, from, to);
}

}  // namespace mendarix
