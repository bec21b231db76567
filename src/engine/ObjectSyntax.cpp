/*
 * Scans the text once, left to right, to tell whether it holds one complete PDF value. Open arrays
 * and dictionaries go on a stack, and a string, token or closing bracket counts as a finished
 * value when that stack is empty. A byte that cannot fit ends the scan with false. Anything still
 * open, or a wrong number of values, fails at the end, so empty text is refused too.
 */
#include "ObjectSyntax.h"

#include <string>

namespace mendarix {
namespace {

bool IsWhiteSpace(unsigned char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool IsDelimiter(unsigned char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
}

bool IsHexDigitOrSpace(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || IsWhiteSpace(c);
}

}  // namespace

bool IsWellFormedObject(std::string_view text)
{
    std::string open;   // '[' and '<' (for "<<") not yet closed
    int values = 0;     // values finished at the top level
    std::string_view lastToken;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (IsWhiteSpace(c))
            continue;
        if (c < 0x21 || c > 0x7E)
            return false;
        const std::size_t begin = i;
        switch (c) {
        case '%':
            while (i + 1 < text.size() && text[i + 1] != '\n' && text[i + 1] != '\r')
                ++i;
            continue;
        case '(': {
            int depth = 1;
            // A backslash takes the next byte with it, so in (a\)b) the escaped parenthesis leaves
            // depth at 1. A backslash as the last byte moves i past the end with depth still above
            // 0, which is refused.
            for (++i; i < text.size() && depth > 0; ++i) {
                if (text[i] == '\\')
                    ++i;
                else if (text[i] == '(')
                    ++depth;
                else if (text[i] == ')')
                    --depth;
            }
            if (depth > 0)
                return false;
            // The loop left i one past the closing parenthesis; the outer ++i and the lastToken
            // length both expect it on the last byte.
            --i;
            break;
        }
        case '<':
            if (i + 1 < text.size() && text[i + 1] == '<') {
                open += '<';
                ++i;
                continue;
            }
            for (++i; i < text.size() && text[i] != '>'; ++i)
                if (!IsHexDigitOrSpace(static_cast<unsigned char>(text[i])))
                    return false;
            if (i == text.size())
                return false;
            break;
        case '>':
            if (i + 1 >= text.size() || text[i + 1] != '>' || open.empty() || open.back() != '<')
                return false;
            open.pop_back();
            ++i;
            break;
        case '[':
            // Opening finishes no value, so this skips the count below; the matching bracket
            // counts the whole array once.
            open += '[';
            continue;
        case ']':
            if (open.empty() || open.back() != '[')
                return false;
            open.pop_back();
            break;
        case ')':
        case '{':
        case '}':
            return false;
        default:   // a name, number or keyword: up to the next white space or delimiter
            while (i + 1 < text.size() && !IsWhiteSpace(static_cast<unsigned char>(text[i + 1])) &&
                   !IsDelimiter(static_cast<unsigned char>(text[i + 1])))
                ++i;
            break;
        }
        // [1 2] counts once, at its closing bracket, because 1 and 2 are read while the stack is
        // not empty; 12 0 R counts three.
        if (open.empty()) {
            ++values;
            lastToken = text.substr(begin, i + 1 - begin);
        }
    }
    // One value; or a reference, "12 0 R", which is three tokens.
    return open.empty() && (values == 1 || (values == 3 && lastToken == "R"));
}

}  // namespace mendarix
