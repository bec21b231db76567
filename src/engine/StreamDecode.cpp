/*
 * Turns the stored bytes of a PDF stream into plain data, in memory and under a size limit.
 * DecodeStreamObject reads the dictionary, has StreamData cut out the data as a view, and passes
 * it with the /Filter value to DecodeFilters, which runs one decoder per name, each fed the output
 * of the one before. Damage does not fail a decode: the decoders return what they have and the
 * flags gather in one InflateDamage. UndoPngPredictor stands apart, as DecodeStreamObject refuses
 * streams that have a /Predictor, so its caller must supply decoded rows and their width.
 */
#include "engine/StreamDecode.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <vector>
#include <zlib.h>

#include "engine/DictionaryEntries.h"
#include "engine/PdfSyntax.h"

namespace mendarix {

// Empty data gives an empty string with unfinished set, since zlib reports Z_BUF_ERROR when it has
// no input to go on with.
std::optional<std::string> Inflate(std::string_view data, std::size_t limit, InflateDamage* damage)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    std::string out;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(std::min<std::size_t>(data.size(), UINT32_MAX));
    int status = Z_OK;
    char buffer[65536];
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        const std::size_t produced = sizeof buffer - stream.avail_out;
        // Checked before appending, so out never grows past limit. Z_MEM_ERROR is none of the
        // statuses accepted below, so the result is nothing even when damage is given.
        if (out.size() + produced > limit) {
            status = Z_MEM_ERROR;
            break;
        }
        out.append(buffer, produced);
        if (status == Z_BUF_ERROR && stream.avail_in == 0)
            break;   // the data ended without the stream's end: keep what came out
    }
    // Only the checksum after the data wrong: the data ran to its end.
    const bool checksumOnly =
        status == Z_DATA_ERROR && stream.msg && std::string_view(stream.msg) == "incorrect data check";
    inflateEnd(&stream);
    if (damage && status == Z_BUF_ERROR)
        damage->unfinished = true;
    if (status == Z_STREAM_END || status == Z_BUF_ERROR)
        return out;
    if (!damage || status != Z_DATA_ERROR)
        return std::nullopt;
    damage->damaged = true;
    // zlib compares the checksum only after it has handed out all the data, so in that case
    // nothing is missing and cut stays false.
    damage->cut = !checksumOnly;
    return out;
}

// The result is a view into object and lives no longer than its bytes. A line end before
// "endstream" stays in it: "stream\nABC\nendstream" gives "ABC\n".
std::string_view StreamData(std::string_view object, std::size_t dictionaryEnd)
{
    std::size_t at = object.find("stream", dictionaryEnd);
    if (at == std::string_view::npos)
        return {};
    at += 6;
    if (object.substr(at, 2) == "\r\n")
        at += 2;
    else if (at < object.size() && (object[at] == '\n' || object[at] == '\r'))
        ++at;
    // Searched from the back because the data itself may contain the word. A match before the
    // data's start is treated like no match.
    const std::size_t end = object.rfind("endstream");
    return object.substr(at, end == std::string_view::npos || end < at ? std::string_view::npos : end - at);
}

bool IsFlateDecode(std::string_view filter)
{
    return filter == "/FlateDecode" || filter == "[/FlateDecode]" || filter == "[ /FlateDecode ]";
}

namespace {

int HexValue(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// ASCII85Decode: groups of five of "!" to "u", "z" for four zeros, up to "~>";
// any other byte but white space is damage.
std::string Ascii85Decode(std::string_view data, bool& damaged)
{
    std::string out;
    std::uint64_t group = 0;
    int count = 0;
    // Writes the group's leading bytes, highest first, taking it as a 32-bit number.
    auto flush = [&](int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((group >> (24 - 8 * i)) & 0xFF);
    };
    for (char c : data) {
        if (c == '~')
            break;
        if (PdfSyntax::IsWhiteSpace(c))
            continue;
        // Inside a group "z" is no shorthand: it falls through to the range check and counts as
        // damage.
        if (c == 'z' && count == 0) {
            out.append(4, '\0');
            continue;
        }
        if (c < '!' || c > 'u') {
            damaged = true;
            return out;
        }
        group = group * 85 + static_cast<std::uint64_t>(c - '!');
        if (++count == 5) {
            // Five digits can reach 85^5 - 1 = 4437053124, more than four bytes hold, hence the
            // 64-bit group.
            if (group > 0xFFFFFFFFull) {
                damaged = true;
                return out;
            }
            flush(4);
            group = 0;
            count = 0;
        }
    }
    // A short group of n characters stands for n - 1 bytes, so a single one gives none. "9`" has
    // digits 24 and 63; padded, it makes 1292118999, whose top byte is 77, "M".
    if (count > 1) {   // a last, short group: padded with "u"
        for (int i = count; i < 5; ++i)
            group = group * 85 + 84;
        flush(count - 1);
    }
    return out;
}

// LZWDecode with the early change PDF uses by default; a code past the
// table is damage.
std::string LzwDecode(std::string_view data, std::size_t limit, bool& damaged)
{
    std::vector<std::string> table;
    auto reset = [&] {
        // Codes 256 (clear) and 257 (end) hold empty places, so the first string added gets code
        // 258.
        table.assign(258, std::string());
        for (int i = 0; i < 256; ++i)
            table[static_cast<std::size_t>(i)] = std::string(1, static_cast<char>(i));
    };
    reset();
    std::string out, previous;
    int width = 9;
    // Fewer than width bits remain between bytes, so at most 11 + 8 = 19 matter; older ones shift
    // out of the top unused.
    std::uint32_t buffer = 0;
    int bits = 0;
    for (unsigned char byte : data) {
        buffer = (buffer << 8) | byte;
        bits += 8;
        while (bits >= width) {
            const std::uint32_t code = (buffer >> (bits - width)) & ((1u << width) - 1);
            bits -= width;
            if (code == 256) {   // clear
                reset();
                width = 9;
                previous.clear();
                continue;
            }
            if (code == 257)   // end of data
                return out;
            // A code equal to the table's size names the string this very step will add: previous
            // plus its own first byte. Codes 65, 258 after a clear give "A", then "AA".
            std::string entry;
            if (code < table.size())
                entry = table[code];
            else if (code == table.size() && !previous.empty())
                entry = previous + previous[0];
            else {
                damaged = true;
                return out;
            }
            out += entry;
            // Returned while over the limit, which DecodeFilters then sees and turns into nothing.
            if (out.size() > limit)
                return out;
            // The first code after a clear has no previous string and adds none. Codes have at
            // most 12 bits, so the table stops at 4096.
            if (!previous.empty() && table.size() < 4096)
                table.push_back(previous + entry[0]);
            previous = entry;
            // The width becomes 10 once the table holds 511 entries, not 512.
            const std::size_t next = table.size() + 1;   // one code early, as PDF's LZW does by default
            width = next >= 2048 ? 12 : next >= 1024 ? 11 : next >= 512 ? 10 : 9;
        }
    }
    return out;
}

}  // namespace

// high keeps the first digit of a pair, or -1 between pairs. "414>" gives the bytes 0x41 and 0x40;
// on damage a waiting digit is dropped.
std::string AsciiHexDecode(std::string_view data, bool& damaged)
{
    std::string out;
    int high = -1;
    for (char c : data) {
        if (c == '>')
            break;
        if (PdfSyntax::IsWhiteSpace(c))
            continue;
        const int value = HexValue(c);
        if (value < 0) {
            damaged = true;
            return out;
        }
        if (high < 0) {
            high = value;
        } else {
            out += static_cast<char>(high * 16 + value);
            high = -1;
        }
    }
    if (high >= 0)
        out += static_cast<char>(high * 16);
    return out;
}

// The names are views into filter. Reading stops at the first thing that is not a name, such as
// the closing bracket.
std::vector<std::string_view> FilterNames(std::string_view filter)
{
    std::vector<std::string_view> names;
    const PdfSyntax syntax(filter);
    std::size_t at = syntax.SkipSpace(0);
    if (at < filter.size() && filter[at] == '[')
        at = syntax.SkipSpace(at + 1);
    while (at < filter.size() && filter[at] == '/') {
        const std::size_t end = syntax.TokenEnd(at + 1);
        names.push_back(filter.substr(at, end - at));
        at = syntax.SkipSpace(end);
    }
    return names;
}

// A value that names no filter passes too, and DecodeFilters then returns the data unchanged.
bool DecodesFilters(std::string_view filter)
{
    static constexpr std::string_view kKnown[] = {"/FlateDecode", "/Fl", "/LZWDecode", "/LZW", "/ASCIIHexDecode",
                                                  "/AHx", "/ASCII85Decode", "/A85"};
    for (std::string_view name : FilterNames(filter))
        if (std::find(std::begin(kKnown), std::end(kKnown), name) == std::end(kKnown))
            return false;
    return true;
}

std::optional<std::string> DecodeFilters(std::string_view data, std::string_view filter, std::size_t limit,
                                         InflateDamage* damage)
{
    if (!DecodesFilters(filter))
        return std::nullopt;
    InflateDamage noted;
    InflateDamage& found = damage ? *damage : noted;
    std::string decoded(data);
    for (std::string_view name : FilterNames(filter)) {
        bool damaged = false;
        if (name == "/FlateDecode" || name == "/Fl") {
            // Always handed to Inflate, so that damaged data still yields its output when the
            // caller gave no damage. The flags are then merged, so a later clean step cannot erase
            // an earlier one's.
            InflateDamage step;
            auto inflated = Inflate(decoded, limit, &step);
            if (!inflated)
                return std::nullopt;
            decoded = std::move(*inflated);
            damaged = step.damaged;
            found.cut = found.cut || step.cut;
            found.unfinished = found.unfinished || step.unfinished;
        } else if (name == "/LZWDecode" || name == "/LZW") {
            decoded = LzwDecode(decoded, limit, damaged);
        } else if (name == "/ASCIIHexDecode" || name == "/AHx") {
            decoded = AsciiHexDecode(decoded, damaged);
        } else {
            // Only the two ASCII85 names are left here, because DecodesFilters has turned away the
            // unknown ones.
            decoded = Ascii85Decode(decoded, damaged);
        }
        // Applies to each step's output, so a large intermediate result fails even if the next
        // filter would shrink it.
        if (decoded.size() > limit)
            return std::nullopt;
        // The other decoders stop at the damage, so it means a cut; for Flate, Inflate has already
        // told the two apart.
        if (damaged && name.find("Fl") == std::string_view::npos)
            found.cut = true;
        found.damaged = found.damaged || damaged;
    }
    return decoded;
}

std::optional<std::string> DecodeStreamObject(std::string_view object, std::size_t limit, InflateDamage* damage)
{
    std::size_t dictionaryEnd = 0;
    const std::vector<DictionaryEntry> entries = ReadDictionaryEntries(object, &dictionaryEnd);
    if (dictionaryEnd == std::string_view::npos)
        return std::nullopt;
    const std::string_view data = StreamData(object, dictionaryEnd);
    std::string_view filter;
    for (const DictionaryEntry& entry : entries) {
        if (entry.key == "/Filter")
            filter = entry.value;
        if (entry.key == "/DecodeParms" && entry.value.find("/Predictor") != std::string_view::npos)
            return std::nullopt;
    }
    // Unfiltered data past limit is shortened, while filtered data past it gives nothing.
    if (filter.empty())
        return std::string(data.substr(0, limit));
    return DecodeFilters(data, filter, limit, damage);
}

// Each byte was stored as its difference from a prediction made from decoded neighbours. With two
// columns, the rows 1 5 3 and 2 1 1 decode to 5 8 and 6 9. The left neighbour is one byte back,
// which fits one-byte pixels.
std::optional<std::string> UndoPngPredictor(std::string_view data, std::size_t columns)
{
    if (columns == 0)
        return std::nullopt;
    std::string out;
    // The row above the first counts as all zeros.
    std::string previous(columns, '\0');
    // An incomplete last row is dropped.
    for (std::size_t row = 0; row + 1 + columns <= data.size(); row += 1 + columns) {
        const int filter = static_cast<unsigned char>(data[row]);
        std::string line(data.substr(row + 1, columns));
        for (std::size_t i = 0; i < columns; ++i) {
            // line is decoded in place from left to right, so this byte is already the final one.
            const int left = i > 0 ? static_cast<unsigned char>(line[i - 1]) : 0;
            const int up = static_cast<unsigned char>(previous[i]);
            const int upLeft = i > 0 ? static_cast<unsigned char>(previous[i - 1]) : 0;
            int add = 0;
            switch (filter) {
            case 0: break;
            case 1: add = left; break;
            case 2: add = up; break;
            case 3: add = (left + up) / 2; break;
            case 4: {
                // Paeth: the neighbour nearest to left + up - upLeft, ties going to left, then up.
                // For 10, 20 and 12 the estimate is 18, so up is taken.
                const int p = left + up - upLeft;
                const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
                add = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
                break;
            }
            default: return std::nullopt;
            }
            // The sum wraps at 256, as the format requires: 250 + 10 gives 4.
            line[i] = static_cast<char>(static_cast<unsigned char>(line[i]) + add);
        }
        out += line;
        previous = line;
    }
    return out;
}

}  // namespace mendarix
