#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace mendarix {

// Source bytes read "as text" end at their first NUL.
std::string_view TextOf(const char* bytes, std::size_t count);

// Offset of the first needle in hay at or after from; npos when missing.
std::size_t FindBytes(std::string_view hay, std::string_view needle, std::size_t from = 0);

// The integer a text begins with: leading white space, an optional sign, then
// digits up to the first non-digit; no digits give 0; clamped to 32 bits signed.
std::int32_t LeadingInteger(std::string_view text);

// An object number as the engine stores it: LeadingInteger taken as unsigned,
// so a negative number becomes a very large one.
inline std::uint32_t LeadingNumber(std::string_view text)
{
    return static_cast<std::uint32_t>(LeadingInteger(text));
}

// The number after "/Parent" (between the first and second blank after it); 0
// when there is none.
std::uint32_t ReadParentNumber(std::string_view text);

}  // namespace mendarix
