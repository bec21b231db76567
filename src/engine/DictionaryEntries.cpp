#include "DictionaryEntries.h"

namespace mendarix {
namespace {

bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool IsDelimiter(char c)
{
    return IsWhiteSpace(c) || c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
           c == '}' || c == '/' || c == '%';
}

// Reads PDF syntax just far enough to tell where each value ends.
class ValueReader {
public:
    explicit ValueReader(std::string_view text) : m_text(text) {}

    std::size_t SkipSpace(std::size_t at) const
    {
        while (at < m_text.size()) {
            if (IsWhiteSpace(m_text[at])) {
                ++at;
            } else if (m_text[at] == '%') {   // a comment runs to the end of its line
                while (at < m_text.size() && m_text[at] != '\n' && m_text[at] != '\r')
                    ++at;
            } else {
                break;
            }
        }
        return at;
    }

    std::size_t TokenEnd(std::size_t at) const
    {
        while (at < m_text.size() && !IsDelimiter(m_text[at]))
            ++at;
        return at;
    }

    // Where the value starting at `at` ends, or nothing when it cannot be told.
    std::optional<std::size_t> ValueEnd(std::size_t at, int depth = 0) const
    {
        if (at >= m_text.size() || depth > 64)
            return std::nullopt;
        const char c = m_text[at];
        if (c == '(')
            return StringEnd(at);
        if (c == '<' && at + 1 < m_text.size() && m_text[at + 1] == '<')
            return DictionaryEnd(at + 2, depth);
        if (c == '<') {
            const std::size_t close = m_text.find('>', at);
            return close == std::string_view::npos ? std::nullopt : std::optional<std::size_t>(close + 1);
        }
        if (c == '[')
            return ArrayEnd(at + 1, depth);
        if (c == '/')
            return TokenEnd(at + 1);
        if (IsDelimiter(c))
            return std::nullopt;
        const std::size_t end = TokenEnd(at);
        return IsInteger(at, end) ? ReferenceEnd(end).value_or(end) : end;
    }

    // From just inside "<<": key and value pairs up to the closing ">>".
    std::optional<std::size_t> DictionaryEnd(std::size_t at, int depth) const
    {
        for (;;) {
            at = SkipSpace(at);
            if (m_text.substr(at, 2) == ">>")
                return at + 2;
            if (at >= m_text.size() || m_text[at] != '/')
                return std::nullopt;
            at = SkipSpace(TokenEnd(at + 1));
            const auto end = ValueEnd(at, depth + 1);
            if (!end)
                return std::nullopt;
            at = *end;
        }
    }

private:
    std::optional<std::size_t> ArrayEnd(std::size_t at, int depth) const
    {
        for (;;) {
            at = SkipSpace(at);
            if (at < m_text.size() && m_text[at] == ']')
                return at + 1;
            const auto end = ValueEnd(at, depth + 1);
            if (!end)
                return std::nullopt;
            at = *end;
        }
    }

    // A literal string: balanced parentheses, backslash escapes.
    std::optional<std::size_t> StringEnd(std::size_t at) const
    {
        int open = 0;
        for (; at < m_text.size(); ++at) {
            const char c = m_text[at];
            if (c == '\\')
                ++at;
            else if (c == '(')
                ++open;
            else if (c == ')' && --open == 0)
                return at + 1;
        }
        return std::nullopt;
    }

    bool IsInteger(std::size_t begin, std::size_t end) const
    {
        if (begin == end)
            return false;
        for (std::size_t i = begin; i < end; ++i)
            if (m_text[i] < '0' || m_text[i] > '9')
                return false;
        return true;
    }

    // "7 0 R" after the first number: where the R ends, if it is there.
    std::optional<std::size_t> ReferenceEnd(std::size_t afterNumber) const
    {
        const std::size_t generation = SkipSpace(afterNumber);
        const std::size_t generationEnd = TokenEnd(generation);
        if (!IsInteger(generation, generationEnd))
            return std::nullopt;
        const std::size_t r = SkipSpace(generationEnd);
        if (r < m_text.size() && m_text[r] == 'R' && TokenEnd(r) == r + 1)
            return r + 1;
        return std::nullopt;
    }

    std::string_view m_text;
};

bool IsInheritable(std::string_view key)
{
    return key == "/Resources" || key == "/MediaBox" || key == "/CropBox" || key == "/Rotate";
}

}  // namespace

std::vector<DictionaryEntry> ReadDictionaryEntries(std::string_view object, std::size_t* dictionaryEnd)
{
    std::vector<DictionaryEntry> entries;
    if (dictionaryEnd)
        *dictionaryEnd = std::string_view::npos;
    const std::size_t obj = object.find("obj");
    const std::size_t open = obj == std::string_view::npos ? obj : object.find("<<", obj);
    if (open == std::string_view::npos)
        return entries;
    const ValueReader reader(object);
    for (std::size_t at = open + 2;;) {
        at = reader.SkipSpace(at);
        if (object.substr(at, 2) == ">>" && dictionaryEnd)
            *dictionaryEnd = at + 2;
        if (at >= object.size() || object[at] != '/')
            break;   // ">>" or something unreadable: the dictionary ends here for us
        const std::size_t keyEnd = reader.TokenEnd(at + 1);
        const std::size_t valueStart = reader.SkipSpace(keyEnd);
        const auto valueEnd = reader.ValueEnd(valueStart);
        if (!valueEnd)
            break;
        entries.push_back({object.substr(at, keyEnd - at), object.substr(valueStart, *valueEnd - valueStart),
                           object.substr(at, *valueEnd - at)});
        at = *valueEnd;
    }
    return entries;
}

std::optional<std::uint64_t> IntegerEntry(const std::vector<DictionaryEntry>& entries, std::string_view key)
{
    for (const DictionaryEntry& entry : entries) {
        if (entry.key != key)
            continue;
        if (entry.value.empty() || entry.value.size() > 18 ||
            entry.value.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        std::uint64_t value = 0;
        for (char c : entry.value)
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
        return value;
    }
    return std::nullopt;
}

std::vector<std::string> ReadInheritedEntries(std::string_view object)
{
    std::vector<std::string> inherited;
    for (const DictionaryEntry& entry : ReadDictionaryEntries(object))
        if (IsInheritable(entry.key))
            inherited.emplace_back(entry.entry);
    return inherited;
}

}  // namespace mendarix
