// Step 4: the cross-reference table over every written object, and the trailer.
#include <cstdio>

#include "engine/ByteText.h"
#include "engine/CorvanePdfParser.h"

namespace mendarix {
namespace {

constexpr std::size_t kTrailerEntryRead = 3000;

std::string InUseEntry(std::uint64_t offset, std::uint32_t generation)
{
    char entry[32];
    std::snprintf(entry, sizeof(entry), "%010llu %05u n\r\n", static_cast<unsigned long long>(offset), generation);
    return entry;
}

// The first of the four ends from index 1 on: CR, LF, ">>", or "/".
std::size_t EncryptEntryEnd(std::string_view text)
{
    std::size_t end = std::string_view::npos;
    for (std::string_view stop : {"\r", "\n", ">>", "/"})
        end = std::min(end, text.find(stop, 1));
    return end;
}

}  // namespace

void CCorvanePdfParser::WriteXref()
{
    if (Yield())
        return;
    const std::vector<ObjectOffsetMap::Entry> entries = m_objectOffsets.SortedEntries();
    m_nXrefOffset = m_fileTarget.Position();
    // One entry for every number up to the largest written; normally the catalog's.
    m_nTrailerSize = (entries.empty() ? 0 : entries.back().number) + 1;
    std::string table = "xref\n0 " + std::to_string(m_nTrailerSize) + "\n";

    static constexpr char kFreeEntry[] = "0000000000 65535 f \n";
    std::uint32_t next = 0;
    int lastShown = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        ShowProgress(i, entries.size(), lastShown);
        if (Yield())
            break;
        for (; next < entries[i].number; ++next)
            table += kFreeEntry;
        table += InUseEntry(entries[i].offset, entries[i].generation);
        next = entries[i].number + 1;
        if (table.size() >= (1u << 20)) {
            WriteText(table);
            table.clear();
        }
    }
    WriteText(table);
}

void CCorvanePdfParser::WriteTrailer()
{
    // The /ID entry: from its mark to the first "]" (at index 1 or later).
    std::string idText;
    if (m_marks.m_nIdMark != 0) {
        const std::string bytes = ReadSource(m_marks.m_nIdMark, kTrailerEntryRead);
        const std::string_view text = TextOf(bytes.data(), bytes.size());
        const std::size_t close = text.find(']');
        if (close != std::string_view::npos && close >= 1)
            idText = std::string(text.substr(0, close)) + "]\r\n";
    }
    // The /Encrypt entry: from its mark to the end of its line, ">>" or the next key.
    std::string encryptText;
    if (m_marks.m_nEncryptMark != 0) {
        const std::string bytes = ReadSource(m_marks.m_nEncryptMark, kTrailerEntryRead);
        const std::string_view text = TextOf(bytes.data(), bytes.size());
        const std::size_t end = EncryptEntryEnd(text);
        if (end != std::string_view::npos)
            encryptText = std::string(text.substr(0, end)) + "\r\n";
    }

    // A trailer cut off takes its /Encrypt entry with it; the encryption
    // dictionary usually survives as an object of its own, and readers that are
    // not told of it would take encrypted bytes for plain ones.
    if (encryptText.empty() && m_nEncryptionNumber != 0)
        encryptText = "/Encrypt " + std::to_string(m_nEncryptionNumber) + " " +
                      std::to_string(m_nEncryptionGeneration) + " R\r\n";

    // /ID travels only together with /Encrypt. Source bytes pass through unchanged.
    std::string trailer = "trailer\r\n<<\r\n";
    if (!encryptText.empty())
        trailer += encryptText + idText;
    trailer += "/Size " + std::to_string(m_nTrailerSize) + "\r\n/Root " + m_strCatalogNum + " 0 R \r\n>>\r\nstartxref\r\n" +
               std::to_string(m_nXrefOffset) + "\r\n%%EOF\n";
    WriteText(trailer);
}

}  // namespace mendarix
