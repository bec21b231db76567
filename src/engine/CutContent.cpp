#include "CutContent.h"

#include <cctype>

#include "BinaryFile.h"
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

// Where the file's last object header ("N G obj", at the start of a line) begins.
std::size_t LastHeader(const std::string& text)
{
    const std::size_t at = text.rfind(" obj");
    if (at == std::string::npos)
        return std::string::npos;
    const std::size_t line = text.find_last_of("\r\n", at);
    return line == std::string::npos ? 0 : line + 1;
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

CutOffObject::CutOffObject(const std::string& sourcePath)
{
    BinaryFile source;
    if (!source.OpenForReading(sourcePath))
        return;
    const std::uint64_t length = source.Length();
    const std::uint64_t from = length > kTailSearched ? length - kTailSearched : 0;
    std::string tail(static_cast<std::size_t>(length - from), '\0');
    tail.resize(source.ReadAt(from, tail.data(), tail.size()));
    const std::size_t header = LastHeader(tail);
    if (header == std::string::npos || tail.find("endobj", header) != std::string::npos)
        return;   // the file's last object is whole
    const std::string_view object = std::string_view(tail).substr(header);
    const auto number = ReadUnsigned(PdfSyntax(object).TokenAt(0));
    const auto decoded = DecodeStreamObject(object, kContentLimit);
    if (!number || !decoded)
        return;
    m_content.content = EndAfterLastOperator(*decoded);
    m_content.generation = HeaderGeneration(object);
    if (!m_content.content.empty())
        m_number = static_cast<std::uint32_t>(*number);
}

std::optional<RecoveredContent> CutOffObject::Content(std::uint32_t number) const
{
    return m_number == number ? std::optional<RecoveredContent>(m_content) : std::nullopt;
}

}  // namespace mendarix
