/*
 * Three independent passes walk a content stream token by token through PdfSyntax, the end of one
 * value leading to the start of the next. They gather font names, painting and graphics state
 * facts, and the number of operands given to colour operators. A token that cannot be delimited
 * ends the pass, which keeps what it found before it.
 */
#include "engine/ContentOperators.h"

#include "engine/PdfSyntax.h"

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
        // In "/F1 12 Tf" the name stands two tokens before the operator, so previous[0] is "/F1"
        // and previous[1] is "12" here.
        if (token == "Tf" && !previous[0].empty() && previous[0][0] == '/')
            names.emplace(previous[0]);
        previous[0] = previous[1];
        previous[1] = token;
        at = syntax.SkipSpace(*end);
    }
}

ContentShape ReadContentShape(std::string_view content)
{
    static const std::set<std::string_view> kPainting = {"Tj", "TJ", "'", "\"", "f", "F", "f*", "B", "B*", "b",
                                                         "b*", "S", "s", "Do", "sh", "EI"};
    ContentShape shape;
    const PdfSyntax syntax(content);
    for (std::size_t at = syntax.SkipSpace(0); at < content.size();) {
        const auto end = syntax.ValueEnd(at);
        if (!end)
            break;
        const std::string_view token = content.substr(at, *end - at);
        shape.paints = shape.paints || kPainting.count(token) != 0;
        shape.glyphProcedure = shape.glyphProcedure || token == "d0" || token == "d1";
        // A Q with no open q is ignored, so the count stays at zero or above: "Q q q Q" gives 1.
        shape.unrestoredStates += token == "q" ? 1 : token == "Q" && shape.unrestoredStates > 0 ? -1 : 0;
        at = syntax.SkipSpace(*end);
    }
    return shape;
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
        // "/Cs1 cs 0.2 0.4 0.6 sc" stores /Cs1 as fill here, then sc records 3 for it.
        if (token == "cs" || token == "CS")
            (token == "cs" ? fill : stroke) = lastName;
        const std::string_view current = token == "sc" || token == "scn" ? fill
                                         : token == "SC" || token == "SCN" ? stroke
                                                                           : std::string_view();
        // The first count for a name stays; "/P1 scn" has no numbers and records nothing.
        if (!current.empty() && numbers > 0)
            components.emplace(std::string(current), numbers);
        // Operands belong to one operator: without this reset, those of "cm" would count towards
        // the next "sc".
        numbers = 0;
        lastName = {};
    }
}

}  // namespace mendarix
