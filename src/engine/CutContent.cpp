#include "CutContent.h"

#include <cctype>

#include "BinaryFile.h"
#include "DictionaryEntries.h"
#include "PdfSyntax.h"
#include "StreamDecode.h"

namespace mendarix {
namespace {

constexpr std::size_t kTailSearched = 64u << 20;   // a cut stream lies at the end of the file
constexpr std::size_t kContentLimit = 64u << 20;

bool IsOperator(std::string_view token)
{
    if (token.empty() || (!std::isalpha(static_cast<unsigned char>(token[0])) && token[0] != '\'' && token[0] != '"'))
        return false;
    return token != "true" && token != "false" && token != "null";
}

// Where "N G obj" begins for the last time in text, at the start of a line.
std::size_t LastHeader(const std::string& text, std::uint32_t number)
{
    const std::string prefix = std::to_string(number) + " ";
    for (std::size_t at = text.rfind(" obj"); at != std::string::npos && at > 0; at = text.rfind(" obj", at - 1)) {
        const std::size_t line = text.find_last_of("\r\n", at);
        const std::size_t start = line == std::string::npos ? 0 : line + 1;
        if (text.compare(start, prefix.size(), prefix) == 0)
            return start;
    }
    return std::string::npos;
}

}  // namespace

std::string EndAfterLastOperator(std::string_view content)
{
    const PdfSyntax syntax(content);
    std::size_t end = 0;
    bool textOpen = false, textOpenAtEnd = false;
    for (std::size_t at = syntax.SkipSpace(0); at < content.size();) {
        const auto valueEnd = syntax.ValueEnd(at);
        if (!valueEnd || *valueEnd > content.size())
            break;
        const std::string_view token = content.substr(at, *valueEnd - at);
        if (IsOperator(token)) {
            textOpen = token == "BT" ? true : token == "ET" ? false : textOpen;
            end = *valueEnd;
            textOpenAtEnd = textOpen;
        }
        at = syntax.SkipSpace(*valueEnd);
    }
    return std::string(content.substr(0, end)) + (textOpenAtEnd ? "\nET" : "");
}

std::optional<RecoveredContent> RecoverCutContent(const std::string& sourcePath, std::uint32_t number)
{
    BinaryFile source;
    if (!source.OpenForReading(sourcePath))
        return std::nullopt;
    const std::uint64_t length = source.Length();
    const std::uint64_t from = length > kTailSearched ? length - kTailSearched : 0;
    std::string tail(static_cast<std::size_t>(length - from), '\0');
    tail.resize(source.ReadAt(from, tail.data(), tail.size()));
    const std::size_t header = LastHeader(tail, number);
    if (header == std::string::npos || tail.find("endobj", header) != std::string::npos)
        return std::nullopt;   // not cut off by the end of the file
    const std::string_view object = std::string_view(tail).substr(header);
    std::size_t dictionaryEnd = 0;
    const std::vector<DictionaryEntry> entries = ReadDictionaryEntries(object, &dictionaryEnd);
    if (dictionaryEnd == std::string_view::npos)
        return std::nullopt;
    const std::string_view data = StreamData(object, dictionaryEnd);
    std::string_view filter;
    for (const DictionaryEntry& entry : entries)
        if (entry.key == "/Filter")
            filter = entry.value;
    std::string decoded;
    if (filter.empty()) {
        decoded = std::string(data);
    } else if (filter == "/FlateDecode" || filter == "[/FlateDecode]" || filter == "[ /FlateDecode ]") {
        InflateDamage damage;
        decoded = Inflate(data, kContentLimit, &damage).value_or(std::string());
    } else {
        return std::nullopt;
    }
    RecoveredContent recovered;
    recovered.content = EndAfterLastOperator(decoded);
    if (recovered.content.empty())
        return std::nullopt;
    const PdfSyntax syntax(object);
    const std::size_t generation = syntax.SkipSpace(syntax.TokenEnd(0));
    recovered.generation = static_cast<std::uint32_t>(ReadUnsigned(syntax.TokenAt(generation)).value_or(0));
    return recovered;
}

}  // namespace mendarix
