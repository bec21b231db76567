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

namespace {

// The one inflate loop: what comes out is handed to take, a buffer at a
// time; how the data ended, or nothing when the output would pass limit or
// the data does not inflate at all. Bytes after the stream's end are ignored.
template <typename Take>
std::optional<InflateDamage> InflateThrough(std::string_view data, std::size_t limit, Take&& take)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(std::min<std::size_t>(data.size(), UINT32_MAX));
    std::size_t total = 0;
    int status = Z_OK;
    char buffer[65536];
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        const std::size_t produced = sizeof buffer - stream.avail_out;
        if (total + produced > limit) {
            status = Z_MEM_ERROR;
            break;
        }
        total += produced;
        take(buffer, produced);
        if (status == Z_BUF_ERROR && stream.avail_in == 0)
            break;   // the data ended without the stream's end: keep what came out
    }
    // Only the checksum after the data wrong: the data ran to its end.
    const bool checksumOnly =
        status == Z_DATA_ERROR && stream.msg && std::string_view(stream.msg) == "incorrect data check";
    inflateEnd(&stream);
    InflateDamage damage;
    damage.unfinished = status == Z_BUF_ERROR;
    if (status == Z_STREAM_END || status == Z_BUF_ERROR)
        return damage;
    if (status != Z_DATA_ERROR)
        return std::nullopt;
    damage.damaged = true;
    damage.cut = !checksumOnly;
    return damage;
}

}  // namespace

std::optional<std::string> Inflate(std::string_view data, std::size_t limit, InflateDamage* damage)
{
    std::string out;
    const std::optional<InflateDamage> ended =
        InflateThrough(data, limit, [&out](const char* bytes, std::size_t count) { out.append(bytes, count); });
    // Damaged data gives what came before the damage only to a caller that asks how it stands.
    if (!ended || (ended->damaged && !damage))
        return std::nullopt;
    if (damage) {
        damage->unfinished = damage->unfinished || ended->unfinished;
        damage->damaged = damage->damaged || ended->damaged;
        damage->cut = damage->cut || ended->cut;
    }
    return out;
}

std::optional<InflateDamage> InflateDamageOf(std::string_view data, std::size_t limit, std::size_t* produced)
{
    std::size_t total = 0;
    const std::optional<InflateDamage> ended =
        InflateThrough(data, limit, [&total](const char*, std::size_t count) { total += count; });
    if (produced)
        *produced = total;
    return ended;
}

std::optional<std::string> InflatePrefix(std::string_view data, std::size_t bytes)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    std::string out(bytes, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(std::min<std::size_t>(data.size(), UINT32_MAX));
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(bytes);
    int status = Z_OK;
    while (status == Z_OK && stream.avail_out > 0 && stream.avail_in > 0)
        status = inflate(&stream, Z_NO_FLUSH);
    const std::size_t produced = bytes - stream.avail_out;
    inflateEnd(&stream);
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR && produced < bytes)
        return std::nullopt;
    out.resize(produced);
    return out;
}

std::size_t StreamDataStart(std::string_view object, std::size_t dictionaryEnd)
{
    std::size_t at = object.find("stream", dictionaryEnd);
    if (at == std::string_view::npos)
        return at;
    at += 6;
    if (object.substr(at, 2) == "\r\n")
        at += 2;
    else if (at < object.size() && (object[at] == '\n' || object[at] == '\r'))
        ++at;
    return at;
}

std::string_view StreamData(std::string_view object, std::size_t dictionaryEnd)
{
    const std::size_t at = StreamDataStart(object, dictionaryEnd);
    if (at == std::string_view::npos)
        return {};
    const std::size_t end = object.rfind("endstream");
    return object.substr(at, end == std::string_view::npos || end < at ? std::string_view::npos : end - at);
}

namespace {

int HexValue(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// ASCII85Decode: groups of five of "!" to "u", "z" for four zeros, up to "~>";
// any other byte but white space is damage, where the decoding stops. With
// straysStand, a flipped byte spoils its own group only: it stands as "!" (a
// group past four bytes' worth keeps its low four), and what follows decodes
// as it was written.
std::string Ascii85Decode(std::string_view data, bool& damaged, bool straysStand)
{
    std::string out;
    std::uint64_t group = 0;
    int count = 0;
    auto flush = [&](int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((group >> (24 - 8 * i)) & 0xFF);
    };
    for (char c : data) {
        if (c == '~')
            break;
        if (PdfSyntax::IsWhiteSpace(c))
            continue;
        if (c == 'z' && count == 0) {
            out.append(4, '\0');
            continue;
        }
        const bool stray = c < '!' || c > 'u';
        damaged = damaged || stray;
        if (stray && !straysStand)
            return out;
        group = group * 85 + static_cast<std::uint64_t>(stray ? 0 : c - '!');
        if (++count == 5) {
            if (group > 0xFFFFFFFFull) {
                damaged = true;
                if (!straysStand)
                    return out;
            }
            group &= 0xFFFFFFFFull;
            flush(4);
            group = 0;
            count = 0;
        }
    }
    if (count > 1) {   // a last, short group: padded with "u"
        for (int i = count; i < 5; ++i)
            group = group * 85 + 84;
        flush(count - 1);
    }
    return out;
}

// LZWDecode, the code width growing one code early unless earlyChange is
// false; a code past the table is damage.
std::string LzwDecode(std::string_view data, std::size_t limit, bool earlyChange, bool& damaged)
{
    std::vector<std::string> table;
    auto reset = [&] {
        table.assign(258, std::string());
        for (int i = 0; i < 256; ++i)
            table[static_cast<std::size_t>(i)] = std::string(1, static_cast<char>(i));
    };
    reset();
    std::string out, previous;
    int width = 9;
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
            if (out.size() > limit)
                return out;
            if (!previous.empty() && table.size() < 4096)
                table.push_back(previous + entry[0]);
            previous = entry;
            const std::size_t next = table.size() + (earlyChange ? 1 : 0);
            width = next >= 2048 ? 12 : next >= 1024 ? 11 : next >= 512 ? 10 : 9;
        }
    }
    return out;
}

}  // namespace

std::string AsciiHexDecode(std::string_view data, bool& damaged, bool straysStand)
{
    std::string out;
    int high = -1;
    for (char c : data) {
        if (c == '>')
            break;
        if (PdfSyntax::IsWhiteSpace(c))
            continue;
        // A byte that is no hex digit is damage, where the decoding stops;
        // with straysStand, it stood for one digit, flipped, so it stands as
        // 0 and the bytes after it keep their pairs.
        int value = HexValue(c);
        if (value < 0) {
            damaged = true;
            if (!straysStand)
                return out;
            value = 0;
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

namespace {

// A name token's text with its "#xx" escapes undone ("/Fl#61teDecode" is
// "/FlateDecode").
std::string NameText(std::string_view token)
{
    std::string name;
    for (std::size_t i = 0; i < token.size(); ++i) {
        const int high = token[i] == '#' && i + 2 < token.size() ? HexValue(token[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(token[i + 2]) : -1;
        if (low >= 0) {
            name += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            name += token[i];
        }
    }
    return name;
}

// RunLengthDecode: a length byte, then that many bytes and one more (0 to
// 127) or the next byte repeated 257 minus it times (129 to 255), up to 128,
// the end. Data that ends inside a run is damage, and what came before it is
// returned; past limit, one byte more than limit is (the chain then refuses it).
std::string RunLengthDecode(std::string_view data, std::size_t limit, bool& damaged)
{
    std::string out;
    for (std::size_t at = 0; at < data.size();) {
        const unsigned length = static_cast<unsigned char>(data[at++]);
        if (length == 128)
            return out;
        const std::size_t run = length < 128 ? length + 1 : 257 - length;
        if (at + (length < 128 ? run : 1) > data.size()) {
            damaged = true;
            return out;
        }
        if (out.size() + run > limit) {
            out.resize(limit + 1);
            return out;
        }
        if (length < 128)
            out.append(data.substr(at, run));
        else
            out.append(run, data[at]);
        at += length < 128 ? run : 1;
    }
    return out;   // no end marker: everything came out
}

std::optional<StreamFilter> FilterNamed(const std::string& name)
{
    if (name == "/FlateDecode" || name == "/Fl")
        return StreamFilter::Flate;
    if (name == "/LZWDecode" || name == "/LZW")
        return StreamFilter::Lzw;
    if (name == "/ASCIIHexDecode" || name == "/AHx")
        return StreamFilter::AsciiHex;
    if (name == "/ASCII85Decode" || name == "/A85")
        return StreamFilter::Ascii85;
    if (name == "/RunLengthDecode" || name == "/RL")
        return StreamFilter::RunLength;
    return std::nullopt;
}

// The values of a PDF array value ("[a b c]"), or the value itself when it is
// no array; nothing when one cannot be delimited.
std::optional<std::vector<std::string_view>> ValuesOf(std::string_view value)
{
    const PdfSyntax syntax(value);
    std::size_t at = syntax.SkipSpace(0);
    std::vector<std::string_view> values;
    if (at >= value.size())
        return values;
    if (value[at] != '[')
        return std::vector<std::string_view>{value.substr(at)};
    for (at = syntax.SkipSpace(at + 1); at < value.size() && value[at] != ']'; at = syntax.SkipSpace(at)) {
        const std::optional<std::size_t> end = syntax.ValueEnd(at);
        if (!end || *end <= at)
            return std::nullopt;
        values.push_back(value.substr(at, *end - at));
        at = *end;
    }
    return values;
}

// Filters a chain may name: real files use one to three; a chain of thousands
// would decode the data that many times.
constexpr std::size_t kMostFilters = 8;
// The longest predictor row: a row is held whole while it is undone.
constexpr std::uint64_t kMostRowBytes = 1u << 24;

// A filter's parameters into step. A reference to a dictionary elsewhere, or
// null, leaves the defaults. False for a predictor the engine cannot undo.
bool ReadParameters(std::string_view parameters, FilterStep& step)
{
    if (parameters.substr(0, 2) != "<<")
        return true;
    const std::string object = "0 0 obj " + std::string(parameters);
    const std::vector<DictionaryEntry> entries = ReadDictionaryEntries(object);
    const auto integer = [&](std::string_view key, std::uint64_t fallback) {
        return IntegerEntry(entries, key).value_or(fallback);
    };
    const std::uint64_t predictor = integer("/Predictor", 1), colors = integer("/Colors", 1),
                        bits = integer("/BitsPerComponent", 8);
    step.columns = integer("/Columns", 1);
    step.earlyChange = integer("/EarlyChange", 1) != 0;
    if (predictor == 1 || step.filter == StreamFilter::AsciiHex || step.filter == StreamFilter::Ascii85 ||
        step.filter == StreamFilter::RunLength)
        return true;
    const bool png = predictor >= 10 && predictor <= 15, tiff = predictor == 2 && bits == 8;
    if ((!png && !tiff) || colors == 0 || colors > 32 || (bits != 1 && bits != 2 && bits != 4 && bits != 8 &&
        bits != 16) || step.columns == 0 || step.columns > (1u << 20) ||
        (colors * bits * step.columns + 7) / 8 > kMostRowBytes)
        return false;
    step.predictor = static_cast<int>(predictor);
    step.colors = static_cast<int>(colors);
    step.bitsPerComponent = static_cast<int>(bits);
    return true;
}

// TIFF predictor 2 over 8-bit samples: each byte adds the one a pixel before it.
std::string UndoTiffPredictor(std::string data, std::size_t rowBytes, std::size_t pixelBytes)
{
    for (std::size_t row = 0; row < data.size(); row += rowBytes)
        for (std::size_t i = row + pixelBytes; i < std::min(row + rowBytes, data.size()); ++i)
            data[i] = static_cast<char>(data[i] + data[i - pixelBytes]);
    return data;
}

}  // namespace

std::optional<std::vector<FilterStep>> ReadFilterChain(std::string_view filter, std::string_view parameters)
{
    const std::optional<std::vector<std::string_view>> names = ValuesOf(filter);
    const std::optional<std::vector<std::string_view>> each = ValuesOf(parameters);
    if (!names || !each || names->size() > kMostFilters)
        return std::nullopt;
    std::vector<FilterStep> chain;
    for (std::size_t i = 0; i < names->size(); ++i) {
        const std::string_view token = (*names)[i];
        if (token.empty() || token[0] != '/' || PdfSyntax(token).TokenEnd(1) != token.size())
            return std::nullopt;
        const std::optional<StreamFilter> named = FilterNamed(NameText(token));
        if (!named)
            return std::nullopt;
        FilterStep step;
        step.filter = *named;
        if (i < each->size() && !ReadParameters((*each)[i], step))
            return std::nullopt;
        chain.push_back(step);
    }
    return chain;
}

std::optional<std::string> DecodeChain(std::string_view data, const std::vector<FilterStep>& chain, std::size_t limit,
                                       InflateDamage* damage)
{
    if (chain.empty())
        return data.size() <= limit ? std::optional<std::string>(std::string(data)) : std::nullopt;
    InflateDamage noted;
    InflateDamage& found = damage ? *damage : noted;
    std::string decoded;
    std::string_view input = data;   // the first filter reads the stream's data where it lies
    for (const FilterStep& step : chain) {
        bool damaged = false;
        const bool last = &step == &chain.back();
        switch (step.filter) {
        case StreamFilter::Flate: {
            InflateDamage inflated;
            auto out = Inflate(input, limit, &inflated);
            if (!out)
                return std::nullopt;
            decoded = std::move(*out);
            damaged = inflated.damaged;
            found.cut = found.cut || inflated.cut;
            found.unfinished = found.unfinished || inflated.unfinished;
            break;
        }
        case StreamFilter::Lzw:
            decoded = LzwDecode(input, limit, step.earlyChange, damaged);
            found.cut = found.cut || damaged;
            break;
        // A text filter that is the chain's last passes over a stray byte: the
        // bytes after it are what was written. Under another filter it stops
        // there, for what that filter would make of them is no longer known.
        case StreamFilter::AsciiHex:
            decoded = AsciiHexDecode(input, damaged, last);
            found.cut = found.cut || (damaged && !last);
            break;
        case StreamFilter::Ascii85:
            decoded = Ascii85Decode(input, damaged, last);
            found.cut = found.cut || (damaged && !last);
            break;
        case StreamFilter::RunLength:
            decoded = RunLengthDecode(input, limit, damaged);
            found.cut = found.cut || damaged;
            break;
        }
        found.damaged = found.damaged || damaged;
        if (step.predictor != 1) {
            const std::size_t pixelBits = static_cast<std::size_t>(step.colors) * step.bitsPerComponent;
            const std::size_t rowBytes = (pixelBits * step.columns + 7) / 8, pixelBytes = std::max<std::size_t>(1, pixelBits / 8);
            if (step.predictor == 2) {
                decoded = UndoTiffPredictor(std::move(decoded), rowBytes, pixelBytes);
            } else {
                auto out = UndoPngPredictor(decoded, rowBytes, pixelBytes);
                if (!out)
                    return std::nullopt;
                decoded = std::move(*out);
            }
        }
        if (decoded.size() > limit)
            return std::nullopt;
        input = decoded;
    }
    return decoded;
}

std::optional<std::string> DecodeStreamData(const std::vector<DictionaryEntry>& entries, std::string_view data,
                                            std::size_t limit, InflateDamage* damage)
{
    const DictionaryEntry* filter = FindEntry(entries, "/Filter");
    const DictionaryEntry* parameters = FindEntry(entries, "/DecodeParms");
    const auto chain = ReadFilterChain(filter ? filter->value : std::string_view(),
                                       parameters ? parameters->value : std::string_view());
    if (!chain)
        return std::nullopt;
    return DecodeChain(data, *chain, limit, damage);
}

std::optional<std::string> DecodeStreamObject(std::string_view object, std::size_t limit, InflateDamage* damage)
{
    std::size_t dictionaryEnd = 0;
    const std::vector<DictionaryEntry> entries = ReadDictionaryEntries(object, &dictionaryEnd);
    if (dictionaryEnd == std::string_view::npos)
        return std::nullopt;
    return DecodeStreamData(entries, StreamData(object, dictionaryEnd), limit, damage);
}

std::optional<std::string> UndoPngPredictor(std::string_view data, std::size_t rowBytes, std::size_t pixelBytes)
{
    if (rowBytes == 0 || pixelBytes == 0)
        return std::nullopt;
    std::string out;
    if (data.size() < rowBytes + 1)
        return out;   // not one whole row
    std::string previous(rowBytes, '\0');
    for (std::size_t row = 0; row + 1 + rowBytes <= data.size(); row += 1 + rowBytes) {
        const int filter = static_cast<unsigned char>(data[row]);
        std::string line(data.substr(row + 1, rowBytes));
        for (std::size_t i = 0; i < rowBytes; ++i) {
            const int left = i >= pixelBytes ? static_cast<unsigned char>(line[i - pixelBytes]) : 0;
            const int up = static_cast<unsigned char>(previous[i]);
            const int upLeft = i >= pixelBytes ? static_cast<unsigned char>(previous[i - pixelBytes]) : 0;
            int add = 0;
            switch (filter) {
            case 0: break;
            case 1: add = left; break;
            case 2: add = up; break;
            case 3: add = (left + up) / 2; break;
            case 4: {
                const int p = left + up - upLeft;
                const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
                add = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
                break;
            }
            default: return std::nullopt;
            }
            line[i] = static_cast<char>(static_cast<unsigned char>(line[i]) + add);
        }
        out += line;
        previous = line;
    }
    return out;
}

}  // namespace mendarix
