/*
 * Checks stream decoding at two levels: calling the decoders directly on small byte strings, and
 * running the whole engine on a PDF whose object stream has been encoded anew. The direct tests
 * compare decoded bytes and reported damage with expected values, and check that the inflaters
 * which keep little or nothing agree with the one that keeps everything. PngUpRows and the Deflate
 * and Hex helpers make the encoded input, so a round trip must give back the plain text they
 * started from.
 */
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "PdfFixtures.h"
#include "engine/StreamDecode.h"

namespace mendarix {
namespace {

// Rows of `columns` bytes, each after a PNG "Up" filter byte: a row is sent
// as its difference from the row above.
std::string PngUpRows(const std::string& data, std::size_t columns)
{
    // The first row has no row above it, so it is differenced against zeros and is sent unchanged.
    // columns must be above 0, or the loop would never advance.
    std::string rows, previous(columns, '\0');
    for (std::size_t at = 0; at < data.size(); at += columns) {
        // A short last row is filled with spaces, so decoding gives back up to columns - 1 bytes
        // more than data held.
        const std::string row = data.substr(at, columns) + std::string(columns - std::min(columns, data.size() - at), ' ');
        rows += '\x02';
        // The difference wraps modulo 256. In the content used below, '1' (49) under 'q' (113)
        // gives -64, sent as 192, and 113 + 192 = 305 comes back as 49.
        for (std::size_t i = 0; i < columns; ++i)
            rows += static_cast<char>(row[i] - previous[i]);
        previous = row;
    }
    return rows;
}

// An empty result covers both a chain that ReadFilterChain will not take and data that DecodeChain
// gives up on, so a case expecting nullopt does not tell which of them refused.
std::optional<std::string> Decoded(const std::string& data, const std::string& filter, const std::string& parameters,
                                   InflateDamage& damage)
{
    const auto chain = ReadFilterChain(filter, parameters);
    return chain ? DecodeChain(data, *chain, 1 << 20, &damage) : std::nullopt;
}

// The first bytes a stream inflates to, and no more of it inflated, and how a
// stream inflates with nothing kept: what the salvage reads of streams it need not keep.
TEST(InflateWithoutKeeping, APrefixAndTheDamageAsInflateTellsThem)
{
    std::string data;
    // 7919 and 10007 share no factor, so the 5000 numbers are all different. At 2 to 6 bytes each
    // they come to between 10,000 and 30,000 bytes, over the prefix of 1024 and under the limit of
    // 1 << 20.
    for (int i = 0; i < 5000; ++i)
        data += std::to_string(i * 7919 % 10007) + " ";
    const std::string packed = test::Deflate(data);
    EXPECT_EQ(InflatePrefix(packed, 1024), data.substr(0, 1024));
    EXPECT_EQ(InflatePrefix(packed, data.size() + 100), data) << "a shorter stream whole";
    EXPECT_EQ(InflatePrefix(packed.substr(0, packed.size() / 2), 1024), data.substr(0, 1024)) << "cut past the prefix";
    // Two bytes of 'x' make the header 0x7878 = 30840, which leaves 26 when divided by 31; a zlib
    // header must divide evenly.
    EXPECT_FALSE(InflatePrefix(std::string(64, 'x'), 1024)) << "no zlib stream";

    // How it inflates, told as Inflate tells it, with nothing kept.
    std::string checksum = packed;
    // A zlib stream ends with its checksum, so this spoils the check and leaves the compressed
    // data whole.
    checksum[checksum.size() - 1] = static_cast<char>(checksum.back() ^ 1);
    std::string hit = packed;
    hit[hit.size() / 2] = static_cast<char>(hit[hit.size() / 2] ^ 0x5A);
    for (const std::string& zlib : {packed, checksum, hit, packed.substr(0, packed.size() / 2), std::string(64, 'x')}) {
        InflateDamage kept;
        const std::optional<std::string> inflated = Inflate(zlib, 1u << 20, &kept);
        std::size_t produced = 0;
        const std::optional<InflateDamage> told = InflateDamageOf(zlib, 1u << 20, &produced);
        // Both must agree on whether there is a result at all; this also guards the reading of
        // inflated below.
        ASSERT_EQ(told.has_value(), inflated.has_value());
        if (!told)
            continue;
        EXPECT_EQ(told->damaged, kept.damaged);
        EXPECT_EQ(told->cut, kept.cut);
        EXPECT_EQ(told->unfinished, kept.unfinished);
        EXPECT_EQ(produced, inflated->size());
    }
    EXPECT_FALSE(InflateDamageOf(packed, 100)) << "past its limit";
}

TEST(DecodeChain, UndoesEachFilterAndItsPredictorAndStopsAtDamage)
{
    const std::string content = "q 0 0 10 10 re f Q";   // 18 bytes: three rows of 6
    const std::string packed = test::Deflate(content);
    const std::string hexOfPacked = test::Hex(packed);
    // An empty decoded means the chain is refused, with no damage told. In the run-length cases a
    // length byte below 128 copies that many bytes plus one, and one above 128 repeats the next
    // byte 257 minus it times: 0xFD gives 4. The case past its limit holds 10,001 pairs of 128
    // bytes each, 1,280,128 in all against 1,048,576. The wide predictor row is 32 * 16 * 1048576
    // / 8 bytes, which is 64 MiB.
    const struct {
        const char* what;
        std::string data;
        std::string filter;
        std::string parameters;
        std::optional<std::string> decoded;
        bool damaged;
    } cases[] = {
        {"hex, white space and an odd last digit", "48 65\n6c6C6f 2", "/ASCIIHexDecode", "", std::string("Hello "), false},
        {"hex with a flipped digit: it stands as 0, the pairs after it hold", "48656cX06c6f>", "/AHx", "",
         std::string("Hel\0lo", 6), true},
        {"ASCII85", "87cURD_*#TDfTZ)+T~>", "/ASCII85Decode", "", std::string("Hello, world!"), false},
        {"ASCII85 with z, a flipped byte in the second group: the groups after it hold", "z87cURD\x7f*#TDfTZ)+T~>",
         "/A85", "", std::string("\0\0\0\0Helll\xe7#\x11orld!", 17), true},
        {"LZW, early change", std::string("\x80\x0B\x60\x50\x22\x0C\x0C\x85\x01", 9), "/LZWDecode", "",
         std::string("-----A---B"), false},
        {"hex over Flate", hexOfPacked + ">", "[/ASCIIHexDecode /FlateDecode]", "", content, false},
        {"run length: a literal run, a repeated byte, the end", std::string("\x02" "abc" "\xFD" "x" "\x80" "ignored", 12),
         "/RunLengthDecode", "", std::string("abcxxxx"), false},
        {"run length cut inside a run", std::string("\x01" "ab" "\x05" "cd", 6), "/RL", "", std::string("ab"), true},
        {"run length past its limit", std::string("\x81" "z", 2) + std::string(20000, '\x81'), "/RL", "", std::nullopt,
         false},
        {"names spelt every way", packed, "[ /Fl#61teDecode ]", "", content, false},
        {"a PNG predictor after Flate", test::Deflate(PngUpRows(content, 6)), "/Fl",
         "<< /Predictor 12 /Columns 6 >>", content, false},
        {"parameters per filter, null for none", hexOfPacked + ">", "[/AHx /Fl]", "[null << /Predictor 1 >>]", content,
         false},
        {"an unknown filter", "abc", "/DCTDecode", "", std::nullopt, false},
        {"a filter that is no name", packed, "12 0 R", "", std::nullopt, false},
        {"a predictor of another kind", packed, "/Fl", "<< /Predictor 3 >>", std::nullopt, false},
        {"rows of 64 MiB", packed, "/Fl", "<< /Predictor 12 /Colors 32 /BitsPerComponent 16 /Columns 1048576 >>",
         std::nullopt, false},
        {"nine filters", "41>", "[/AHx /AHx /AHx /AHx /AHx /AHx /AHx /AHx /AHx]", "", std::nullopt, false},
        {"no filter", content, "", "", content, false},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so damage told in one cannot show in the next.
        InflateDamage damage;
        EXPECT_EQ(Decoded(c.data, c.filter, c.parameters, damage), c.decoded) << c.what;
        EXPECT_EQ(damage.damaged, c.damaged) << c.what;
    }
}

// Object streams go through the chain content streams do: a filter spelt any
// way PDF allows, or with a predictor, is read.
TEST(DecodeChain, ObjectStreamsReadEveryFilterSpellingAndPredictor)
{
    const std::string pdf = test::ObjectStreamPdf(2);
    const std::size_t data = pdf.find("stream\n", pdf.find("/Type /ObjStm")) + 7;
    // The search from the end takes the last endstream of the file, so the object stream has to be
    // the last stream there.
    const std::string plain = *Inflate(pdf.substr(data, pdf.rfind("\nendstream") - data), 1 << 20);
    // Keeps the file up to the stream's /Filter entry, writes a new filter, length and data, and
    // ends at endobj; whatever followed in the original is dropped. /Length counts the encoded
    // bytes.
    auto withStream = [&](const std::string& filter, const std::string& bytes) {
        const std::size_t at = pdf.find("/Filter /FlateDecode /Length ");
        return pdf.substr(0, at) + filter + " /Length " + std::to_string(bytes.size()) + " >>\nstream\n" + bytes +
               "\nendstream\nendobj";
    };
    // Each case carries the same plain objects, so all must give the same two pages. /Columns has
    // to match the 8 given to PngUpRows, and the spaces that may fill its last row are only white
    // space after the last object.
    const struct {
        const char* what;
        std::string pdf;
    } cases[] = {
        {"an array with a space", withStream("/Filter [/FlateDecode ]", test::Deflate(plain))},
        {"the short name", withStream("/Filter /Fl", test::Deflate(plain))},
        {"a PNG predictor", withStream("/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 8 >>",
                                       test::Deflate(PngUpRows(plain, 8)))},
        {"hex", withStream("/Filter /AHx", test::Hex(plain) + ">")},
    };
    for (const auto& c : cases) {
        test::EngineRun run(c.pdf);
        ASSERT_TRUE(run.result) << c.what << ": " << run.failure;
        EXPECT_EQ(run.parser->PagesFound(), 2u) << c.what;
        EXPECT_EQ(run.parser->SkippedObjectStreams(), 0u) << c.what;
    }
}

}  // namespace
}  // namespace mendarix
