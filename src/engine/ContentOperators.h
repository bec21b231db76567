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

// For every colour space it selects ("/CS0 cs"), how many numbers its colours
// take ("0.1 0.2 0.3 sc": three).
void CountColourComponents(std::string_view content, std::map<std::string, std::size_t>& components);

}  // namespace mendarix
