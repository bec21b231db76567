#pragma once

// The rules by which the rebuild finds an object's header and reads its
// number, generation and parent, and takes the catalog's /Pages reference and
// the trailer's /ID and /Encrypt entries: byte rules, as the format of its
// rebuilds has always read them, not PDF syntax (which PdfSyntax reads). They
// differ on purpose where damaged files put line breaks or junk in odd places;
// the tests show each difference.

#include <cstddef>
#include <cstdint>
#include <optional>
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

// The number before an object's first blank: "12 0 obj" gives 12; a text that
// starts with a blank or has none gives 0.
std::uint32_t ReadObjectNumber(std::string_view text);

// The generation written just before " obj" (the digits that end header): "4 1" gives 1.
std::uint32_t GenerationBefore(std::string_view header);

// Where an object's header begins in before, the bytes up to and including the
// " obj" mark's blank (its last byte): just after the line break, NUL or third
// blank met walking back from the mark. Nothing when the walk finds none, or
// the header would be empty.
std::optional<std::size_t> HeaderStartBefore(std::string_view before);

// Where an old catalog's /Pages reference lies: the first "obj", the first
// "/Pages" after it, and the first "R" after that.
struct CatalogPagesReference {
    std::size_t objEnd;    // just past the "obj"
    std::size_t pagesAt;   // the "/Pages"
    std::size_t rAt;       // the "R"
};
std::optional<CatalogPagesReference> FindCatalogPagesReference(std::string_view catalog);

// The trailer's /ID entry at the start of bytes: up to its first "]" (from
// index 1 on), with the "]"; empty when there is none. Where that cuts the
// array short (a "]" or NUL inside a string), the array as PDF syntax reads it;
// empty when PDF syntax cannot delimit it.
std::string_view TrailerIdEntry(std::string_view bytes);
// The trailer's /Encrypt entry at the start of bytes: up to the first CR, LF,
// ">>" or "/" (from index 1 on); empty when there is none. Where that cuts the
// value short (an inline dictionary, a reference broken over lines), the value
// as PDF syntax reads it; empty when PDF syntax cannot delimit it.
std::string_view TrailerEncryptEntry(std::string_view bytes);

}  // namespace mendarix
