#include "engine/SourceSecurity.h"

#include "engine/ByteText.h"
#include "engine/ObjectCopy.h"
#include "engine/PdfSyntax.h"

namespace mendarix {
namespace {

// The text between "obj" and "endobj" of the last object whose header has
// that number: the encryption dictionary a trailer's "/Encrypt N G R" names.
std::string ObjectBody(const RebuildContext& context, const TokenMarks& marks, std::uint64_t number)
{
    for (auto mark = marks.m_lstObjMarks.rbegin(); mark != marks.m_lstObjMarks.rend(); ++mark) {
        const auto header = FindObjectStart(context, *mark);
        if (!header)
            continue;
        const std::string text = context.ReadSource(header->start, 1 << 16);
        const std::size_t obj = text.find("obj");
        if (ReadUnsigned(PdfSyntax(text).TokenAt(0)) != number || obj == std::string::npos)
            continue;
        const std::size_t endobj = text.find("endobj", obj + 3);
        return text.substr(obj + 3, endobj == std::string::npos ? std::string::npos : endobj - (obj + 3));
    }
    return {};
}

}  // namespace

std::optional<StandardSecurity> OpenSourceSecurity(const RebuildContext& context, const TokenMarks& marks,
                                                   std::string_view password)
{
    const std::optional<std::uint32_t> encrypt = marks.EncryptEntry();
    if (!encrypt)
        return std::nullopt;
    const std::string entry = context.ReadSource(*encrypt, 256);
    const PdfSyntax syntax(entry);
    const std::size_t value = syntax.SkipSpace(8);   // past "/Encrypt"
    std::string dictionary;
    if (entry.compare(value, 2, "<<") == 0)
        dictionary = context.ReadSource(*encrypt + static_cast<std::uint32_t>(value), 1 << 16);
    else if (const auto number = ReadUnsigned(syntax.TokenAt(value)))
        dictionary = ObjectBody(context, marks, *number);
    const std::optional<std::uint32_t> id = marks.IdEntry();
    return StandardSecurity::Open(dictionary, id ? FirstIdBytes(context.ReadSource(*id, 1024)) : std::string(), password);
}

}  // namespace mendarix
