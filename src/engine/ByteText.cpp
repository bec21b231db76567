#include "engine/ByteText.h"

#include "engine/PdfSyntax.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace mendarix {

std::string_view TextOf(const char* bytes, std::size_t count)
{
    const void* nul = std::memchr(bytes, '\0', count);
    return std::string_view(bytes, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes) : count);
}

std::size_t FindBytes(std::string_view hay, std::string_view needle, std::size_t from)
{
    if (from > hay.size())
        return std::string_view::npos;
    const void* hit = ::memmem(hay.data() + from, hay.size() - from, needle.data(), needle.size());
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - hay.data()) : std::string_view::npos;
}

std::int32_t LeadingInteger(std::string_view text)
{
    std::size_t i = 0;
    auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < text.size() && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t value = 0;
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), kLimit);
    value = negative ? -value : value;
    if (value > std::numeric_limits<std::int32_t>::max())
        value = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

// The characters between the first and second blank after "/Parent", read as a
// number: "/Parent 4 0 R" gives 4, "/Parent 12\n0 R" gives 12, "/Parent\n4 0 R" gives 0.
std::uint32_t ReadParentNumber(std::string_view text)
{
    const std::size_t key = text.find("/Parent");
    if (key == std::string_view::npos)
        return 0;
    const std::size_t first = text.find(' ', key);
    if (first == std::string_view::npos)
        return 0;
    const std::size_t second = text.find(' ', first + 1);
    if (second == std::string_view::npos)
        return 0;
    return LeadingNumber(text.substr(first + 1, second - first - 1));
}

std::uint32_t ReadObjectNumber(std::string_view text)
{
    const std::size_t blank = text.find(' ');
    return blank == std::string_view::npos ? 0 : LeadingNumber(text.substr(0, blank));
}

std::uint32_t GenerationBefore(std::string_view header)
{
    std::size_t digits = header.size();
    while (digits > 0 && header[digits - 1] >= '0' && header[digits - 1] <= '9')
        --digits;
    return std::min<std::uint32_t>(LeadingNumber(header.substr(digits)), 65535);
}

std::optional<std::size_t> HeaderStartBefore(std::string_view before)
{
    if (before.empty())
        return std::nullopt;
    const std::size_t k = before.size() - 1;
    int blanks = 0;
    for (std::size_t index = k; index-- > 0;) {
        const char c = before[index];
        std::size_t found = 0;
        if (c == '\0')
            found = index + 1;
        else if (c == '\r' || c == '\n')
            found = index + 1 + (before[index + 1] == '\n' ? 1 : 0);
        else if (c == ' ' && ++blanks == 3)
            found = index + 2;
        else
            continue;
        if (found == 0 || found >= k)
            return std::nullopt;
        return found;
    }
    return std::nullopt;
}

std::optional<CatalogPagesReference> FindCatalogPagesReference(std::string_view catalog)
{
    // A later "/Pages" or "obj" cannot have an "R" after it when the first has none,
    // so the first of each decides.
    const std::size_t obj = FindBytes(catalog, "obj");
    if (obj == std::string_view::npos)
        return std::nullopt;
    const std::size_t pages = FindBytes(catalog, "/Pages", obj);
    if (pages == std::string_view::npos)
        return std::nullopt;
    const std::size_t r = catalog.find('R', pages);
    if (r == std::string_view::npos)
        return std::nullopt;
    return CatalogPagesReference{obj + 3, pages, r};
}

namespace {

// The entry of key at the start of bytes as PDF syntax delimits it; nothing
// when its value cannot be delimited.
std::optional<std::size_t> SyntaxEntryEnd(std::string_view bytes, std::size_t keyLength)
{
    if (bytes.size() <= keyLength)
        return std::nullopt;
    const PdfSyntax syntax(bytes);
    return syntax.ValueEnd(syntax.SkipSpace(keyLength));
}

// The byte rule's entry, unless it cut the value short (a "]" or NUL inside a
// string, a reference broken over lines): then the entry as PDF syntax reads
// it. A value PDF syntax cannot delimit (never closed) is left out: written
// into the trailer, it would make the trailer unreadable.
std::string_view EntryByRuleOrSyntax(std::string_view bytes, std::string_view byRule, std::size_t keyLength)
{
    const std::optional<std::size_t> end = SyntaxEntryEnd(bytes, keyLength);
    if (!end)
        return {};
    return *end > byRule.size() ? bytes.substr(0, *end) : byRule;
}

}  // namespace

std::string_view TrailerIdEntry(std::string_view bytes)
{
    const std::string_view text = TextOf(bytes.data(), bytes.size());
    const std::size_t close = text.find(']');
    const std::string_view byRule =
        close == std::string_view::npos || close < 1 ? std::string_view() : text.substr(0, close + 1);
    return EntryByRuleOrSyntax(bytes, byRule, 3);   // past "/ID"
}

std::string_view TrailerEncryptEntry(std::string_view bytes)
{
    constexpr std::size_t kKeyLength = 8;   // "/Encrypt"
    const std::string_view text = TextOf(bytes.data(), bytes.size());
    std::size_t end = std::string_view::npos;
    for (std::string_view stop : {"\r", "\n", ">>", "/"})
        end = std::min(end, text.find(stop, 1));
    const std::string_view byRule = end == std::string_view::npos ? std::string_view() : text.substr(0, end);
    return EntryByRuleOrSyntax(bytes, byRule, kKeyLength);
}

}  // namespace mendarix
