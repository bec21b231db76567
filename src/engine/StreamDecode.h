#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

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

// The decoded data of a stream object ("N G obj << ... >> stream ..."): its
// data as it stands without a filter, inflated with FlateDecode (damaged or cut
// data gives what inflated before the damage, up to limit bytes, and *damage,
// when given, says how it stands). Nothing for any other filter, or when the
// dictionary cannot be read.
std::optional<std::string> DecodeStreamObject(std::string_view object, std::size_t limit,
                                              InflateDamage* damage = nullptr);

// Undoes PNG predictors (/Predictor 10 to 15) over rows of `columns` bytes plus
// their filter byte. Nothing when a row's filter type is unknown.
std::optional<std::string> UndoPngPredictor(std::string_view data, std::size_t columns);

}  // namespace mendarix
