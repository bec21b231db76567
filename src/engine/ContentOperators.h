#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace mendarix {

// What a page's content stream says of the resources it uses, read with the
// engine's lexer; reading stops where the lexer cannot go on (inline image data).

// The font names it sets ("/F1 12 Tf").
void CollectFontNames(std::string_view content, std::set<std::string>& names);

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
