/*
 * Feeds encoded strings and a filter entry to DecodeFilters and checks both the decoded bytes and
 * the damage flag, so that a stream broken by junk still yields what came before it. One table
 * drives these cases, and FilterNames is checked apart.
 */
#include <gtest/gtest.h>

#include "PdfFixtures.h"
#include "engine/StreamDecode.h"

namespace mendarix {
namespace {

TEST(DecodeFilters, UndoesEachFilterAndChainsAndStopsAtDamage)
{
    // Serves the chained case: the text is deflated first and then written as hex, so the filters
    // must be undone in the listed order, hex before Flate.
    const std::string packed = test::Deflate("q 0 0 10 10 re f Q");
    const std::string hexOfPacked = test::Hex(packed);
    const struct {
        const char* what;
        std::string data;
        std::string filter;
        std::optional<std::string> decoded;
        bool damaged;
    } cases[] = {
        {"hex, white space and an odd last digit", "48 65\n6c6C6f 2", "/ASCIIHexDecode", std::string("Hello "), false},
        {"hex with junk", "48656cXX6c6f>", "/AHx", std::string("Hel"), true},
        {"ASCII85", "87cURD_*#TDfTZ)+T~>", "/ASCII85Decode", std::string("Hello, world!"), false},
        {"ASCII85 with z and junk", "z87cUR\x7f" "D_*#", "/A85", std::string("\0\0\0\0Hell", 8), true},
        {"LZW, early change", std::string("\x80\x0B\x60\x50\x22\x0C\x0C\x85\x01", 9), "/LZWDecode",
         std::string("-----A---B"), false},
        {"hex over Flate", hexOfPacked + ">", "[/ASCIIHexDecode /FlateDecode]", std::string("q 0 0 10 10 re f Q"), false},
        {"an unknown filter", "abc", "/DCTDecode", std::nullopt, false},
    };
    for (const auto& c : cases) {
        InflateDamage damage;
        EXPECT_EQ(DecodeFilters(c.data, c.filter, 1 << 20, &damage), c.decoded) << c.what;
        EXPECT_EQ(damage.damaged, c.damaged) << c.what;
    }
    EXPECT_EQ(FilterNames("[ /AHx/Fl ]"), (std::vector<std::string_view>{"/AHx", "/Fl"}));
}

}  // namespace
}  // namespace mendarix
