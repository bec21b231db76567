#include "engine/PdfSyntax.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mendarix {
namespace {

// Bounds the recursion between ValueEnd, DictionaryEnd and ArrayEnd, so that deeply nested input
// cannot exhaust the stack; a value at depth 65 is refused.
constexpr int kMaxDepth = 64;

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Where the first of the bytes `wanted` stands in text from `at` on; npos when
// none does. Sixteen bytes at a time where the machine can: strings and
// arrays of numbers are long runs of bytes none of which matter.
template <char... wanted>
std::size_t FindFirstOf(std::string_view text, std::size_t at)
{
#if defined(__SSE2__)
    for (; at + 16 <= text.size(); at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        const __m128i found = (_mm_cmpeq_epi8(bytes, _mm_set1_epi8(wanted)) | ...);
        if (const int mask = _mm_movemask_epi8(found); mask != 0)
            return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    for (; at < text.size(); ++at)
        if (((text[at] == wanted) || ...))
            return at;
    return std::string_view::npos;
}

}  // namespace

// From a "%" to the line end that ends the comment (or the end of the text).
std::size_t PdfSyntax::CommentEnd(std::size_t at) const
{
    return std::min(FindFirstOf<'\n', '\r'>(m_text, at), m_text.size());
}

bool PdfSyntax::IsPrintableToken(std::size_t begin, std::size_t end) const
{
    for (std::size_t i = begin; i < end; ++i)
        if (static_cast<unsigned char>(m_text[i]) < 0x21 || static_cast<unsigned char>(m_text[i]) > 0x7E)
            return false;
    return true;
}

// Expects at on the first character of the value: white space there gives nullopt, so callers skip
// it first. A closing delimiter gives nullopt too, which is how a dictionary key without a value,
// as in /A >>, is refused.
std::optional<std::size_t> PdfSyntax::ValueEnd(std::size_t at, bool strict, int depth) const
{
    if (at >= m_text.size() || depth > kMaxDepth)
        return std::nullopt;
    const char c = m_text[at];
    if (c == '(')
        return StringEnd(at);
    if (c == '<' && at + 1 < m_text.size() && m_text[at + 1] == '<')
        return DictionaryEnd(at + 2, strict, depth);
    if (c == '<')
        return HexStringEnd(at, strict);
    if (c == '[')
        return ArrayEnd(at + 1, strict, depth);
    std::size_t end = 0;
    if (c == '/')
        end = TokenEnd(at + 1);
    else if (IsWhiteSpace(c) || IsDelimiter(c))
        return std::nullopt;
    else
        end = TokenEnd(at);
    if (strict && !IsPrintableToken(at, end))
        return std::nullopt;
    // A number may open a reference, so two more tokens are tried: 7 0 R ends after the R, while
    // in [1 2 3] the 1 ends by itself because no R follows the 2.
    return c != '/' && IsUnsignedInteger(m_text.substr(at, end - at)) ? ReferenceEnd(end).value_or(end) : end;
}

std::optional<std::size_t> PdfSyntax::DictionaryEnd(std::size_t at, bool strict, int depth) const
{
    for (;;) {
        at = SkipSpace(at);
        // At the end of the text substr gives an empty view, so a dictionary that is not closed
        // falls through to the check below and fails.
        if (m_text.substr(at, 2) == ">>")
            return at + 2;
        if (at >= m_text.size() || m_text[at] != '/')
            return std::nullopt;
        const std::size_t keyEnd = TokenEnd(at + 1);
        if (strict && !IsPrintableToken(at, keyEnd))
            return std::nullopt;
        const auto end = ValueEnd(SkipSpace(keyEnd), strict, depth + 1);
        if (!end)
            return std::nullopt;
        at = *end;
    }
}

// Most arrays hold nothing but numbers, names and references (widths, kids,
// boxes, procedure sets): every element of those reads, so such an array
// closes at the first "]" when no other delimiter comes before it, and one pass
// over its bytes finds it. Elements one level deeper than allowed do not read.
std::optional<std::size_t> PdfSyntax::FlatArrayClose(std::size_t at, bool strict, int depth) const
{
    if (depth >= kMaxDepth)
        return std::nullopt;
    if (!strict) {
        const std::size_t delimiter = FindFirstOf<']', '(', ')', '<', '>', '[', '{', '}', '%'>(m_text, at);
        if (delimiter == std::string_view::npos || m_text[delimiter] != ']')
            return std::nullopt;
        return delimiter;
    }
    // Strictly read, a token of control bytes or bytes past ASCII does not read either.
    for (; at < m_text.size(); ++at) {
        const unsigned char c = static_cast<unsigned char>(m_text[at]);
        if (c == ']')
            return at;
        const CharClass charClass = kCharClasses[c];
        if (charClass == kDelimiter ? c != '/' : charClass == kRegular && (c < 0x21 || c > 0x7E))
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::size_t> PdfSyntax::ArrayEnd(std::size_t at, bool strict, int depth) const
{
    if (const auto close = FlatArrayClose(at, strict, depth))
        return *close + 1;
    for (;;) {
        at = SkipSpace(at);
        if (at < m_text.size() && m_text[at] == ']')
            return at + 1;
        const auto end = ValueEnd(at, strict, depth + 1);
        if (!end)
            return std::nullopt;
        at = *end;
    }
}

// A literal string: balanced parentheses, backslash escapes.
std::optional<std::size_t> PdfSyntax::StringEnd(std::size_t at) const
{
    int open = 0;
    for (at = FindFirstOf<'\\', '(', ')'>(m_text, at); at < m_text.size();
         at = FindFirstOf<'\\', '(', ')'>(m_text, at + 1)) {
        const char c = m_text[at];
        if (c == '\\')
            ++at;
        else if (c == '(')
            ++open;
        else if (--open == 0)
            return at + 1;
    }
    return std::nullopt;
}

std::optional<std::size_t> PdfSyntax::HexStringEnd(std::size_t at, bool strict) const
{
    const std::size_t close = m_text.find('>', at);
    if (close == std::string_view::npos)
        return std::nullopt;
    // Without strict, whatever stands before the first > is accepted.
    if (strict)
        for (std::size_t i = at + 1; i < close; ++i)
            if (!IsHexDigit(m_text[i]) && !IsWhiteSpace(m_text[i]))
                return std::nullopt;
    return close + 1;
}

// "7 0 R" after the first number: where the R ends, if it is there.
std::optional<std::size_t> PdfSyntax::ReferenceEnd(std::size_t afterNumber) const
{
    const std::size_t generation = SkipSpace(afterNumber);
    const std::size_t generationEnd = TokenEnd(generation);
    if (!IsUnsignedInteger(m_text.substr(generation, generationEnd - generation)))
        return std::nullopt;
    const std::size_t r = SkipSpace(generationEnd);
    // R has to be a whole token: 7 0 RG is no reference.
    if (r < m_text.size() && m_text[r] == 'R' && TokenEnd(r) == r + 1)
        return r + 1;
    return std::nullopt;
}

bool IsUnsignedInteger(std::string_view token)
{
    if (token.empty())
        return false;
    for (char c : token)
        if (c < '0' || c > '9')
            return false;
    return true;
}

std::optional<std::uint64_t> ReadUnsigned(std::string_view token)
{
    // Eighteen digits stay below 10^18, which fits in 64 bits, so the sum below cannot overflow.
    // Leading zeros count towards the length.
    if (!IsUnsignedInteger(token) || token.size() > 18)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : token)
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    return value;
}

std::uint32_t HeaderGeneration(std::string_view objectText)
{
    const PdfSyntax syntax(objectText);
    // Steps over the object number to the second token: in "12 3 obj" it starts at 3 and gives
    // generation 3. A token that is no unsigned integer gives 0.
    const std::size_t generation = syntax.SkipSpace(syntax.TokenEnd(syntax.SkipSpace(0)));
    return static_cast<std::uint32_t>(ReadUnsigned(syntax.TokenAt(generation)).value_or(0));
}

std::optional<std::uint64_t> IntegerObjectValue(std::string_view objectText)
{
    const std::size_t obj = objectText.find("obj");
    if (obj == std::string_view::npos)
        return std::nullopt;
    const PdfSyntax syntax(objectText);
    return ReadUnsigned(syntax.TokenAt(syntax.SkipSpace(obj + 3)));
}

bool IsWellFormedObject(std::string_view text)
{
    const PdfSyntax syntax(text);
    const auto end = syntax.ValueEnd(syntax.SkipSpace(0), true);
    // White space and comments may follow the value; anything else means there is more than one
    // value.
    return end && syntax.SkipSpace(*end) == text.size();
}

std::optional<std::size_t> ObjectBodyStart(std::string_view text)
{
    const PdfSyntax syntax(text);
    std::size_t at = syntax.SkipSpace(0);
    std::string_view tokens[3];
    for (std::string_view& token : tokens) {
        token = syntax.TokenAt(at);
        if (token.empty())
            return std::nullopt;
        at += token.size();
        if (&token != &tokens[2])
            at = syntax.SkipSpace(at);
    }
    if (!IsUnsignedInteger(tokens[0]) || !IsUnsignedInteger(tokens[1]) || tokens[2] != "obj")
        return std::nullopt;
    return at;
}

bool ReadsAsObjectHeader(std::string_view text)
{
    return ObjectBodyStart(text).has_value();
}

}  // namespace mendarix
