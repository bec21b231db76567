#include "ContentOperators.h"

#include "PdfSyntax.h"

namespace mendarix {

void CollectFontNames(std::string_view content, std::set<std::string>& names)
{
    const PdfSyntax syntax(content);
    std::string_view previous[2];
    for (std::size_t at = syntax.SkipSpace(0); at < content.size();) {
        const auto end = syntax.ValueEnd(at);
        if (!end)
            break;
        const std::string_view token = content.substr(at, *end - at);
        if (token == "Tf" && !previous[0].empty() && previous[0][0] == '/')
            names.emplace(previous[0]);
        previous[0] = previous[1];
        previous[1] = token;
        at = syntax.SkipSpace(*end);
    }
}

void CountColourComponents(std::string_view content, std::map<std::string, std::size_t>& components)
{
    const PdfSyntax syntax(content);
    std::string_view lastName, fill, stroke;
    std::size_t numbers = 0;
    for (std::size_t at = syntax.SkipSpace(0); at < content.size();) {
        const auto end = syntax.ValueEnd(at);
        if (!end)
            break;
        const std::string_view token = content.substr(at, *end - at);
        at = syntax.SkipSpace(*end);
        if (token[0] == '/') {
            lastName = token;
            continue;
        }
        if (token.find_first_not_of("0123456789.-+") == std::string_view::npos) {
            ++numbers;
            continue;
        }
        if (token == "cs" || token == "CS")
            (token == "cs" ? fill : stroke) = lastName;
        const std::string_view current = token == "sc" || token == "scn" ? fill
                                         : token == "SC" || token == "SCN" ? stroke
                                                                           : std::string_view();
        if (!current.empty() && numbers > 0)
            components.emplace(std::string(current), numbers);
        numbers = 0;
        lastName = {};
    }
}

}  // namespace mendarix
