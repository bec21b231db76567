/*
 * Walks a PDF content stream value by value and gathers what its operators say of fonts, shown
 * codes, line positions, painting and colours. Operands come before their operator in PDF, so each
 * reader hands ForEachValue a lambda that remembers operands in captured locals and acts once the
 * operator's token arrives. Tokens are views into the caller's content, copied into strings where
 * a result must outlive it. When the lexer refuses a value the walk ends quietly, and what was
 * gathered until then stands.
 */
#include "engine/ContentOperators.h"

#include "engine/PdfSyntax.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace mendarix {
namespace {

// Hands each value of the content to take in turn, as the lexer delimits it
// (an operator, a number, a name, a whole string, array or dictionary),
// until the lexer cannot go on (inline image data).
template <typename Take>
void ForEachValue(std::string_view content, Take take)
{
    const PdfSyntax syntax(content);
    for (std::size_t at = syntax.SkipSpace(0); at < content.size();) {
        const auto end = syntax.ValueEnd(at);
        if (!end)
            break;
        take(content.substr(at, *end - at));
        at = syntax.SkipSpace(*end);
    }
}

}  // namespace

void CollectFontNames(std::string_view content, std::set<std::string>& names)
{
    // The two tokens before the current one, older first: at the "Tf" of "/F1 12 Tf" they are
    // "/F1" and "12". Both start empty, hence the test before the first character is read.
    std::string_view previous[2];
    ForEachValue(content, [&](std::string_view token) {
        if (token == "Tf" && !previous[0].empty() && previous[0][0] == '/')
            names.emplace(previous[0]);
        previous[0] = previous[1];
        previous[1] = token;
    });
}

namespace {

// A hex string's bytes taken two at a time; false when they are not whole pairs.
bool AddTwoByteCodes(std::string_view hex, ShownCodes& shown)
{
    std::uint32_t code = 0;
    int digits = 0;
    // Drops the angle brackets; the size test keeps a lone "<" from wrapping the length below
    // zero.
    for (char c : hex.substr(1, hex.size() >= 2 ? hex.size() - 2 : 0)) {
        const int value = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (value < 0)
            continue;   // white space within the string
        code = code << 4 | static_cast<std::uint32_t>(value);
        if (++digits == 4) {
            ++shown.counts[static_cast<std::uint16_t>(code)];
            code = 0;
            digits = 0;
        }
    }
    // Codes completed before a leftover stay counted: <00480> counts 0x48 once, then returns
    // false.
    return digits == 0;
}

// Counts a text operand (a string, or a TJ array of strings and numbers).
void CountOperand(std::string_view operand, ShownCodes& shown)
{
    if (operand[0] == '(') {
        shown.twoByteHex = false;
    } else if (operand[0] == '<') {
        // The call stands left of && so that its codes are still counted once the flag is already
        // false.
        shown.twoByteHex = AddTwoByteCodes(operand, shown) && shown.twoByteHex;
    } else if (operand[0] == '[') {
        const PdfSyntax syntax(operand);
        for (std::size_t at = syntax.SkipSpace(1); at < operand.size() && operand[at] != ']';) {
            const auto end = syntax.ValueEnd(at);
            if (!end)
                break;
            // Numbers between a TJ array's strings only adjust spacing. Nested arrays are passed
            // over too, so the recursion goes one level deep.
            if (operand[at] == '(' || operand[at] == '<')
                CountOperand(operand.substr(at, *end - at), shown);
            at = syntax.SkipSpace(*end);
        }
    }
}

}  // namespace

void CountShownCodes(std::string_view content, std::map<std::string, ShownCodes>& shown)
{
    std::string_view lastName;
    // Points into the caller's map, which this walk never adds to; null while the current font is
    // not one asked about.
    ShownCodes* font = nullptr;
    std::vector<std::string_view> operands;   // the strings and arrays since the last operator
    ForEachValue(content, [&](std::string_view token) {
        const char first = token[0];
        if (first == '/') {
            lastName = token;
        } else if (first == '(' || first == '[' || (first == '<' && token.compare(0, 2, "<<") != 0)) {
            // Numbers, booleans, null and dictionaries match neither this branch nor the next, so
            // they leave lastName and operands standing: the 12 in "/F1 12 Tf" does not lose
            // "/F1".
            operands.push_back(token);
        } else if (first != '<' && token.find_first_not_of("0123456789.-+") != std::string_view::npos &&
                   token != "true" && token != "false" && token != "null") {
            if (token == "Tf") {
                // lastName keeps its slash, so the keys of shown must have it as well.
                const auto named = shown.find(std::string(lastName));
                font = named == shown.end() ? nullptr : &named->second;
            } else if (font && (token == "Tj" || token == "TJ" || token == "'" || token == "\"")) {
                for (std::string_view operand : operands)
                    CountOperand(operand, *font);
            }
            operands.clear();
            lastName = {};
        }
    });
}

std::vector<std::pair<double, double>> TextLineStarts(std::string_view content)
{
    std::vector<std::pair<double, double>> starts;
    std::vector<std::pair<double, double>> saved;   // the translations "q" saved
    std::pair<double, double> moved{0, 0}, line{0, 0};
    // A sliding window with the newest number last: "10 20 Td" leaves 10 in numbers[4] and 20 in
    // numbers[5], where the last two operands of "cm" and "Tm" land as well.
    double numbers[6] = {};
    std::size_t count = 0;   // numbers since the last operator, the last six kept
    ForEachValue(content, [&](std::string_view token) {
        if (token.find_first_not_of("0123456789.-+") == std::string_view::npos) {
            char* parsed = nullptr;
            const std::string text(token);
            const double value = std::strtod(text.c_str(), &parsed);
            std::copy(numbers + 1, numbers + 6, numbers);
            numbers[5] = parsed == text.c_str() ? 0 : value;
            ++count;
            return;
        }
        if (token == "q") {
            saved.push_back(moved);
        } else if (token == "Q" && !saved.empty()) {
            moved = saved.back();
            saved.pop_back();
        } else if (token == "cm" && count >= 6) {
            moved = {moved.first + numbers[4], moved.second + numbers[5]};
        } else if (token == "BT") {
            line = {0, 0};
        } else if ((token == "Td" || token == "TD") && count >= 2) {
            // Relative to the line before, not to the last glyph: "1 0 0 1 50 700 cm BT 10 20 Td 0
            // -12 Td" gives (60, 720), then (60, 708).
            line = {line.first + numbers[4], line.second + numbers[5]};
            starts.emplace_back(moved.first + line.first, moved.second + line.second);
        } else if (token == "Tm" && count >= 6) {
            // Replaces the line's start where "Td" adds to it.
            line = {numbers[4], numbers[5]};
            starts.emplace_back(moved.first + line.first, moved.second + line.second);
        }
        // Old values stay in the window; the count tests above keep an operator short of operands
        // from using them.
        count = 0;
    });
    return starts;
}

ContentShape ReadContentShape(std::string_view content)
{
    static const std::set<std::string_view> kPainting = {"Tj", "TJ", "'", "\"", "f", "F", "f*", "B", "B*", "b",
                                                         "b*", "S", "s", "Do", "sh", "EI"};
    ContentShape shape;
    ForEachValue(content, [&](std::string_view token) {
        shape.paints = shape.paints || kPainting.count(token) != 0;
        shape.glyphProcedure = shape.glyphProcedure || token == "d0" || token == "d1";
        // A "Q" with nothing saved is ignored rather than counted below zero: "Q q q Q" leaves 1.
        shape.unrestoredStates += token == "q" ? 1 : token == "Q" && shape.unrestoredStates > 0 ? -1 : 0;
    });
    return shape;
}

void CountColourComponents(std::string_view content, std::map<std::string, std::size_t>& components)
{
    // fill and stroke hold the spaces last selected by "cs" and "CS", and outlast the operators in
    // between.
    std::string_view lastName, fill, stroke;
    std::size_t numbers = 0;
    ForEachValue(content, [&](std::string_view token) {
        if (token[0] == '/') {
            lastName = token;
            return;
        }
        if (token.find_first_not_of("0123456789.-+") == std::string_view::npos) {
            ++numbers;
            return;
        }
        if (token == "cs" || token == "CS")
            (token == "cs" ? fill : stroke) = lastName;
        const std::string_view current = token == "sc" || token == "scn" ? fill
                                         : token == "SC" || token == "SCN" ? stroke
                                                                           : std::string_view();
        // emplace keeps the first count recorded for a space, including one the caller already had
        // there. A colour given by a pattern name alone has no numbers and records nothing.
        if (!current.empty() && numbers > 0)
            components.emplace(std::string(current), numbers);
        numbers = 0;
        lastName = {};
    });
}

}  // namespace mendarix
