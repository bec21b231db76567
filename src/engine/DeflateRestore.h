#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mendarix {

// What a search for the damaged bytes of one zlib stream may spend: symbols
// decoded over all its tries (a try is one guess at a byte, decoded until it
// fails or the stream ends).
struct RestoreBudget {
    std::uint64_t symbols = 100u << 20;
    std::size_t outputLimit = 64u << 20;   // a stream that inflates past this is not searched
    std::uint64_t* spent = nullptr;        // when set, told the symbols the search decoded
};

// A zlib stream with its damaged bytes put back, known right because it then
// inflates to its end and its own Adler-32 holds.
struct RestoredZlib {
    std::string data;                  // the zlib stream as it was before the damage, to its checksum's end
    std::string inflated;              // what it inflates to
    std::vector<std::size_t> changed;  // offsets of the bytes put back, in data
};

// Searches for the damaged byte of zlib data that does not inflate cleanly: a
// two-byte header that does not hold is put back as the usual ones are; past
// an invalid code or distance, each byte from where the decoding failed back
// a kilobyte (and the headers of the failing block and the one before), every
// value, each try decoded from the state before the byte; with every symbol
// decoded and the checksum alone wrong, the checksum's bytes when they differ
// from the data's own in one byte (the data is then whole), or else a literal
// silently changed, found from the two checksums. A try is kept only when the
// stream then inflates to its end with its checksum holding. Nothing when the
// data inflates cleanly, ends before its end (a cut stream), or no restore was
// found within budget. With readsTo (how far decoded data reads as what the
// stream holds: content, say), a checksum wrong after a decoding that went out
// of step and back is searched for where what it wrote stops reading.
std::optional<RestoredZlib> RestoreZlib(std::string_view data, const RestoreBudget& budget = {},
                                        const std::function<std::size_t(std::string_view)>& readsTo = {});

// The same for zlib data kept encrypted with AES in CBC mode (a vector, then
// blocks of 16 bytes): a byte flipped in the ciphertext garbles its whole
// block of the zlib data and flips one byte of the next, so the search runs
// in the ciphertext. Each byte of the blocks from where the decrypted data
// fails to decode back to kCbcBlocksSearched before, every value, is tried by
// decrypting that block again (decryptBlock: one block through the cipher
// alone) and decoding the data so changed; a try is kept only when the data
// then inflates to its end with its checksum holding. Nothing otherwise.
// RestoredZlib::data is then the ciphertext put back, changed its offset in it.
inline constexpr std::size_t kCbcBlocksSearched = 8;
std::optional<RestoredZlib> RestoreCbcZlib(std::string_view ciphertext,
                                           const std::function<std::string(std::string_view block)>& decryptBlock,
                                           const RestoreBudget& budget = {});

}  // namespace mendarix
