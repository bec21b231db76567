#include "engine/CutContent.h"

#include <algorithm>
#include <iterator>

#include "files/BinaryFile.h"
#include "engine/PdfSyntax.h"
#include "engine/StreamDecode.h"

namespace mendarix {
namespace {

constexpr std::size_t kTailSearched = 64u << 20;   // a cut stream lies at the end of the file
constexpr std::size_t kContentLimit = 64u << 20;

// Every operator a content stream may hold, sorted.
constexpr std::string_view kOperators[] = {
    "\"", "'", "B", "B*", "BDC", "BI", "BMC", "BT", "BX", "CS", "DP", "Do", "EI", "EMC", "ET",
    "EX", "F", "G", "ID", "J", "K", "M", "MP", "Q", "RG", "S", "SC", "SCN", "T*", "TD", "TJ", "TL",
    "Tc", "Td", "Tf", "Tj", "Tm", "Tr", "Ts", "Tw", "Tz", "W", "W*", "b", "b*", "c", "cm", "cs",
    "d", "d0", "d1", "f", "f*", "g", "gs", "h", "i", "j", "k", "l", "m", "n", "q", "re", "rg",
    "ri", "s", "sc", "scn", "sh", "v", "w", "y"};
static_assert(std::is_sorted(std::begin(kOperators), std::end(kOperators)));

bool IsOperator(std::string_view token)
{
    return std::binary_search(std::begin(kOperators), std::end(kOperators), token);
}

bool IsKeyword(std::string_view token)
{
    return !token.empty() && !PdfSyntax::IsDelimiter(token[0]) &&
           token.find_first_not_of("0123456789+-.") != std::string_view::npos;
}

// Past the "EI" that ends the inline image whose data starts at at.
std::optional<std::size_t> InlineImageEnd(std::string_view content, std::size_t at)
{
    for (std::size_t ei = content.find("EI", at); ei != std::string_view::npos; ei = content.find("EI", ei + 1)) {
        const bool before = ei > at && PdfSyntax::IsWhiteSpace(content[ei - 1]);
        const bool after = ei + 2 == content.size() || PdfSyntax::IsWhiteSpace(content[ei + 2]) ||
                           PdfSyntax::IsDelimiter(content[ei + 2]);
        if (before && after)
            return ei + 2;
    }
    return std::nullopt;
}

// True when text begins with an object header "N G obj", read as PDF syntax.
bool IsObjectHeader(std::string_view text)
{
    const PdfSyntax syntax(text);
    const std::size_t number = syntax.SkipSpace(0);
    const std::size_t generation = syntax.SkipSpace(syntax.TokenEnd(number));
    const std::size_t keyword = syntax.SkipSpace(syntax.TokenEnd(generation));
    return IsUnsignedInteger(syntax.TokenAt(number)) && IsUnsignedInteger(syntax.TokenAt(generation)) &&
           syntax.TokenAt(keyword) == "obj";
}

// Where the file's last object header ("N G obj" at the start of a line) begins.
// A " obj" in stream data (the words of a text, say) is passed over; a line is
// looked at no further back than a header can reach.
std::size_t LastHeader(std::string_view text)
{
    constexpr std::size_t kHeaderReach = 30;
    for (std::size_t at = text.rfind(" obj"); at != std::string_view::npos;
         at = at == 0 ? std::string_view::npos : text.rfind(" obj", at - 1)) {
        std::size_t start = at;
        while (start > 0 && at - start < kHeaderReach && text[start - 1] != '\n' && text[start - 1] != '\r')
            --start;
        const bool lineStart = start == 0 || text[start - 1] == '\n' || text[start - 1] == '\r';
        if (lineStart && IsObjectHeader(text.substr(start)))
            return start;
    }
    return std::string_view::npos;
}

}  // namespace

namespace {

// How far content reads: where its damage begins (its size when it reads to
// its end), and what it holds up to its last complete operator before that.
struct ContentReading {
    std::size_t readsTo = 0;
    std::size_t end = 0;   // after the last complete operator
    bool textOpen = false;
    int saved = 0;         // graphics states saved by "q" and not restored
};

ContentReading ReadContent(std::string_view content)
{
    const PdfSyntax syntax(content);
    ContentReading reading;
    bool textOpen = false;
    int saved = 0;
    int compatibility = 0;   // inside BX ... EX, unknown operators are allowed
    std::size_t at = syntax.SkipSpace(0);
    for (; at < content.size();) {
        const auto valueEnd = syntax.ValueEnd(at, true);
        if (!valueEnd || *valueEnd > content.size())
            break;
        std::size_t next = *valueEnd;
        const std::string_view token = content.substr(at, next - at);
        if (IsOperator(token)) {
            if (token == "ID") {   // binary image data up to "EI"
                const auto imageEnd = InlineImageEnd(content, next + 1);
                if (!imageEnd)
                    break;
                next = *imageEnd;
            }
            textOpen = token == "BT" ? true : token == "ET" ? false : textOpen;
            saved += token == "q" ? 1 : token == "Q" && saved > 0 ? -1 : 0;
            compatibility += token == "BX" ? 1 : token == "EX" && compatibility > 0 ? -1 : 0;
            reading.end = next;
            reading.textOpen = textOpen;
            reading.saved = saved;
        } else if (IsKeyword(token) && token != "true" && token != "false" && token != "null" && compatibility == 0) {
            break;   // no content stream holds this word: the damage begins here
        }
        at = syntax.SkipSpace(next);
    }
    reading.readsTo = std::min(at, content.size());
    return reading;
}

}  // namespace

std::string EndAfterLastOperator(std::string_view content)
{
    const ContentReading reading = ReadContent(content);
    std::string kept(content.substr(0, reading.end));
    if (reading.textOpen)
        kept += "\nET";
    for (int i = 0; i < reading.saved; ++i)
        kept += "\nQ";
    return kept;
}

std::size_t ContentReadsTo(std::string_view content)
{
    return ReadContent(content).readsTo;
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
