#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/DictionaryEntries.h"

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

// How zlib data inflates, and to how many bytes, without keeping what it
// inflates to: nothing when it would pass limit bytes or does not inflate at all.
std::optional<InflateDamage> InflateDamageOf(std::string_view data, std::size_t limit, std::size_t* produced = nullptr);

// The first `bytes` bytes zlib data inflates to (fewer when it ends first);
// nothing when it fails before them. Only as much of the data is inflated.
std::optional<std::string> InflatePrefix(std::string_view data, std::size_t bytes);

// Where a stream object's data begins: after "stream" (at or past
// dictionaryEnd) and its line end; npos when there is no "stream".
std::size_t StreamDataStart(std::string_view object, std::size_t dictionaryEnd);
// A stream object's data: from its start up to the last "endstream" (to the
// end of object when there is none).
std::string_view StreamData(std::string_view object, std::size_t dictionaryEnd);

// ASCIIHexDecode (and a hex string's body): pairs of hex digits up to ">",
// white space skipped, an odd last digit followed by 0; any other byte is
// damage, and what came before it is returned; with straysStand it stands as
// the digit 0 and the decoding goes on, damaged told all the same.
std::string AsciiHexDecode(std::string_view data, bool& damaged, bool straysStand = false);

// The filters the engine undoes.
enum class StreamFilter { Flate, Lzw, AsciiHex, Ascii85, RunLength };

// One step of a stream's filter chain: a filter and what its /DecodeParms say.
struct FilterStep {
    StreamFilter filter = StreamFilter::Flate;
    int predictor = 1;   // after Flate or LZW: 1 none, 2 TIFF, 10 to 15 PNG
    int colors = 1;
    int bitsPerComponent = 8;
    std::uint64_t columns = 1;
    bool earlyChange = true;   // LZW: the code width grows one code early
};

// The chain a stream's /Filter and /DecodeParms values give, in the order the
// filters apply (an empty chain for no filter). Filter names, full or
// abbreviated ("/Fl", "/LZW", "/AHx", "/A85", "/RL"), are read as PDF names, "#xx"
// escapes and all; the parameters are one dictionary for one filter, or an
// array with one dictionary or null per filter. Nothing when a filter is one
// the engine does not undo, or its predictor one it cannot.
std::optional<std::vector<FilterStep>> ReadFilterChain(std::string_view filter, std::string_view parameters);

// The data with each step undone in turn, a step's predictor right after its
// filter. Damaged data gives what decoded before the damage, *damage saying so
// (a Flate checksum alone is damage that cut nothing). Nothing when the output
// would pass limit bytes, or Flate data does not inflate at all.
std::optional<std::string> DecodeChain(std::string_view data, const std::vector<FilterStep>& chain, std::size_t limit,
                                       InflateDamage* damage = nullptr);

// A stream's data decoded by the chain its dictionary's /Filter and
// /DecodeParms name; nothing when they name none ReadFilterChain reads.
std::optional<std::string> DecodeStreamData(const std::vector<DictionaryEntry>& entries, std::string_view data,
                                            std::size_t limit, InflateDamage* damage = nullptr);

// The decoded data of a stream object ("N G obj << ... >> stream ..."), as
// DecodeStreamData gives it; nothing when its dictionary cannot be read.
std::optional<std::string> DecodeStreamObject(std::string_view object, std::size_t limit,
                                              InflateDamage* damage = nullptr);

// Undoes PNG predictors (/Predictor 10 to 15) over rows of rowBytes bytes plus
// their filter byte, pixelBytes a pixel. Nothing when a row's filter type is
// unknown; a last row cut short is dropped.
std::optional<std::string> UndoPngPredictor(std::string_view data, std::size_t rowBytes, std::size_t pixelBytes = 1);

}  // namespace mendarix
