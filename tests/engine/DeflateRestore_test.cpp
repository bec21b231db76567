// Damaged zlib streams put back byte for byte, known right by their own
// checksum, and those that cannot be told left alone.
#include <gtest/gtest.h>

#include <zlib.h>

#include "engine/Ciphers.h"
#include "engine/CutContent.h"
#include "engine/DeflateRestore.h"
#include "engine/StreamDecode.h"
#include "PdfFixtures.h"

namespace mendarix {
namespace {

// A page's worth of content: literals and copies, several dynamic blocks' worth.
std::string Content(int lines)
{
    std::string content;
    for (int line = 1; line <= lines; ++line)
        content += "q BT /F1 10 Tf 20 " + std::to_string(800 - 12 * (line % 60)) + " Td (Line " +
                   std::to_string(line * 7919 % 10007) + " of the page) Tj ET Q\n";
    return content;
}

std::string Compressed(const std::string& data, int level)
{
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()), data.size(), level);
    out.resize(size);
    return out;
}

enum class Damage { Failure, ChecksumOnly, Clean };

Damage DamageOf(const std::string& packed)
{
    InflateDamage damage;
    const std::optional<std::string> out = Inflate(packed, 1u << 26, &damage);
    return !out || damage.cut ? Damage::Failure : damage.damaged ? Damage::ChecksumOnly : Damage::Clean;
}

// The first byte from `from` on that, xor'ed with `with`, makes the damage asked for.
std::size_t FirstDamaging(const std::string& packed, std::size_t from, unsigned char with, Damage wanted)
{
    for (std::size_t at = from; at + 4 < packed.size(); ++at) {
        std::string hit = packed;
        hit[at] = static_cast<char>(hit[at] ^ with);
        if (DamageOf(hit) == wanted)
            return at;
    }
    return std::string::npos;
}

TEST(RestoreZlib, PutsBackDamagedBytesWhereverTheyLie)
{
    const std::string content = Content(400);
    const std::string packed = Compressed(content, 6);
    const std::string stored = Compressed(content.substr(0, 3000), 0);
    const std::string fixed = Compressed("q 1 0 0 1 0 0 cm Q", 9);   // short: a block of fixed codes
    const std::size_t end = packed.size() - 4;   // the checksum's first byte
    const struct {
        const char* what;
        std::string original;
        std::vector<std::pair<std::size_t, unsigned char>> hits;   // offset, xor
    } cases[] = {
        {"the zlib header's first byte", packed, {{0, 0x01}}},
        {"the zlib header's second byte", packed, {{1, 0x40}}},
        {"the first block's header", packed, {{FirstDamaging(packed, 3, 0x10, Damage::Failure), 0x10}}},
        {"a byte mid-stream", packed, {{FirstDamaging(packed, packed.size() / 2, 0x21, Damage::Failure), 0x21}}},
        {"a byte near the end", packed, {{FirstDamaging(packed, packed.size() - 200, 0x08, Damage::Failure), 0x08}}},
        {"the checksum", packed, {{end + 2, 0x80}}},
        {"a stored block's length", stored, {{3, 0x04}}},
        {"a block of fixed codes", fixed, {{FirstDamaging(fixed, 2, 0x02, Damage::Failure), 0x02}}},
    };
    for (const auto& c : cases) {
        std::string damaged = c.original;
        std::vector<std::size_t> expected;
        for (const auto& [at, with] : c.hits) {
            ASSERT_LT(at, damaged.size()) << c.what;
            damaged[at] = static_cast<char>(damaged[at] ^ with);
            expected.push_back(at);
        }
        ASSERT_NE(DamageOf(damaged), Damage::Clean) << c.what;
        const std::optional<RestoredZlib> restored = RestoreZlib(damaged);
        ASSERT_TRUE(restored) << c.what;
        EXPECT_EQ(restored->data, c.original) << c.what;
        EXPECT_EQ(restored->changed, expected) << c.what;
        EXPECT_EQ(restored->inflated, *Inflate(c.original, 1u << 26)) << c.what;
    }
}

// A literal silently changed into another (no inflate error, only the
// checksum wrong) is found from the two checksums, never by changing the
// checksum itself to fit the changed data.
TEST(RestoreZlib, ALiteralChangedSilentlyIsFoundFromTheChecksums)
{
    const std::string content = Content(60);
    const std::string packed = Compressed(content, 6);
    int tried = 0;
    for (std::size_t at = 2; at + 4 < packed.size() && tried < 3; ++at) {
        std::string damaged = packed;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x01);
        InflateDamage damage;
        const std::optional<std::string> out = Inflate(damaged, 1u << 26, &damage);
        if (!out || damage.cut || !damage.damaged || out->size() != content.size())
            continue;
        std::size_t differing = 0;
        for (std::size_t i = 0; i < content.size(); ++i)
            differing += (*out)[i] != content[i];
        if (differing != 1)
            continue;
        ++tried;
        const std::optional<RestoredZlib> restored = RestoreZlib(damaged);
        ASSERT_TRUE(restored) << "at " << at;
        EXPECT_EQ(restored->data, packed) << "at " << at;
        EXPECT_EQ(restored->changed, std::vector<std::size_t>{at});
    }
    EXPECT_EQ(tried, 3) << "the content holds literals that no copy repeats";
}

// A changed code of another length: the decoding goes out of step and comes
// back, every symbol decodes and only the checksum is wrong, the text between
// shifted. Content judges the search by where what it wrote stops reading.
TEST(RestoreZlib, ContentThatStopsReadingTellsWhereTheSilentDamageLies)
{
    const std::string content = Content(200);
    const std::string packed = Compressed(content, 6);
    int found = 0;
    for (std::size_t at = packed.size() / 3; at + 4 < packed.size() && found < 3; at += 7) {
        std::string damaged = packed;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x10);
        InflateDamage damage;
        const std::optional<std::string> out = Inflate(damaged, 1u << 26, &damage);
        if (!out || damage.cut || !damage.damaged || ContentReadsTo(*out) == out->size())
            continue;
        ++found;
        EXPECT_FALSE(RestoreZlib(damaged)) << "at " << at << ": without a judge it cannot be told";
        const std::optional<RestoredZlib> restored = RestoreZlib(damaged, {}, ContentReadsTo);
        ASSERT_TRUE(restored) << "at " << at;
        EXPECT_EQ(restored->data, packed) << "at " << at;
    }
    EXPECT_EQ(found, 3);
}

TEST(RestoreZlib, LeavesAloneWhatItCannotTell)
{
    const std::string packed = Compressed(Content(100), 6);
    std::string shredded = packed;
    for (std::size_t at = 100; at < 140; ++at)
        shredded[at] = static_cast<char>(shredded[at] ^ 0x5A);
    // Two damaged bytes: a search for one finds none that makes the stream whole.
    std::string twoHit = packed;
    for (const std::size_t from : {packed.size() / 4, packed.size() / 2}) {
        const std::size_t at = FirstDamaging(packed, from, 0x21, Damage::Failure);
        ASSERT_LT(at, packed.size());
        twoHit[at] = static_cast<char>(twoHit[at] ^ 0x21);
    }
    const struct {
        const char* what;
        std::string data;
    } cases[] = {
        {"sound data", packed},
        {"data cut short", packed.substr(0, packed.size() / 2)},
        {"forty bytes shredded", shredded},
        {"two bytes far apart, each of which alone is restored", twoHit},
        {"a run of bytes zeroed", packed.substr(0, 100) + std::string(64, '\0') + packed.substr(164)},
        {"no zlib stream", std::string(200, 'x')},
        {"nothing", ""},
    };
    for (const auto& c : cases) {
        std::uint64_t spent = 0;
        RestoreBudget counted;
        counted.spent = &spent;
        EXPECT_FALSE(RestoreZlib(c.data, counted)) << c.what;
        if (std::string_view(c.what) == "a run of bytes zeroed") {
            EXPECT_LT(spent, 10000u) << "a wiped run is not searched";
        }
    }
    // A budget spent gives up, and says nothing wrong.
    std::string damaged = packed;
    const std::size_t at = FirstDamaging(packed, packed.size() / 2, 0x21, Damage::Failure);
    damaged[at] = static_cast<char>(damaged[at] ^ 0x21);
    RestoreBudget none;
    none.symbols = 1000;
    EXPECT_FALSE(RestoreZlib(damaged, none));
}

// Zlib data sealed with AES-CBC: a flipped ciphertext byte garbles its whole
// block of the data and flips one byte of the next. The search in the
// ciphertext puts the byte back, wherever in a block it lies; sound data and
// two flipped blocks are left alone.
TEST(RestoreCbcZlib, PutsBackTheCiphertextByteThatGarbledABlock)
{
    const std::string key(16, 'k');
    const std::string iv = "0123456789abcdef";
    std::string packed = Compressed(Content(40), 6);
    packed.append(16 - packed.size() % 16, static_cast<char>(16 - packed.size() % 16));
    const std::string sealed = iv + AesCbc(true, key, iv, packed).value();
    const auto decryptBlock = [&](std::string_view block) {
        return AesCbc(false, key, std::string(16, '\0'), block).value_or(std::string());
    };
    EXPECT_FALSE(RestoreCbcZlib(sealed, decryptBlock)) << "sound data";
    int restored = 0;
    for (const std::size_t at : {std::size_t{40}, sealed.size() / 2, sealed.size() / 2 + 7}) {
        std::string damaged = sealed;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x55);
        InflateDamage damage;
        const std::string plain = AesCbc(false, key, damaged.substr(0, 16), damaged.substr(16)).value();
        if (Inflate(plain, 1u << 26, &damage) && !damage.cut)
            continue;   // silent: not this search's
        ++restored;
        const std::optional<RestoredZlib> back = RestoreCbcZlib(damaged, decryptBlock);
        ASSERT_TRUE(back) << "at " << at;
        EXPECT_EQ(back->data, sealed) << "at " << at;
        EXPECT_EQ(back->changed, std::vector<std::size_t>{at});
        EXPECT_EQ(back->inflated, Content(40));
    }
    EXPECT_GE(restored, 2);
    std::string twoBlocks = sealed;
    for (const std::size_t at : {std::size_t{40}, sealed.size() / 2})
        twoBlocks[at] = static_cast<char>(twoBlocks[at] ^ 0x55);
    EXPECT_FALSE(RestoreCbcZlib(twoBlocks, decryptBlock));
}

}  // namespace
}  // namespace mendarix
