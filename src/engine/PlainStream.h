#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace mendarix {

// The most of one content stream the salvage reads, packed or inflated: a
// stream whose /Length says more is never taken as plain and whole.
constexpr std::size_t kContentRead = 16u << 20;
// How much of a stream object's text shows its dictionary and where its data
// starts: enough for most; a longer one is read whole.
constexpr std::size_t kPlainStreamHeadRead = 512;

// Where the first "endobj" in text begins from `from` on; npos when none.
std::size_t FindEndobj(std::string_view text, std::size_t from);

// `count` bytes of an object's text from `from` on. `whole`: all the file
// holds there (fewer only at its end); else only as many of them as are known.
struct KnownBytes {
    std::string bytes;
    bool whole = true;
};
using ObjectBytesAt = std::function<KnownBytes(std::size_t from, std::size_t count)>;

// Whether a stream object is one without filters whose /Length ends right at
// its "endstream", which ends the object: nothing in it can fail to decode,
// nor its length be mended. `head` is its text up to its first "endobj", at
// most kPlainStreamHeadRead bytes of it; the bytes after its data are asked of
// `bytesAt`. Nothing when those are not whole and too few to tell.
std::optional<bool> IsWholePlainStream(std::string_view head, const ObjectBytesAt& bytesAt);

}  // namespace mendarix
