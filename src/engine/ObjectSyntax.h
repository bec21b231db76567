#pragma once

#include <string_view>

namespace mendarix {

// True when text reads as exactly one PDF value: outside strings and comments
// only white space and printable ASCII, strings closed (escapes and nested
// parentheses honoured), hex strings of hex digits, brackets and dictionaries
// balanced. Garbage that a damaged deflate stream gave out before zlib noticed
// the damage almost never passes.
bool IsWellFormedObject(std::string_view text);

}  // namespace mendarix
