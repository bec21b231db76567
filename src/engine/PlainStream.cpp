#include "engine/PlainStream.h"

#include <cstring>
#include <vector>

#include "engine/DictionaryEntries.h"
#include "engine/StreamDecode.h"

namespace mendarix {
namespace {

// The bytes after a plain stream's data: its "endstream" at once (after the
// line end a writer may count out of the data), then white space and "endobj".
// `end` holds the 40 bytes from the data's end on when whole; nothing when it
// holds fewer and they cannot tell.
std::optional<bool> EndsRightAfterData(std::string_view end, bool whole)
{
    const std::optional<bool> unknown = whole ? std::optional<bool>(false) : std::nullopt;
    const std::size_t keyword = end.find_first_not_of("\r\n");
    if (keyword == std::string_view::npos)
        return end.size() > 2 ? std::optional<bool>(false) : unknown;
    if (keyword > 2 || (keyword == 2 && end.compare(0, 2, "\r\n") != 0))
        return false;
    constexpr std::string_view kEndstream = "endstream", kEndobj = "endobj";
    const std::string_view word = end.substr(keyword, kEndstream.size());
    if (word != kEndstream.substr(0, word.size()))
        return false;
    if (word.size() < kEndstream.size())
        return unknown;
    const std::size_t after = end.find_first_not_of(" \t\r\n\f", keyword + kEndstream.size());
    if (after == std::string_view::npos)
        return unknown;
    const std::string_view close = end.substr(after, kEndobj.size());
    if (close != kEndobj.substr(0, close.size()))
        return false;
    return close.size() < kEndobj.size() ? unknown : true;
}

}  // namespace

// A 'j' is rare in object text, so looking for it first is quick.
std::size_t FindEndobj(std::string_view text, std::size_t from)
{
    constexpr std::string_view kEndobj = "endobj";
    for (std::size_t j = from + kEndobj.size() - 1; j < text.size(); ++j) {
        const void* found = std::memchr(text.data() + j, 'j', text.size() - j);
        if (!found)
            break;
        j = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        if (text.compare(j + 1 - kEndobj.size(), kEndobj.size(), kEndobj) == 0)
            return j + 1 - kEndobj.size();
    }
    return std::string_view::npos;
}

std::optional<bool> IsWholePlainStream(std::string_view head, const ObjectBytesAt& bytesAt)
{
    std::size_t dictionaryEnd = 0;
    const std::vector<DictionaryEntry> entries = ReadDictionaryEntries(head, &dictionaryEnd);
    const auto length = IntegerEntry(entries, "/Length");
    if (dictionaryEnd == std::string_view::npos || FindEntry(entries, "/Filter") || !length || *length > kContentRead)
        return false;
    // The data's first byte must be in sight: the line end after "stream" is read whole.
    const std::size_t start = StreamDataStart(head, dictionaryEnd);
    if (start >= head.size())
        return false;
    const KnownBytes end = bytesAt(start + static_cast<std::size_t>(*length), 40);
    return EndsRightAfterData(end.bytes, end.whole);
}

}  // namespace mendarix
