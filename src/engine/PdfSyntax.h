#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <optional>
#include <string_view>

namespace mendarix {

// The one reader of PDF tokens the engine has: white space and delimiters as
// PDF defines them, comments, names, numbers, literal strings with escapes and
// nested parentheses, hex strings, arrays, dictionaries and "N G R" references.
// It reads just far enough to tell where tokens and values end; it builds no
// objects. Every reader of object text (kids arrays, dictionary entries, the
// references an object makes, encryption dictionaries, object-stream headers,
// the check of objects from damaged streams, content streams and the headers
// of cut objects) uses it; where the rebuild reads bytes otherwise on purpose,
// the rule is in ByteText.h.
class PdfSyntax {
public:
    explicit PdfSyntax(std::string_view text) : m_text(text) {}

    static bool IsWhiteSpace(char c) { return ClassOf(c) == kWhiteSpace; }
    static bool IsDelimiter(char c) { return ClassOf(c) == kDelimiter; }
    static bool IsRegular(char c) { return ClassOf(c) == kRegular; }

    // Past white space and comments from at.
    std::size_t SkipSpace(std::size_t at) const
    {
        while (at < m_text.size()) {
            if (IsWhiteSpace(m_text[at]))
                ++at;
            else if (m_text[at] == '%')   // a comment runs to the end of its line
                at = CommentEnd(at);
            else
                break;
        }
        return at;
    }
    // The end of the regular token (name body, number, keyword) starting at at.
    std::size_t TokenEnd(std::size_t at) const
    {
        while (at < m_text.size() && IsRegular(m_text[at]))
            ++at;
        return at;
    }
    // The token at at (after SkipSpace), empty at the end or at a delimiter.
    std::string_view TokenAt(std::size_t at) const { return m_text.substr(at, TokenEnd(at) - at); }
    // Where the value starting at at ends (a number followed by "G R" is one
    // reference value); nothing when it cannot be told. Strict also refuses
    // bytes no PDF value holds outside a string: control bytes and bytes past
    // ASCII, which damaged compressed data gives out.
    std::optional<std::size_t> ValueEnd(std::size_t at, bool strict = false, int depth = 0) const;
    // From just inside "<<": key and value pairs up to past the closing ">>".
    std::optional<std::size_t> DictionaryEnd(std::size_t at, bool strict = false, int depth = 0) const;

    std::string_view Text() const { return m_text; }

private:
    // Every byte is white space, a delimiter or regular, as PDF defines them;
    // looked up in one table, since the lexer asks for every byte it passes.
    enum CharClass : unsigned char { kRegular, kWhiteSpace, kDelimiter };
    static constexpr std::array<CharClass, 256> kCharClasses = [] {
        std::array<CharClass, 256> classes{};
        for (unsigned char c : {' ', '\n', '\r', '\t', '\f', '\0'})
            classes[c] = kWhiteSpace;
        for (unsigned char c : {'(', ')', '<', '>', '[', ']', '{', '}', '/', '%'})
            classes[c] = kDelimiter;
        return classes;
    }();
    static CharClass ClassOf(char c) { return kCharClasses[static_cast<unsigned char>(c)]; }

    std::size_t CommentEnd(std::size_t at) const;
    std::optional<std::size_t> FlatArrayClose(std::size_t at, bool strict, int depth) const;
    std::optional<std::size_t> ArrayEnd(std::size_t at, bool strict, int depth) const;
    std::optional<std::size_t> StringEnd(std::size_t at) const;
    std::optional<std::size_t> HexStringEnd(std::size_t at, bool strict) const;
    std::optional<std::size_t> ReferenceEnd(std::size_t afterNumber) const;
    bool IsPrintableToken(std::size_t begin, std::size_t end) const;

    std::string_view m_text;
};

// True when token is a run of decimal digits.
bool IsUnsignedInteger(std::string_view token);

// The unsigned integer a token of digits reads as (at most 18 of them); nothing otherwise.
std::optional<std::uint64_t> ReadUnsigned(std::string_view token);

// The generation in an object's header "12 3 obj ..." (3); 0 when unreadable.
std::uint32_t HeaderGeneration(std::string_view objectText);

// The integer an object holds ("7 0 obj 1234 endobj": 1234, a stream's
// /Length given by reference); nothing when it holds none.
std::optional<std::uint64_t> IntegerObjectValue(std::string_view objectText);

// Each object number an "N G R" reference in text names, up to its "stream"
// keyword (stream data holds no references), handed to take in turn. Strings,
// names and comments are passed over, so "(1 0 R)" names nothing.
template <typename Take>
void ForEachReference(std::string_view text, Take take)
{
    const PdfSyntax syntax(text);
    std::string_view before[2];   // the two regular tokens just before, with nothing between
    for (std::size_t at = syntax.SkipSpace(0); at < text.size(); at = syntax.SkipSpace(at)) {
        const char c = text[at];
        const bool doubled = at + 1 < text.size() && text[at + 1] == c;
        if (c == '(' || (c == '<' && !doubled)) {
            const auto end = syntax.ValueEnd(at);
            if (!end)
                break;
            at = *end;
            before[0] = before[1] = {};
            continue;
        }
        if (PdfSyntax::IsDelimiter(c)) {
            // A name's body is one token with its slash; "<<" and ">>" are one each.
            at = c == '/' ? syntax.TokenEnd(at + 1) : at + ((c == '<' || c == '>') && doubled ? 2 : 1);
            before[0] = before[1] = {};
            continue;
        }
        const std::string_view token = syntax.TokenAt(at);
        if (token == "stream")
            break;
        if (token == "R" && IsUnsignedInteger(before[0]) && IsUnsignedInteger(before[1]))
            take(ReadUnsigned(before[0]).value_or(0));
        before[0] = before[1];
        before[1] = token;
        at += std::max<std::size_t>(token.size(), 1);
    }
}

// True when text holds exactly one PDF value, read strictly, and nothing else
// but white space and comments: what an object of an object stream must be.
bool IsWellFormedObject(std::string_view text);

// True when text begins (after white space and comments) with "N G obj" as PDF
// syntax reads it: two unsigned integers and the keyword, each a token of its
// own. A header a flipped byte made ("5\"1 0 obj") does not.
// Where an object's value begins in its text "N G obj ...": past its header
// read by tokens; nothing when the text does not begin with one.
std::optional<std::size_t> ObjectBodyStart(std::string_view text);
bool ReadsAsObjectHeader(std::string_view text);

}  // namespace mendarix
