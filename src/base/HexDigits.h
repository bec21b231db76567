#pragma once

#include <string>
#include <string_view>

namespace mendarix {

// Bytes as lower-case hex digits, two a byte: hex strings, names of our own,
// bytes carried where only text goes.
inline std::string HexDigits(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * bytes.size());
    for (unsigned char c : bytes) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    return hex;
}

}  // namespace mendarix
