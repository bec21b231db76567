#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mendarix {

// How much of damaged zlib data came out.
struct InflateDamage {
    bool damaged = false;   // the data did not inflate cleanly: some bytes out may be wrong
    bool cut = false;       // the output stops at the damage, before the data's end
    bool unfinished = false;   // the data ended before the zlib stream did (not counted as damage)
};

// Inflates zlib data (FlateDecode). Nothing when the data would inflate past
// limit bytes, or does not inflate; with damage given, damaged data gives what
// inflated before zlib noticed the damage, and *damage says how it stands (a
// wrong checksum only: every byte came out, but some may be wrong). Bytes after
// the end of the zlib stream are ignored; data that merely ends early is whole.
std::optional<std::string> Inflate(std::string_view data, std::size_t limit, InflateDamage* damage = nullptr);

// A stream object's data: after "stream" (at or past dictionaryEnd) and its
// line end, up to the last "endstream" (to the end of object when there is none).
std::string_view StreamData(std::string_view object, std::size_t dictionaryEnd);

// True for a /Filter value naming FlateDecode alone ("/FlateDecode", "[/FlateDecode]").
bool IsFlateDecode(std::string_view filter);

// ASCIIHexDecode (and a hex string's body): pairs of hex digits up to ">",
// white space skipped, an odd last digit followed by 0; any other byte is
// damage, and what came before it is returned.
std::string AsciiHexDecode(std::string_view data, bool& damaged);

// The filters a /Filter value names, in the order they apply ("/A" or "[/A /B]").
std::vector<std::string_view> FilterNames(std::string_view filter);

// True when every filter named is one DecodeFilters undoes.
bool DecodesFilters(std::string_view filter);

// The data with the filters undone in turn: FlateDecode, LZWDecode,
// ASCIIHexDecode and ASCII85Decode (short names too). Damaged data gives what
// decoded before the damage, *damage saying so. Nothing for another filter, or
// when the output would pass limit bytes.
std::optional<std::string> DecodeFilters(std::string_view data, std::string_view filter, std::size_t limit,
                                         InflateDamage* damage = nullptr);

// The decoded data of a stream object ("N G obj << ... >> stream ..."): its
// data with its filters undone as DecodeFilters does (damaged or cut data gives
// what decoded before the damage, up to limit bytes, and *damage, when given,
// says how it stands). Nothing for filters with parameters (predictors) or
// other filters, or when the dictionary cannot be read.
std::optional<std::string> DecodeStreamObject(std::string_view object, std::size_t limit,
                                              InflateDamage* damage = nullptr);

// Undoes PNG predictors (/Predictor 10 to 15) over rows of `columns` bytes plus
// their filter byte. Nothing when a row's filter type is unknown.
std::optional<std::string> UndoPngPredictor(std::string_view data, std::size_t columns);

}  // namespace mendarix
