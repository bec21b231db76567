// Restores zlib streams a damaged byte spoiled. A deflate decoder of its
// own (RFC 1950 and 1951, after zlib's puff) keeps its whole state between two
// symbols in a few numbers and the output so far, so a search can go back to
// any symbol before the failure and decode again with one byte changed. A try
// that falls back into step with the damaged decoding (the same bit, output
// length and block) can only fail where it failed: it is dropped there.
#include "engine/DeflateRestore.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

namespace mendarix {
namespace {

constexpr int kMaxBits = 15;
constexpr std::size_t kHeaderSuspects = 320;   // bytes of a block's start searched as its header
constexpr std::size_t kWindowSearched = 1024;  // bytes before the failure searched
constexpr std::size_t kTracedOutput = 8u << 20;  // a stream traced byte by byte inflates to no more than this
constexpr std::size_t kJudgedOutput = 1u << 20;  // a stream judged by what it writes inflates to no more than this
constexpr std::size_t kJudged = 128;             // bytes out past the first one that did not read, judged

constexpr int kFastBits = 9;

struct Huffman {
    std::array<short, kMaxBits + 1> count{};
    std::vector<short> symbol;
    // The codes of up to kFastBits bits, by their next kFastBits bits of input
    // (read first bit lowest): the symbol, and the code's length above bit 12; 0 for none.
    std::array<std::uint16_t, 1u << kFastBits> fast{};
};

// Canonical codes from code lengths; false for an over-subscribed set, or an
// incomplete one where it must be complete (complete: more than one code).
bool Build(Huffman& h, const short* length, int n, bool incompleteAllowed)
{
    h.count.fill(0);
    h.symbol.assign(static_cast<std::size_t>(n), 0);
    for (int s = 0; s < n; ++s)
        ++h.count[static_cast<std::size_t>(length[s])];
    if (h.count[0] == n)
        return true;   // no codes: decoding with it fails
    int left = 1;
    for (int len = 1; len <= kMaxBits; ++len) {
        left <<= 1;
        left -= h.count[static_cast<std::size_t>(len)];
        if (left < 0)
            return false;
    }
    std::array<short, kMaxBits + 1> offs{};
    for (int len = 1; len < kMaxBits; ++len)
        offs[static_cast<std::size_t>(len + 1)] = static_cast<short>(offs[static_cast<std::size_t>(len)] + h.count[static_cast<std::size_t>(len)]);
    for (int s = 0; s < n; ++s)
        if (length[s] != 0)
            h.symbol[static_cast<std::size_t>(offs[static_cast<std::size_t>(length[s])]++)] = static_cast<short>(s);
    // The canonical codes, as the decoder reads them bit by bit, laid out for a lookup.
    h.fast.fill(0);
    std::array<int, kMaxBits + 2> next{};
    for (int len = 1, code = 0; len <= kMaxBits; ++len) {
        code = (code + h.count[static_cast<std::size_t>(len - 1)] * (len > 1)) << 1;
        next[static_cast<std::size_t>(len)] = code;
    }
    for (int s = 0; s < n; ++s) {
        const int len = length[s];
        if (len == 0 || len > kFastBits)
            continue;
        const int code = next[static_cast<std::size_t>(len)]++;
        int reversed = 0;
        for (int i = 0; i < len; ++i)
            reversed |= ((code >> i) & 1) << (len - 1 - i);
        for (int fill = reversed; fill < (1 << kFastBits); fill += 1 << len)
            h.fast[static_cast<std::size_t>(fill)] = static_cast<std::uint16_t>(s | (len << 12));
    }
    return left == 0 || incompleteAllowed;
}

struct Tables {
    Huffman lengths;
    Huffman distances;
};

const Tables& FixedTables()
{
    static const Tables fixed = [] {
        Tables t;
        short length[288];
        int s = 0;
        for (; s < 144; ++s)
            length[s] = 8;
        for (; s < 256; ++s)
            length[s] = 9;
        for (; s < 280; ++s)
            length[s] = 7;
        for (; s < 288; ++s)
            length[s] = 8;
        Build(t.lengths, length, 288, true);
        for (s = 0; s < 30; ++s)
            length[s] = 5;
        Build(t.distances, length, 30, true);
        return t;
    }();
    return fixed;
}

constexpr short kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                   31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr short kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr short kDistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                     193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr short kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

constexpr std::uint32_t kAdlerModulus = 65521;

std::uint32_t Adler32(std::string_view data)
{
    std::uint32_t a = 1, b = 0;
    for (std::size_t i = 0; i < data.size();) {
        const std::size_t end = std::min(data.size(), i + 5552);
        for (; i < end; ++i) {
            a += static_cast<unsigned char>(data[i]);
            b += a;
        }
        a %= 65521;
        b %= 65521;
    }
    return (b << 16) | a;
}

// The input with up to a few bytes changed: what a try reads.
struct PatchedInput {
    std::string_view data;
    std::array<std::pair<std::size_t, unsigned char>, 4> patches{};
    int patchCount = 0;

    unsigned char At(std::size_t i) const
    {
        for (int k = 0; k < patchCount; ++k)
            if (patches[static_cast<std::size_t>(k)].first == i)
                return patches[static_cast<std::size_t>(k)].second;
        return static_cast<unsigned char>(data[i]);
    }
    void Add(std::size_t at, unsigned char value)
    {
        if (patchCount < static_cast<int>(patches.size()))
            patches[static_cast<std::size_t>(patchCount++)] = {at, value};
    }
};

// Where a decoding stands between two symbols.
struct Point {
    std::size_t bit = 16;   // past the zlib header
    std::size_t out = 0;
    int block = -1;          // the block being decoded (index into the decoder's blocks); -1: a header comes next
    std::uint32_t storedLeft = 0;
    bool ended = false;      // the final block is done: the checksum comes next
};

// How a decoding ended; Going: one step done, the next to come.
enum class Ending { Going, End, BadChecksum, Failed, Cut, OverBudget, PastOutputLimit, InStep };

struct Block {
    std::size_t headerBit;   // where its header starts
    std::size_t dataBit;     // where its data starts, past the header
    bool last;
    int type;                // 0 stored, 1 fixed, 2 dynamic
    std::shared_ptr<const Tables> tables;   // null for stored and fixed blocks
};

// The symbols a search may decode, shared by all its decoders: each counts
// what it decodes here and stops when they are spent.
struct SymbolBudget {
    std::uint64_t limit = 0;
    std::uint64_t spent = 0;
    bool Spent() const { return spent >= limit; }
};

class Decoder {
public:
    Decoder(std::string_view data, SymbolBudget& budget) : m_budget(budget) { m_in.data = data; }

    PatchedInput& Input() { return m_in; }
    const std::string& Output() const { return m_out; }
    const std::vector<Block>& Blocks() const { return m_blocks; }

    // Decodes from `from` until the stream ends or fails. With steps given,
    // every point between two symbols at or after recordFrom is kept there;
    // with inStepOf given, a try that reaches one of its points ends (InStep).
    Ending Run(Point from, std::size_t outputLimit, std::vector<Point>* steps = nullptr,
               std::size_t recordFrom = 0, const std::vector<Point>* inStepOf = nullptr, std::size_t afterBit = 0)
    {
        m_point = from;
        m_out.resize(from.out);
        m_furthest = from.bit;
        for (;;) {
            if (steps && m_point.bit >= recordFrom)
                steps->push_back(m_point);
            if (inStepOf && m_point.bit >= afterBit && InStep(*inStepOf))
                return Ending::InStep;
            if (++m_budget.spent > m_budget.limit)
                return Ending::OverBudget;
            if (m_out.size() > outputLimit)
                return Ending::PastOutputLimit;
            const Ending ending = Step();
            if (ending != Ending::Going)
                return ending;
        }
    }

    const Point& At() const { return m_point; }
    // From now on, for every byte out: the byte out it was first written as
    // (itself, for a literal; a copy's source's, for a copy), and for a
    // literal where its code starts (kNoBit for a copy).
    static constexpr std::uint64_t kNoBit = ~std::uint64_t{0};
    void Trace(std::vector<std::uint32_t>* origin, std::vector<std::uint64_t>* literalBit)
    {
        m_origin = origin;
        m_literalBit = literalBit;
    }
    // The bit the decoding failed at (the last one it read).
    std::size_t FailedAt() const { return m_furthest; }
    void DropBlocksFrom(std::size_t count) { m_blocks.resize(std::min(count, m_blocks.size())); }

private:
    bool InStep(const std::vector<Point>& steps) const
    {
        const auto at = std::lower_bound(steps.begin(), steps.end(), m_point.bit,
                                         [](const Point& p, std::size_t bit) { return p.bit < bit; });
        return at != steps.end() && at->bit == m_point.bit && at->out == m_point.out && at->block == m_point.block &&
               at->storedLeft == m_point.storedLeft && at->ended == m_point.ended;
    }

    // -1 when the input ends.
    int Bit()
    {
        const std::size_t byte = m_point.bit >> 3;
        if (byte >= m_in.data.size())
            return -1;
        const int bit = (m_in.At(byte) >> (m_point.bit & 7)) & 1;
        ++m_point.bit;
        m_furthest = std::max(m_furthest, m_point.bit);
        return bit;
    }
    // The next count (up to 25) bits without reading them; -1 past the input's end.
    long Peek(int count) const
    {
        const std::size_t byte = m_point.bit >> 3;
        const int shift = static_cast<int>(m_point.bit & 7);
        if (((m_point.bit + static_cast<std::size_t>(count) + 7) >> 3) > m_in.data.size())
            return -1;
        std::uint32_t word = 0;
        for (int i = 0; i * 8 < shift + count; ++i)
            word |= std::uint32_t{m_in.At(byte + static_cast<std::size_t>(i))} << (8 * i);
        return static_cast<long>((word >> shift) & ((1u << count) - 1));
    }
    void Skip(int count)
    {
        m_point.bit += static_cast<std::size_t>(count);
        m_furthest = std::max(m_furthest, m_point.bit);
    }
    long Bits(int count)
    {
        if (const long peeked = count > 0 ? Peek(count) : 0; peeked >= 0) {
            Skip(count);
            return peeked;
        }
        long value = 0;
        for (int i = 0; i < count; ++i) {
            const int bit = Bit();
            if (bit < 0)
                return -1;
            value |= static_cast<long>(bit) << i;
        }
        return value;
    }
    // A symbol; -1 when the input ends, -2 for a code the table does not hold.
    int Decode(const Huffman& h)
    {
        if (const long peeked = Peek(kFastBits); peeked >= 0)
            if (const std::uint16_t entry = h.fast[static_cast<std::size_t>(peeked)]) {
                Skip(entry >> 12);
                return entry & 0x0FFF;
            }
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= kMaxBits; ++len) {
            const int bit = Bit();
            if (bit < 0)
                return -1;
            code |= bit;
            const int count = h.count[static_cast<std::size_t>(len)];
            if (code - count < first)
                return h.symbol[static_cast<std::size_t>(index + (code - first))];
            index += count;
            first += count;
            first <<= 1;
            code <<= 1;
        }
        return -2;
    }

    // One symbol, or one block header, or the checksum.
    Ending Step()
    {
        if (m_point.ended)
            return Checksum();
        if (m_point.block < 0)
            return Header();
        const Block& block = m_blocks[static_cast<std::size_t>(m_point.block)];
        if (block.type == 0) {
            if (m_point.storedLeft == 0)
                return EndOfBlock(block.last);
            const std::size_t byte = m_point.bit >> 3;
            if (byte >= m_in.data.size())
                return Ending::Cut;
            Literal(static_cast<char>(m_in.At(byte)), m_point.bit);
            m_point.bit += 8;
            m_furthest = std::max(m_furthest, m_point.bit);
            --m_point.storedLeft;
            ++m_point.out;
            return Ending::Going;
        }
        const Tables& tables = block.tables ? *block.tables : FixedTables();
        const std::size_t symbolBit = m_point.bit;
        const int symbol = Decode(tables.lengths);
        if (symbol == -1)
            return Ending::Cut;
        if (symbol < 0)
            return Ending::Failed;
        if (symbol < 256) {
            Literal(static_cast<char>(symbol), symbolBit);
            ++m_point.out;
            return Ending::Going;
        }
        if (symbol == 256)
            return EndOfBlock(block.last);
        const int lengthSymbol = symbol - 257;
        if (lengthSymbol >= 29)
            return Ending::Failed;
        const long lengthExtra = Bits(kLengthExtra[lengthSymbol]);
        const int distanceSymbol = Decode(tables.distances);
        if (lengthExtra < 0 || distanceSymbol == -1)
            return Ending::Cut;
        if (distanceSymbol < 0 || distanceSymbol >= 30)
            return Ending::Failed;
        const long distanceExtra = Bits(kDistanceExtra[distanceSymbol]);
        if (distanceExtra < 0)
            return Ending::Cut;
        const std::size_t length = static_cast<std::size_t>(kLengthBase[lengthSymbol] + lengthExtra);
        const std::size_t distance = static_cast<std::size_t>(kDistanceBase[distanceSymbol] + distanceExtra);
        if (distance > m_out.size())
            return Ending::Failed;
        for (std::size_t i = 0; i < length; ++i) {
            if (m_origin) {
                m_origin->push_back((*m_origin)[m_out.size() - distance]);
                m_literalBit->push_back(kNoBit);
            }
            m_out.push_back(m_out[m_out.size() - distance]);
        }
        m_point.out += length;
        return Ending::Going;
    }

    void Literal(char byte, std::size_t bit)
    {
        if (m_origin) {
            m_origin->push_back(static_cast<std::uint32_t>(m_out.size()));
            m_literalBit->push_back(bit);
        }
        m_out.push_back(byte);
    }

    Ending EndOfBlock(bool last)
    {
        m_point.block = -1;
        m_point.ended = last;
        return Ending::Going;
    }

    Ending Header()
    {
        const std::size_t headerBit = m_point.bit;
        const long last = Bits(1);
        const long type = Bits(2);
        if (last < 0 || type < 0)
            return Ending::Cut;
        Block block{headerBit, 0, last == 1, static_cast<int>(type), nullptr};
        if (type == 0) {
            m_point.bit = (m_point.bit + 7) & ~std::size_t{7};
            const std::size_t byte = m_point.bit >> 3;
            if (byte + 4 > m_in.data.size())
                return Ending::Cut;
            const unsigned length = m_in.At(byte) | (m_in.At(byte + 1) << 8);
            const unsigned complement = m_in.At(byte + 2) | (m_in.At(byte + 3) << 8);
            m_point.bit += 32;
            m_furthest = std::max(m_furthest, m_point.bit);
            if (length != (~complement & 0xFFFF))
                return Ending::Failed;
            m_point.storedLeft = length;
        } else if (type == 2) {
            const Ending read = DynamicTables(block);
            if (read != Ending::Going)
                return read;
        } else if (type == 3) {
            return Ending::Failed;
        }
        block.dataBit = m_point.bit;
        m_point.block = SameAsOriginal(block);
        if (m_point.block < 0) {
            m_blocks.push_back(std::move(block));
            m_point.block = static_cast<int>(m_blocks.size() - 1);
        }
        return Ending::Going;
    }

    // A header read again from the same bits as one read before (no changed
    // byte in it) is that block: points past it compare equal.
    int SameAsOriginal(const Block& block) const
    {
        for (std::size_t k = 0; k < m_blocks.size(); ++k) {
            const Block& known = m_blocks[k];
            if (known.headerBit != block.headerBit || known.dataBit != block.dataBit || known.type != block.type ||
                known.last != block.last)
                continue;
            bool touched = false;
            for (int p = 0; p < m_in.patchCount; ++p) {
                const std::size_t bit = m_in.patches[static_cast<std::size_t>(p)].first * 8;
                touched = touched || (bit + 8 > block.headerBit && bit < block.dataBit);
            }
            if (!touched)
                return static_cast<int>(k);
        }
        return -1;
    }

    Ending DynamicTables(Block& block)
    {
        static constexpr short kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        const long nlen = Bits(5), ndist = Bits(5), ncode = Bits(4);
        if (nlen < 0 || ndist < 0 || ncode < 0)
            return Ending::Cut;
        const int lengths = static_cast<int>(nlen) + 257, distances = static_cast<int>(ndist) + 1;
        if (lengths > 286 || distances > 30)
            return Ending::Failed;
        short length[320] = {};
        for (int i = 0; i < ncode + 4; ++i) {
            const long bits = Bits(3);
            if (bits < 0)
                return Ending::Cut;
            length[kOrder[i]] = static_cast<short>(bits);
        }
        Huffman codes;
        if (!Build(codes, length, 19, false))
            return Ending::Failed;
        for (int index = 0; index < lengths + distances;) {
            int symbol = Decode(codes);
            if (symbol == -1)
                return Ending::Cut;
            if (symbol < 0)
                return Ending::Failed;
            if (symbol < 16) {
                length[index++] = static_cast<short>(symbol);
                continue;
            }
            short repeated = 0;
            long times = 0;
            if (symbol == 16) {
                if (index == 0)
                    return Ending::Failed;
                repeated = length[index - 1];
                times = Bits(2);
                times = times < 0 ? -1 : 3 + times;
            } else if (symbol == 17) {
                times = Bits(3);
                times = times < 0 ? -1 : 3 + times;
            } else {
                times = Bits(7);
                times = times < 0 ? -1 : 11 + times;
            }
            if (times < 0)
                return Ending::Cut;
            if (index + times > lengths + distances)
                return Ending::Failed;
            while (times-- > 0)
                length[index++] = repeated;
        }
        if (length[256] == 0)
            return Ending::Failed;
        auto tables = std::make_shared<Tables>();
        if (!Build(tables->lengths, length, lengths, lengths - tables->lengths.count[0] == 1) ||
            !Build(tables->distances, length + lengths, distances, true))
            return Ending::Failed;
        block.tables = std::move(tables);
        return Ending::Going;
    }

    Ending Checksum()
    {
        m_point.bit = (m_point.bit + 7) & ~std::size_t{7};
        const std::size_t byte = m_point.bit >> 3;
        if (byte + 4 > m_in.data.size())
            return Ending::Cut;
        const std::uint32_t stored = (std::uint32_t{m_in.At(byte)} << 24) | (std::uint32_t{m_in.At(byte + 1)} << 16) |
                                     (std::uint32_t{m_in.At(byte + 2)} << 8) | m_in.At(byte + 3);
        m_furthest = std::max(m_furthest, m_point.bit + 32);
        return stored == Adler32(m_out) ? Ending::End : Ending::BadChecksum;
    }

    PatchedInput m_in;
    std::string m_out;
    Point m_point;
    std::vector<Block> m_blocks;
    SymbolBudget& m_budget;
    std::size_t m_furthest = 0;
    std::vector<std::uint32_t>* m_origin = nullptr;
    std::vector<std::uint64_t>* m_literalBit = nullptr;
};

bool HeaderHolds(std::string_view data)
{
    if (data.size() < 2)
        return false;
    const unsigned cmf = static_cast<unsigned char>(data[0]), flg = static_cast<unsigned char>(data[1]);
    return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && (cmf * 256 + flg) % 31 == 0 && !(flg & 0x20);
}

// The data with its patches applied.
std::string Patched(const PatchedInput& in)
{
    std::string data(in.data);
    for (int k = 0; k < in.patchCount; ++k)
        data[in.patches[static_cast<std::size_t>(k)].first] = static_cast<char>(in.patches[static_cast<std::size_t>(k)].second);
    return data;
}

// The search over one stream, patches found so far kept.
class Search {
public:
    Search(std::string_view data, const RestoreBudget& budget, const std::function<std::size_t(std::string_view)>& readsTo)
        : m_data(data), m_budget(budget), m_symbols{budget.symbols, 0}, m_readsTo(readsTo)
    {
    }

    std::uint64_t Spent() const { return m_symbols.spent; }

    std::optional<RestoredZlib> Run()
    {
        PatchedInput patches;
        patches.data = m_data;
        // A damaged two-byte header: put back as the usual ones are.
        if (!HeaderHolds(m_data)) {
            const std::string flags(m_data.substr(0, 2));
            if (HeaderHolds(std::string{'\x78', flags[1]})) {
                patches.Add(0, 0x78);
            } else {
                for (unsigned char flag : {0x9C, 0xDA, 0x01, 0x5E})
                    if (patches.patchCount == 0 && HeaderHolds(std::string{flags[0], static_cast<char>(flag)}))
                        patches.Add(1, flag);
            }
            if (patches.patchCount == 0)
                return std::nullopt;
        }
        m_patches = patches;
        return Decode(patches);
    }

private:
    // The stream decoded with the header's mend, if any: whole, its checksum
    // alone wrong, or failing at a byte a search then looks for.
    std::optional<RestoredZlib> Decode(const PatchedInput& patches)
    {
        Decoder decoder(m_data, m_symbols);
        decoder.Input() = patches;
        const Ending ending = decoder.Run(Point(), m_budget.outputLimit);
        if (ending == Ending::End)
            return patches.patchCount > 0 ? Restored(patches, decoder) : std::nullopt;
        if (ending == Ending::BadChecksum)
            return ChecksumAlone(patches, decoder);
        if (ending == Ending::Failed)
            return FindByte(patches, decoder);
        return std::nullopt;
    }

    // Whether bytes hold a run of one byte value as long as no deflate data
    // writes: the mark of a region wiped, not of a byte flipped.
    static constexpr std::size_t kWipedRun = 32;
    static constexpr std::size_t kWipedLookAhead = 2 * kWipedRun;
    static bool HoldsWipedRun(std::string_view bytes)
    {
        std::size_t run = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            run = i > 0 && bytes[i] == bytes[i - 1] ? run + 1 : 1;
            if (run >= kWipedRun)
                return true;
        }
        return false;
    }

    // The first byte searched before a failure at `byte`: a kilobyte back, past the zlib header.
    static std::size_t WindowStart(std::size_t byte)
    {
        return std::max<std::size_t>(2, byte > kWindowSearched ? byte - kWindowSearched : 0);
    }

    std::optional<RestoredZlib> Restored(const PatchedInput& patches, const Decoder& decoder) const
    {
        RestoredZlib restored;
        restored.data = Patched(patches).substr(0, decoder.At().bit / 8 + 4);   // to the checksum's end
        restored.inflated = decoder.Output();
        for (int k = 0; k < patches.patchCount; ++k)
            restored.changed.push_back(patches.patches[static_cast<std::size_t>(k)].first);
        std::sort(restored.changed.begin(), restored.changed.end());
        return restored;
    }

    // Every symbol decoded, and the checksum after them wrong: when it is one
    // byte away from the data's, that byte was hit and the data is whole; any
    // other difference is a changed byte of the data, which no search here can tell.
    std::optional<RestoredZlib> ChecksumAlone(PatchedInput patches, const Decoder& decoder)
    {
        const std::size_t at = decoder.At().bit / 8;
        if (at + 4 > m_data.size())
            return std::nullopt;
        const std::uint32_t computed = Adler32(decoder.Output());
        std::vector<std::pair<std::size_t, unsigned char>> differing;
        for (std::size_t i = 0; i < 4; ++i)
            if (const auto want = static_cast<unsigned char>(computed >> (24 - 8 * i)); patches.At(at + i) != want)
                differing.emplace_back(at + i, want);
        if (differing.size() == 1) {
            patches.Add(differing.front().first, differing.front().second);
            return Restored(patches, decoder);
        }
        if (auto restored = ChangedLiteral(decoder.At().bit / 8))
            return restored;
        return m_readsTo ? WhereItStopsReading() : std::nullopt;
    }

    // A literal silently changed into another of the same code's length: the
    // decoding keeps its step and only that byte out changes, and every copy
    // made of it later. Which byte, and by how much, follows from the two
    // checksums: Adler-32's sums move by d times the copies of the byte, and
    // by d times their distances from the end. The bytes under the literal's
    // code are then tried as any damaged byte is.
    std::optional<RestoredZlib> ChangedLiteral(std::size_t checksumAt)
    {
        if (m_patches.patchCount > 0)
            return std::nullopt;
        std::vector<std::uint32_t> origin;
        std::vector<std::uint64_t> literalBit;
        Decoder traced(m_data, m_symbols);
        traced.Trace(&origin, &literalBit);
        if (traced.Run(Point(), kTracedOutput) != Ending::BadChecksum)
            return std::nullopt;
        const std::string& out = traced.Output();
        const std::size_t n = out.size();
        const std::uint32_t computed = Adler32(out);
        const std::uint32_t stored = (std::uint32_t{static_cast<unsigned char>(m_data[checksumAt])} << 24) |
                                     (std::uint32_t{static_cast<unsigned char>(m_data[checksumAt + 1])} << 16) |
                                     (std::uint32_t{static_cast<unsigned char>(m_data[checksumAt + 2])} << 8) |
                                     static_cast<unsigned char>(m_data[checksumAt + 3]);
        const std::uint64_t p = kAdlerModulus;
        const std::uint64_t wantA = ((stored & 0xFFFF) + p - (computed & 0xFFFF)) % p;
        const std::uint64_t wantB = ((stored >> 16) + p - (computed >> 16)) % p;
        std::vector<std::uint64_t> copies(n, 0), distances(n, 0);
        for (std::size_t o = 0; o < n; ++o) {
            ++copies[origin[o]];
            distances[origin[o]] = (distances[origin[o]] + (n - o)) % p;
        }
        for (std::size_t i = 0; i < n && !m_symbols.Spent(); ++i) {
            if (literalBit[i] == Decoder::kNoBit || copies[i] % p == 0)
                continue;
            const std::uint64_t d = wantA * Inverse(copies[i] % p) % p;
            if (distances[i] * d % p != wantB)
                continue;
            const int was = static_cast<unsigned char>(out[i]);
            const int now = d <= 255 ? was + static_cast<int>(d) : was - static_cast<int>(p - d);
            if (now < 0 || now > 255)
                continue;
            for (std::size_t at = literalBit[i] / 8; at <= (literalBit[i] + kMaxBits - 1) / 8 && at < checksumAt; ++at)
                if (auto restored = TryEveryValue(at))
                    return restored;
        }
        return std::nullopt;
    }

    // Every symbol decoded and the checksum wrong, the decoding having gone
    // out of step and back (a changed code of another length): what it wrote
    // stops reading as the stream's kind soon after the damage. The kilobyte
    // of input before the symbol that wrote the first byte that does not read
    // is searched; a try is decoded until a little past that byte, and on to
    // the end only when what it wrote from a line before it reads that far.
    std::optional<RestoredZlib> WhereItStopsReading()
    {
        Decoder decoder(m_data, m_symbols);
        decoder.Input() = m_patches;
        std::vector<Point> steps;
        if (decoder.Run(Point(), kJudgedOutput, &steps, 0) != Ending::BadChecksum)
            return std::nullopt;
        const std::size_t bad = m_readsTo(decoder.Output());
        if (bad >= decoder.Output().size())
            return std::nullopt;
        const std::string damagedOut = decoder.Output();
        const std::size_t originalBlocks = decoder.Blocks().size();
        const auto wrote = std::upper_bound(steps.begin(), steps.end(), bad,
                                            [](std::size_t out, const Point& p) { return out < p.out; });
        if (wrote == steps.begin())
            return std::nullopt;
        // A copy writes far from its code: a few bytes past it are searched too.
        const std::size_t failedByte = std::min(m_data.size() - 5, (wrote - 1)->bit / 8 + 16);
        const std::size_t judgedTo = bad + kJudged;
        for (std::size_t at = failedByte + 1; at-- > WindowStart(failedByte);) {
            const auto start = std::upper_bound(steps.begin(), steps.end(), at * 8,
                                                [](std::size_t bit, const Point& p) { return bit < p.bit; });
            if (start == steps.begin())
                continue;
            const Point from = *(start - 1);
            // The judged text starts at a line before the try's first byte out.
            const std::size_t line = damagedOut.rfind('\n', from.out == 0 ? 0 : from.out - 1);
            const std::size_t judgedFrom = line == std::string::npos || from.out - line > 512 ? from.out : line + 1;
            for (int value = 0; value < 256; ++value) {
                if (m_symbols.Spent())
                    return std::nullopt;
                if (value == m_patches.At(at))
                    continue;
                PatchedInput tried = m_patches;
                tried.Add(at, static_cast<unsigned char>(value));
                decoder.Input() = tried;
                decoder.DropBlocksFrom(originalBlocks);
                // No try is dropped for coming back into step: the damaged
                // decoding ran to its end, and the right one rejoins it.
                Ending ending = decoder.Run(from, judgedTo);
                if (ending == Ending::PastOutputLimit) {
                    const std::string_view judged = std::string_view(decoder.Output()).substr(judgedFrom);
                    if (judgedFrom + m_readsTo(judged) < judgedTo - 16)
                        continue;
                    ending = decoder.Run(decoder.At(), m_budget.outputLimit);
                }
                if (ending == Ending::End)
                    return Restored(tried, decoder);
            }
        }
        return std::nullopt;
    }

    // The byte at `at`, every value, each decoded from the start to the end.
    std::optional<RestoredZlib> TryEveryValue(std::size_t at)
    {
        Decoder decoder(m_data, m_symbols);
        for (int value = 0; value < 256 && !m_symbols.Spent(); ++value) {
            if (value == static_cast<unsigned char>(m_data[at]))
                continue;
            PatchedInput tried = m_patches;
            tried.Add(at, static_cast<unsigned char>(value));
            decoder.Input() = tried;
            decoder.DropBlocksFrom(0);
            const Ending ending = decoder.Run(Point(), m_budget.outputLimit);
            if (ending == Ending::End)
                return Restored(tried, decoder);
        }
        return std::nullopt;
    }

    static std::uint64_t Inverse(std::uint64_t a)
    {
        std::uint64_t result = 1;
        for (std::uint64_t e = kAdlerModulus - 2, base = a; e > 0; e >>= 1, base = base * base % kAdlerModulus)
            if (e & 1)
                result = result * base % kAdlerModulus;
        return result;
    }

    // The byte that, changed, lets the stream decode to its end with its
    // checksum holding: every value of each byte searched, the last first.
    std::optional<RestoredZlib> FindByte(const PatchedInput& patches, const Decoder& failed)
    {
        const std::size_t failedByte = std::min(m_data.size() - 1, (failed.FailedAt() + 7) / 8);
        // Bytes wiped over a run (zeroed, or overwritten alike) are no single
        // byte's damage: deflate data repeats no byte that long, so no search.
        // The run may begin where the decoding failed: what follows it is looked at too.
        if (HoldsWipedRun(m_data.substr(WindowStart(failedByte), failedByte + kWipedLookAhead - WindowStart(failedByte))))
            return std::nullopt;
        // The bytes before the failure, whatever block they lie in, and the
        // headers of the failing block and of the one before.
        std::vector<std::size_t> headerStarts = {2};
        for (const Block& block : failed.Blocks())
            if (block.headerBit / 8 <= failedByte)
                headerStarts.push_back(block.headerBit / 8);
        std::vector<std::size_t> positions;
        const std::size_t windowStart = WindowStart(failedByte);
        for (std::size_t at = failedByte + 1; at-- > windowStart;)
            positions.push_back(at);
        for (std::size_t k = headerStarts.size() >= 2 ? headerStarts.size() - 2 : 0; k < headerStarts.size(); ++k)
            for (std::size_t at = std::min(windowStart, headerStarts[k] + kHeaderSuspects); at-- > headerStarts[k];)
                positions.push_back(at);
        std::sort(positions.begin(), positions.end(), std::greater<>());   // last first: the prefix stays whole
        positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
        // The damaged decoding's points, from a little before the earliest
        // position searched: each try starts at one, and one that comes back
        // into step with them fails as it did.
        const std::size_t earliestBit = positions.back() * 8;
        Decoder replay(m_data, m_symbols);
        replay.Input() = patches;
        std::vector<Point> steps;
        replay.Run(Point(), m_budget.outputLimit, &steps, earliestBit > 4096 ? earliestBit - 4096 : 0);
        const std::size_t originalBlocks = replay.Blocks().size();

        for (std::size_t at : positions) {
            if (at < 2 || at >= m_data.size() || m_symbols.Spent())
                break;
            // The last point at or before the byte's first bit.
            const auto start = std::upper_bound(steps.begin(), steps.end(), at * 8,
                                                [](std::size_t bit, const Point& p) { return bit < p.bit; });
            if (start == steps.begin())
                continue;
            const Point from = *(start - 1);
            const unsigned char was = patches.At(at);
            for (int value = 0; value < 256; ++value) {
                if (value == was)
                    continue;
                PatchedInput tried = patches;
                tried.Add(at, static_cast<unsigned char>(value));
                replay.Input() = tried;
                replay.DropBlocksFrom(originalBlocks);
                const Ending ending = replay.Run(from, m_budget.outputLimit, nullptr, 0, &steps, (at + 1) * 8);
                if (ending == Ending::End)
                    return Restored(tried, replay);
            }
        }
        return std::nullopt;
    }

    std::string_view m_data;
    RestoreBudget m_budget;
    SymbolBudget m_symbols;
    PatchedInput m_patches;   // the header's mend, when it had one
    std::function<std::size_t(std::string_view)> m_readsTo;
};

}  // namespace

std::optional<RestoredZlib> RestoreCbcZlib(std::string_view ciphertext,
                                           const std::function<std::string(std::string_view block)>& decryptBlock,
                                           const RestoreBudget& budget)
{
    constexpr std::size_t kBlock = 16;
    if (ciphertext.size() < 3 * kBlock || ciphertext.size() % kBlock != 0)
        return std::nullopt;
    // Block b of the plain data is block b + 1 of the ciphertext, decrypted,
    // then XORed with the ciphertext block before it (the vector for the first).
    auto plainBlock = [&](std::string_view cipherBlock, std::string_view before, std::string& into, std::size_t at) {
        const std::string decrypted = decryptBlock(cipherBlock);
        if (decrypted.size() != kBlock)
            return false;
        for (std::size_t i = 0; i < kBlock; ++i)
            into[at + i] = static_cast<char>(decrypted[i] ^ before[i]);
        return true;
    };
    std::string plain(ciphertext.size() - kBlock, '\0');
    for (std::size_t b = 0; b * kBlock < plain.size(); ++b)
        if (!plainBlock(ciphertext.substr((b + 1) * kBlock, kBlock), ciphertext.substr(b * kBlock, kBlock), plain,
                        b * kBlock))
            return std::nullopt;
    SymbolBudget symbols{budget.symbols, 0};
    const auto spentSoFar = [&] {
        if (budget.spent)
            *budget.spent = symbols.spent;
    };
    std::size_t failedByte = 0;
    {
        Decoder decoder(plain, symbols);
        const Ending ending = decoder.Run(Point(), budget.outputLimit);
        if (ending != Ending::Failed || !HeaderHolds(plain)) {
            spentSoFar();
            return std::nullopt;   // whole, cut, past the budget, or silent damage this search cannot place
        }
        failedByte = std::min(plain.size() - 1, (decoder.FailedAt() + 7) / 8);
    }
    const std::size_t lastBlock = failedByte / kBlock;
    std::string tried = plain;
    for (std::size_t b = lastBlock + 1; b-- > (lastBlock > kCbcBlocksSearched ? lastBlock - kCbcBlocksSearched : 0);) {
        const std::string_view before = ciphertext.substr(b * kBlock, kBlock);
        std::string cipherBlock(ciphertext.substr((b + 1) * kBlock, kBlock));
        for (std::size_t i = 0; i < kBlock; ++i) {
            const std::size_t next = (b + 1) * kBlock + i;   // the byte of the next block the flip flipped
            for (unsigned value = 1; value < 256; ++value) {
                if (symbols.Spent()) {
                    spentSoFar();
                    return std::nullopt;
                }
                cipherBlock[i] = static_cast<char>(cipherBlock[i] ^ value);
                const bool made = plainBlock(cipherBlock, before, tried, b * kBlock);
                if (made && next < tried.size())
                    tried[next] = static_cast<char>(tried[next] ^ value);
                Decoder decoder(tried, symbols);
                const bool whole = made && decoder.Run(Point(), budget.outputLimit) == Ending::End;
                if (whole) {
                    RestoredZlib restored;
                    restored.data = std::string(ciphertext);
                    restored.data[(b + 1) * kBlock + i] = cipherBlock[i];
                    restored.inflated = decoder.Output();
                    restored.changed = {(b + 1) * kBlock + i};
                    spentSoFar();
                    return restored;
                }
                // Back as it was, for the next try.
                cipherBlock[i] = static_cast<char>(cipherBlock[i] ^ value);
                if (made && next < tried.size())
                    tried[next] = static_cast<char>(tried[next] ^ value);
            }
        }
        std::copy(plain.begin() + static_cast<std::ptrdiff_t>(b * kBlock),
                  plain.begin() + static_cast<std::ptrdiff_t>((b + 1) * kBlock), tried.begin() + static_cast<std::ptrdiff_t>(b * kBlock));
    }
    spentSoFar();
    return std::nullopt;
}

std::optional<RestoredZlib> RestoreZlib(std::string_view data, const RestoreBudget& budget,
                                        const std::function<std::size_t(std::string_view)>& readsTo)
{
    if (data.size() < 6)
        return std::nullopt;
    Search search(data, budget, readsTo);
    std::optional<RestoredZlib> restored = search.Run();
    if (budget.spent)
        *budget.spent = search.Spent();
    return restored;
}

}  // namespace mendarix
