#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mendarix {

// What a page's content stream says of the resources it uses, read with the
// engine's lexer; reading stops where the lexer cannot go on (inline image data).

// The font names it sets ("/F1 12 Tf").
void CollectFontNames(std::string_view content, std::set<std::string>& names);

// The codes the text shown with each font named in `shown` takes, as two-byte
// codes ("/F1 12 Tf [<0048004B>] TJ": 0x48 once, 0x4B once), counted; a font
// that shows a literal string or hex of an odd number of byte pairs is told
// not to show two-byte codes alone.
struct ShownCodes {
    std::map<std::uint16_t, std::size_t> counts;
    bool twoByteHex = true;
};
void CountShownCodes(std::string_view content, std::map<std::string, ShownCodes>& shown);

// Where its text lines start, in the page's space: each "Td", "TD" and "Tm"
// places one, moved by the translations "cm" adds (kept across "q" and "Q";
// scaling and rotation are not followed).
std::vector<std::pair<double, double>> TextLineStarts(std::string_view content);

// What its operators tell of the stream as a whole.
struct ContentShape {
    bool paints = false;           // shows text, paints a path, an image or a shading, or draws a form
    bool glyphProcedure = false;   // sets a glyph's width (d0, d1): a Type 3 glyph, not a page's content
    int unrestoredStates = 0;      // graphics states saved ("q") and not restored ("Q")
};
ContentShape ReadContentShape(std::string_view content);

// For every colour space it selects ("/CS0 cs"), how many numbers its colours
// take ("0.1 0.2 0.3 sc": three).
void CountColourComponents(std::string_view content, std::map<std::string, std::size_t>& components);

}  // namespace mendarix
