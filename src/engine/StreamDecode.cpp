#include "StreamDecode.h"

#include <vector>

#include "DictionaryEntries.h"

#include <cstdlib>
#include <string_view>
#include <zlib.h>

namespace mendarix {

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
    damage->cut = !checksumOnly;
    return out;
}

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
    const std::size_t end = object.rfind("endstream");
    return object.substr(at, end == std::string_view::npos || end < at ? std::string_view::npos : end - at);
}

bool IsFlateDecode(std::string_view filter)
{
    return filter == "/FlateDecode" || filter == "[/FlateDecode]" || filter == "[ /FlateDecode ]";
}

std::optional<std::string> DecodeStreamObject(std::string_view object, std::size_t limit, InflateDamage* damage)
{
    std::size_t dictionaryEnd = 0;
    const std::vector<DictionaryEntry> entries = ReadDictionaryEntries(object, &dictionaryEnd);
    if (dictionaryEnd == std::string_view::npos)
        return std::nullopt;
    const std::string_view data = StreamData(object, dictionaryEnd);
    std::string_view filter;
    for (const DictionaryEntry& entry : entries)
        if (entry.key == "/Filter")
            filter = entry.value;
    if (filter.empty())
        return std::string(data.substr(0, limit));
    if (!IsFlateDecode(filter))
        return std::nullopt;
    InflateDamage noted;
    return Inflate(data, limit, damage ? damage : &noted);
}

std::optional<std::string> UndoPngPredictor(std::string_view data, std::size_t columns)
{
    if (columns == 0)
        return std::nullopt;
    std::string out;
    std::string previous(columns, '\0');
    for (std::size_t row = 0; row + 1 + columns <= data.size(); row += 1 + columns) {
        const int filter = static_cast<unsigned char>(data[row]);
        std::string line(data.substr(row + 1, columns));
        for (std::size_t i = 0; i < columns; ++i) {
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
