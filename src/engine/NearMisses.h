#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/DiagnosticCode.h"

namespace mendarix {

// What one flipped byte makes of a dictionary that readers who guess still
// read, and the rebuild, which copies what it finds, must not guess at: a key
// one byte off the key its object needs ("/Resourcec" for "/Resources"), a
// reference whose "R" became another letter ("12 0 Q"), a stream whose /Length
// no longer reaches its "endstream". The salvage mends them in its update.
struct NearMiss {
    DiagnosticCode code;   // KeyMended, ReferenceMended, LengthMended
    std::string message;   // what was read as what
};

struct MendedText {
    std::string text;
    std::vector<NearMiss> mended;
};

// Holds the file an object of this number?
using HoldsObject = std::function<bool(std::uint32_t)>;

// A page-tree object's text ("N G obj << ... >>") with its near misses
// mended: a key one byte off one a node or page has (/Type, /Kids, /Count,
// /Parent, /Resources, /MediaBox, /Contents) and which it lacks takes that
// name; so does a category of an inline /Resources (/Font, /XObject,
// /ExtGState, /ColorSpace, /Pattern, /Shading, /Properties); and a reference
// whose "R" became another letter is a reference again when the file holds its
// object. Nothing when there is nothing to mend.
std::optional<MendedText> MendTreeObject(std::string_view objectText, const HoldsObject& holds);

// MendTreeObject for the page-tree objects of one file, told quickly where
// they look alike. Objects of one writer differ mostly in their numbers, and
// no digit can take part in a near miss: no key holds one, and a digit is a
// regular byte as a number's others are. So when the screen MendTreeObject
// runs first finds nothing in a text, it finds nothing in any text that
// differs from it only in digits, and such texts are remembered as clean with
// their digits as zeros.
class TreeObjectScreen {
public:
    std::optional<MendedText> Mend(std::string_view objectText, const HoldsObject& holds);

private:
    std::unordered_map<std::uint64_t, std::string> m_clean;   // by a hash of the shape: the shape
    std::string m_shape;                                       // the last text's, reused
};

// The same for a resource dictionary kept as an object of its own: its
// categories' names and the references in it.
std::optional<MendedText> MendResourceObject(std::string_view objectText, const HoldsObject& holds);

// A stream object's text with the names of its dictionary whose slash a
// flipped byte took ("<< zFilter /FlateDecode" for "<< /Filter ..."): a bare
// word there, no number or keyword, whose bytes after the first make a key a
// stream has or a filter's name, is that name again. Nothing when there is none.
std::optional<MendedText> MendStreamNames(std::string_view objectText);

// Any object's text whose dictionaries begin with a bare word ("<< zAscent
// 78", "<< /Font << 9F1 5 0 R"): only a name can stand first in a dictionary,
// so that word's first byte was its slash, which a flip took. Its stream's
// data, if any, and its strings are left as they are. Nothing when there is none.
std::optional<MendedText> MendFirstKeys(std::string_view objectText);

// A stream object's text (the whole of it, to "endobj") with its /Length set
// to the bytes between "stream" and its last "endstream"; nothing when /Length
// already says so (or is no plain number, or the stream cannot be read).
std::optional<MendedText> MendStreamLength(std::string_view objectText);

}  // namespace mendarix
