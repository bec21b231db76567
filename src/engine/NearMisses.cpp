#include "engine/NearMisses.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/DictionaryEntries.h"
#include "engine/PdfSyntax.h"
#include "engine/StreamDecode.h"

namespace mendarix {
namespace {

using Keys = std::vector<std::string_view>;
const Keys kTreeKeys = {"/Type", "/Kids", "/Count", "/Parent", "/Resources", "/MediaBox", "/Contents"};
const Keys kResourceKeys = {"/Font", "/XObject", "/ExtGState", "/ColorSpace", "/Pattern", "/Shading", "/Properties"};
// What a page-tree object's names may be: its keys, its inline resources' and its type.
const Keys kTreeNames = {"/Type",  "/Kids",      "/Count",    "/Parent",  "/Resources", "/MediaBox",
                         "/Contents", "/Font",   "/XObject",  "/ExtGState", "/ColorSpace", "/Pattern",
                         "/Shading", "/Properties", "/Page",  "/Pages",   "/CropBox",   "/Rotate"};

// One change of the text: `length` bytes at `at` become `replacement`.
struct Edit {
    std::size_t at;
    std::size_t length;
    std::string replacement;
};

bool OneByteOff(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    int differing = 0;
    for (std::size_t i = 0; i < a.size() && differing < 2; ++i)
        differing += a[i] != b[i];
    return differing == 1;
}

std::size_t OffsetIn(std::string_view text, std::string_view part)
{
    return static_cast<std::size_t>(part.data() - text.data());
}

// The keys of entries one byte off a wanted key the entries lack, renamed.
void RenameNearMissKeys(std::string_view text, const std::vector<DictionaryEntry>& entries, const Keys& wanted,
                        std::vector<Edit>& edits, std::vector<NearMiss>& said)
{
    for (std::string_view key : wanted) {
        if (FindEntry(entries, key))
            continue;
        const auto near = std::find_if(entries.begin(), entries.end(), [&](const DictionaryEntry& entry) {
            return OneByteOff(entry.key, key) &&
                   std::find(wanted.begin(), wanted.end(), entry.key) == wanted.end();
        });
        if (near == entries.end())
            continue;
        edits.push_back({OffsetIn(text, near->key), near->key.size(), std::string(key)});
        said.push_back({DiagnosticCode::KeyMended, std::string(near->key) + " read as " + std::string(key)});
    }
}

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Every "N G X" in the values, X one letter other than R, whose object the file holds.
void MendReferences(std::string_view text, std::size_t from, std::size_t to, const HoldsObject& holds,
                    std::vector<Edit>& edits, std::vector<NearMiss>& said)
{
    const PdfSyntax syntax(text);
    std::string_view previous[2];
    for (std::size_t at = syntax.SkipSpace(from); at < to;) {
        const std::string_view token = syntax.TokenAt(at);
        if (token.empty()) {
            // A delimiter ends the run of tokens; strings are passed over
            // whole: what they hold is no syntax.
            if (text.substr(at, 2) == "<<" || text.substr(at, 2) == ">>") {
                at = syntax.SkipSpace(at + 2);
                previous[0] = previous[1] = {};
                continue;
            }
            const bool string = text[at] == '(' || text[at] == '<';
            const auto end = string ? syntax.ValueEnd(at) : std::nullopt;
            if (string && !end)
                break;
            at = syntax.SkipSpace(end ? *end : at + 1);
            previous[0] = previous[1] = {};
            continue;
        }
        const bool letter = token.size() == 1 && token[0] != 'R' && IsLetter(token[0]);
        const auto number = ReadUnsigned(previous[0]);
        const auto generation = ReadUnsigned(previous[1]);
        if (letter && number && generation && *number > 0 && *number <= UINT32_MAX && *generation <= 65535 &&
            holds(static_cast<std::uint32_t>(*number))) {
            edits.push_back({OffsetIn(text, token), 1, "R"});
            said.push_back({DiagnosticCode::ReferenceMended, std::string(previous[0]) + " " + std::string(previous[1]) + " " +
                                                    std::string(token) + " read as a reference"});
        }
        previous[0] = previous[1];
        previous[1] = token;
        at = syntax.SkipSpace(OffsetIn(text, token) + token.size());
    }
}

std::string Applied(std::string_view text, std::vector<Edit> edits)
{
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at > b.at; });
    std::string mended(text);
    for (const Edit& edit : edits)
        mended.replace(edit.at, edit.length, edit.replacement);
    return mended;
}

// Each bare word between from and to that is no number or keyword, with
// whether it stands first in its dictionary; strings and names are passed
// over, and the walk ends at a stream's "stream": the data after it is no
// syntax. A bare word stands nowhere in a dictionary that reads.
void ForEachBareWord(std::string_view text, std::size_t from, std::size_t to,
                     const std::function<void(std::size_t at, std::string_view word, bool first)>& visit)
{
    const PdfSyntax syntax(text);
    bool first = false;   // the token at hand is the first after "<<"
    for (std::size_t at = syntax.SkipSpace(from); at < to;) {
        const char c = text[at];
        const bool opens = text.substr(at, 2) == "<<";
        if (opens || text.substr(at, 2) == ">>") {
            at = syntax.SkipSpace(at + 2);
            first = opens;
            continue;
        }
        const bool wasFirst = first;
        first = false;
        if (c == '(' || c == '<') {
            const auto end = syntax.ValueEnd(at);   // a string: what it holds is no syntax
            if (!end)
                break;
            at = syntax.SkipSpace(*end);
            continue;
        }
        if (c == '/') {   // a name as it should be
            at = syntax.SkipSpace(syntax.TokenEnd(at + 1));
            continue;
        }
        if (!PdfSyntax::IsRegular(c)) {
            at = syntax.SkipSpace(at + 1);
            continue;
        }
        const std::size_t end = syntax.TokenEnd(at);
        const std::string_view word = text.substr(at, end - at);
        if (word == "stream")
            break;
        if (word.size() >= 2 && !ReadUnsigned(word) && word != "true" && word != "false" && word != "null")
            visit(at, word, wasFirst);
        at = syntax.SkipSpace(end);
    }
}

// Bare words between from and to whose first byte a flip took from a name's
// slash ("zFilter" for "/Filter"): a word whose bytes after the first make one
// of names.
void RestoreLostSlashes(std::string_view text, std::size_t from, std::size_t to, const Keys& names,
                        std::vector<Edit>& edits, std::vector<NearMiss>& said)
{
    ForEachBareWord(text, from, to, [&](std::size_t at, std::string_view word, bool) {
        const std::string name = "/" + std::string(word.substr(1));
        if (word.size() >= 3 && std::find(names.begin(), names.end(), name) != names.end()) {
            edits.push_back({at, 1, "/"});
            said.push_back({DiagnosticCode::KeyMended, std::string(word) + " read as " + name});
        }
    });
}

// The categories of an inline resource dictionary, a value of text.
void RenameInlineCategories(std::string_view text, std::string_view value, std::vector<Edit>& edits,
                            std::vector<NearMiss>& said)
{
    if (value.substr(0, 2) == "<<")
        RenameNearMissKeys(text, ReadValueEntries(value), kResourceKeys, edits, said);
}

// The keys a name is looked at for, by length: a name is compared only to
// those as long as it, and most names are told by their length alone. Every
// key is short, so a name is compared as two words at once.
class NearKeys {
public:
    explicit NearKeys(std::initializer_list<const Keys*> sets)
    {
        for (std::size_t length = 0; length < kLongest; ++length) {
            unsigned char kept[kLongest] = {};
            std::fill(kept, kept + length, 0xff);
            m_kept[length] = WordsAt(kept);
        }
        for (const Keys* keys : sets)
            for (std::string_view key : *keys) {
                unsigned char bytes[kLongest] = {};
                std::copy(key.begin(), key.end(), bytes);
                m_byLength.at(key.size()).push_back(WordsAt(bytes));
            }
    }
    // Whether name, which lies in text ending at textEnd, is one byte off a key.
    bool OneByteOffAny(std::string_view name, const char* textEnd) const
    {
        if (name.size() >= kLongest || m_byLength[name.size()].empty())
            return false;
        Words words;
        if (textEnd - name.data() >= static_cast<std::ptrdiff_t>(kLongest)) {
            // The bytes after the name are read with it, and cleared.
            words = WordsAt(name.data());
            words.low &= m_kept[name.size()].low;
            words.high &= m_kept[name.size()].high;
        } else {
            unsigned char bytes[kLongest] = {};
            std::copy(name.begin(), name.end(), bytes);
            words = WordsAt(bytes);
        }
        const std::vector<Words>& keys = m_byLength[name.size()];
        return std::any_of(keys.begin(), keys.end(), [&](const Words& key) {
            // One byte differs: one word has one differing byte, the other none.
            const std::uint64_t low = DifferingBytes(words.low ^ key.low);
            const std::uint64_t high = DifferingBytes(words.high ^ key.high);
            return (low == 0) != (high == 0) && ((low | high) & ((low | high) - 1)) == 0;
        });
    }

private:
    static constexpr std::size_t kLongest = 16;
    // Sixteen bytes as two words, in the order they stand.
    struct Words {
        std::uint64_t low = 0;
        std::uint64_t high = 0;
    };
    static Words WordsAt(const void* bytes)
    {
        Words words;
        std::memcpy(&words.low, bytes, 8);
        std::memcpy(&words.high, static_cast<const char*>(bytes) + 8, 8);
        return words;
    }
    // The high bit of each byte of x that is not zero, and no other bit.
    static std::uint64_t DifferingBytes(std::uint64_t x)
    {
        constexpr std::uint64_t kLow7 = 0x7f7f7f7f7f7f7f7full;
        return (((x & kLow7) + kLow7) | x) & ~kLow7;
    }
    std::array<Words, kLongest> m_kept;   // by length: all ones over that many bytes
    std::array<std::vector<Words>, kLongest> m_byLength;
};
// A page-tree object's inline resources are looked at for the categories too,
// and its names for a slash a flip took.
const NearKeys kTreeNearKeys({&kTreeNames});
const NearKeys kResourceNearKeys({&kResourceKeys});

// Whether the text holds anything the mends below could take up: a lone
// letter other than R after white space (a reference's R, flipped), or a name
// one byte off a key looked for. Most objects hold neither, and one pass over
// their bytes tells it without reading them as PDF.
bool MayHoldNearMiss(std::string_view text, const NearKeys& near)
{
    const PdfSyntax syntax(text);
    // Token by token: a letter inside a name or a longer token follows no white space.
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (c == '/') {
            const std::size_t end = syntax.TokenEnd(at + 1);
            if (near.OneByteOffAny(text.substr(at, end - at), text.data() + text.size()))
                return true;
            at = end;
        } else if (PdfSyntax::IsRegular(c)) {
            // A reference's letter follows its generation across white space
            // (a comment ends in a line end); after a delimiter it is a name's.
            const bool lone = at + 1 == text.size() || !PdfSyntax::IsRegular(text[at + 1]);
            if (lone && IsLetter(c) && c != 'R' && at > 0 && PdfSyntax::IsWhiteSpace(text[at - 1]))
                return true;
            const std::size_t end = lone ? at + 1 : syntax.TokenEnd(at + 2);
            // A bare word one byte off a key: a key whose slash a flip took.
            if (!lone && near.OneByteOffAny(text.substr(at, end - at), text.data() + text.size()))
                return true;
            at = end;
        } else {
            ++at;
        }
    }
    return false;
}

// The object's references mended first (a dictionary is read no further than
// a value it cannot delimit, as "4 0 Q" is), then its keys one byte off those
// wanted, and those of the inline resources of a page-tree object.
std::optional<MendedText> MendDictionaryObject(std::string_view objectText, const HoldsObject& holds,
                                               const Keys& wanted)
{
    const std::size_t obj = objectText.find("obj");
    const NearKeys& near = &wanted == &kTreeKeys ? kTreeNearKeys : kResourceNearKeys;
    if (obj == std::string_view::npos || !MayHoldNearMiss(objectText, near))
        return std::nullopt;
    std::vector<NearMiss> said;
    std::vector<Edit> edits;
    RestoreLostSlashes(objectText, obj + 3, objectText.size(), &wanted == &kTreeKeys ? kTreeNames : wanted, edits,
                       said);
    const std::string slashed = Applied(objectText, std::move(edits));
    edits.clear();
    MendReferences(slashed, obj + 3, slashed.size(), holds, edits, said);
    const std::string referenced = Applied(slashed, std::move(edits));
    edits.clear();
    const std::vector<DictionaryEntry> entries = ReadDictionaryEntries(referenced);
    RenameNearMissKeys(referenced, entries, wanted, edits, said);
    if (&wanted == &kTreeKeys)
        for (const DictionaryEntry& entry : entries)
            if (entry.key == "/Resources" || OneByteOff(entry.key, "/Resources"))
                RenameInlineCategories(referenced, entry.value, edits, said);
    if (said.empty())
        return std::nullopt;
    return MendedText{Applied(referenced, std::move(edits)), std::move(said)};
}

}  // namespace

std::optional<MendedText> MendTreeObject(std::string_view objectText, const HoldsObject& holds)
{
    return MendDictionaryObject(objectText, holds, kTreeKeys);
}

namespace {

// The text with its digits as zeros, written to shape, and a hash of that.
std::uint64_t ShapeOf(std::string_view text, std::string& shape)
{
    shape.resize(text.size());
    std::size_t at = 0;
#if defined(__SSE2__)
    for (; at + 16 <= text.size(); at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        const __m128i digit =
            _mm_cmpgt_epi8(bytes, _mm_set1_epi8('0' - 1)) & _mm_cmplt_epi8(bytes, _mm_set1_epi8('9' + 1));
        const __m128i zeroed = _mm_andnot_si128(digit, bytes) | (digit & _mm_set1_epi8('0'));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(shape.data() + at), zeroed);
    }
#endif
    for (; at < text.size(); ++at)
        shape[at] = text[at] >= '0' && text[at] <= '9' ? '0' : text[at];
    // Hashed here, eight bytes at a time (the last eight overlapping the ones
    // before), while the shape is in cache: std::hash would read it again, at
    // several times the cost of the screen it saves.
    constexpr std::uint64_t kMultiplier = 0x9e3779b97f4a7c15ull;
    std::uint64_t hash = shape.size() * kMultiplier;
    const auto mix = [&](std::size_t from) {
        std::uint64_t word = 0;
        std::memcpy(&word, shape.data() + from, std::min<std::size_t>(8, shape.size() - from));
        hash = (hash ^ word) * kMultiplier;
        hash ^= hash >> 32;
    };
    for (std::size_t from = 0; from + 8 <= shape.size(); from += 8)
        mix(from);
    if (shape.size() % 8 != 0)
        mix(shape.size() >= 8 ? shape.size() - 8 : 0);
    return hash;
}

}  // namespace

std::optional<MendedText> TreeObjectScreen::Mend(std::string_view objectText, const HoldsObject& holds)
{
    // Bounded: a thousand texts of up to 2 KiB each.
    constexpr std::size_t kRemembered = 1024, kRememberedLength = 2048;
    const bool rememberable = objectText.size() <= kRememberedLength;
    std::uint64_t hash = 0;
    if (rememberable) {
        hash = ShapeOf(objectText, m_shape);
        if (const auto clean = m_clean.find(hash); clean != m_clean.end() && clean->second == m_shape)
            return std::nullopt;
    }
    if (MayHoldNearMiss(objectText, kTreeNearKeys))
        return MendTreeObject(objectText, holds);
    if (rememberable && m_clean.size() < kRemembered)
        m_clean.emplace(hash, m_shape);   // a shape of the same hash stays: this one is told again
    return std::nullopt;
}

std::optional<MendedText> MendResourceObject(std::string_view objectText, const HoldsObject& holds)
{
    return MendDictionaryObject(objectText, holds, kResourceKeys);
}

std::optional<MendedText> MendStreamNames(std::string_view objectText)
{
    static const Keys kStreamNames = {
        "/Length",      "/Filter",       "/DecodeParms",    "/Type",           "/Subtype",        "/BBox",
        "/Matrix",      "/Resources",    "/FormType",       "/Length1",        "/Length2",        "/Length3",
        "/Width",       "/Height",       "/ColorSpace",     "/BitsPerComponent", "/Predictor",    "/Columns",
        "/FlateDecode", "/LZWDecode",    "/ASCII85Decode",  "/ASCIIHexDecode", "/RunLengthDecode", "/DCTDecode",
        "/XObject",     "/Form",         "/Image"};
    const std::size_t obj = objectText.find("obj");
    if (obj == std::string_view::npos || objectText.find("stream", obj) == std::string_view::npos)
        return std::nullopt;
    std::vector<Edit> edits;
    std::vector<NearMiss> said;
    RestoreLostSlashes(objectText, obj + 3, objectText.size(), kStreamNames, edits, said);   // to "stream"
    if (said.empty())
        return std::nullopt;
    return MendedText{Applied(objectText, std::move(edits)), std::move(said)};
}

std::optional<MendedText> MendFirstKeys(std::string_view objectText)
{
    const std::size_t obj = objectText.find("obj");
    if (obj == std::string_view::npos)
        return std::nullopt;
    std::vector<Edit> edits;
    std::vector<NearMiss> said;
    ForEachBareWord(objectText, obj + 3, objectText.size(), [&](std::size_t at, std::string_view word, bool first) {
        if (!first)
            return;
        edits.push_back({at, 1, "/"});
        said.push_back({DiagnosticCode::KeyMended, std::string(word) + " read as /" + std::string(word.substr(1)) +
                                                       ": a dictionary's first entry has a name for its key"});
    });
    if (said.empty())
        return std::nullopt;
    return MendedText{Applied(objectText, std::move(edits)), std::move(said)};
}

std::optional<MendedText> MendStreamLength(std::string_view objectText)
{
    std::size_t dictionaryEnd = 0;
    const std::vector<DictionaryEntry> entries = ReadDictionaryEntries(objectText, &dictionaryEnd);
    const DictionaryEntry* length = FindEntry(entries, "/Length");
    const auto stated = IntegerEntry(entries, "/Length");
    if (!length || !stated || dictionaryEnd == std::string_view::npos ||
        objectText.rfind("endstream") == std::string_view::npos)
        return std::nullopt;
    const std::string_view whole = StreamData(objectText, dictionaryEnd);
    std::string_view data = whole;
    // The end of line before "endstream" is not the data's (a writer may count its CR).
    if (data.ends_with("\r\n"))
        data.remove_suffix(2);
    else if (data.ends_with('\n') || data.ends_with('\r'))
        data.remove_suffix(1);
    if (*stated >= data.size() && *stated <= whole.size())
        return std::nullopt;
    return MendedText{
        Applied(objectText, {{OffsetIn(objectText, length->value), length->value.size(), std::to_string(data.size())}}),
        {{DiagnosticCode::LengthMended, "/Length " + std::string(length->value) + " read as " + std::to_string(data.size()) +
                               ", the bytes up to its endstream"}}};
}

}  // namespace mendarix
