#include "engine/RebuiltFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/SourceIndex.h"
#include "engine/PdfSyntax.h"
#include "engine/PlainStream.h"   // FindEndobj
#include "engine/XrefTrailer.h"

namespace mendarix {
namespace {

constexpr std::size_t kTailRead = 4096;
// Pieces mapped at a time: eight of these bound the address space the reading
// takes, which the engine's memory limit counts.
constexpr std::uint64_t kPieceLength = 4u << 20;
constexpr std::size_t kEntryLength = 20;
// The trailer's entries taken from the source are a few thousand bytes at most.
constexpr std::size_t kTrailerRead = 64 * 1024;

// The number of the reference value at text[start, end), as ValueEnd delimits it.
std::optional<std::uint32_t> NumberOfReference(const PdfSyntax& syntax, std::size_t start, std::size_t end)
{
    if (syntax.Text()[end - 1] != 'R')
        return std::nullopt;
    const auto number = ReadUnsigned(syntax.TokenAt(start));
    if (!number || *number == 0 || *number > kMaxObjectNumber)
        return std::nullopt;
    return static_cast<std::uint32_t>(*number);
}

}  // namespace

std::vector<std::uint32_t> RebuiltFile::Numbers() const
{
    std::vector<std::uint32_t> numbers;
    for (std::uint32_t number = 0; number < m_objects.size(); ++number)
        if (m_objects[number].inUse)
            numbers.push_back(number);
    return numbers;
}

std::optional<std::uint32_t> ReferenceNumber(std::string_view value)
{
    const PdfSyntax syntax(value);
    const std::size_t start = syntax.SkipSpace(0);
    // A reference begins with its number's digits: any other value (an inline
    // dictionary of resources, a name) is not read through to tell it.
    if (start >= value.size() || value[start] < '0' || value[start] > '9')
        return std::nullopt;
    const auto end = syntax.ValueEnd(start);
    return end ? NumberOfReference(syntax, start, *end) : std::nullopt;
}

std::vector<std::uint32_t> ReferencesIn(std::string_view value)
{
    std::vector<std::uint32_t> numbers;
    const PdfSyntax syntax(value);
    const std::size_t start = syntax.SkipSpace(0);
    if (start >= value.size() || value[start] != '[') {
        if (const auto number = ReferenceNumber(value))
            numbers.push_back(*number);
        return numbers;
    }
    for (std::size_t at = syntax.SkipSpace(start + 1); at < value.size() && value[at] != ']';) {
        const auto end = syntax.ValueEnd(at);
        if (!end)
            break;
        if (const auto number = NumberOfReference(syntax, at, *end))
            numbers.push_back(*number);
        at = syntax.SkipSpace(*end);
    }
    return numbers;
}

bool RebuiltFile::Open(const std::string& path, std::string password)
{
    m_password = std::move(password);
    if (!m_file.OpenForReading(path))
        return false;
    m_length = m_file.Length();
    // The last "startxref" is the rebuild's own: whatever source bytes the
    // trailer carries (an /ID string may hold any text) come before it.
    const std::uint64_t tailStart = m_length > kTailRead ? m_length - kTailRead : 0;
    std::string tail(static_cast<std::size_t>(m_length - tailStart), '\0');
    tail.resize(m_file.ReadAt(tailStart, tail.data(), tail.size()));
    const std::size_t startxref = tail.rfind("startxref");
    if (startxref == std::string::npos)
        return false;
    m_xrefOffset = std::strtoull(tail.c_str() + startxref + 9, nullptr, 10);
    if (m_xrefOffset >= m_length)
        return false;

    // "xref\n0 N\n" and N entries of 20 bytes, as the rebuild writes them.
    std::string head(64, '\0');
    head.resize(m_file.ReadAt(m_xrefOffset, head.data(), head.size()));
    if (head.rfind("xref\n0 ", 0) != 0)
        return false;
    const std::size_t lineEnd = head.find('\n', 7);
    if (lineEnd == std::string::npos)
        return false;
    m_size = static_cast<std::uint32_t>(std::strtoul(head.c_str() + 7, nullptr, 10));
    if (m_size > kMaxObjectNumber + 1)
        return false;
    const std::uint64_t tableStart = m_xrefOffset + lineEnd + 1;
    std::string table(std::size_t{m_size} * kEntryLength, '\0');
    table.resize(m_file.ReadAt(tableStart, table.data(), table.size()));
    std::vector<std::pair<std::uint64_t, std::uint32_t>> byOffset;
    for (std::uint32_t number = 1; (number + 1) * kEntryLength <= table.size(); ++number) {
        const char* entry = table.data() + std::size_t{number} * kEntryLength;
        if (entry[17] == 'n')
            byOffset.emplace_back(std::strtoull(entry, nullptr, 10), number);
    }
    std::sort(byOffset.begin(), byOffset.end());
    m_objects.resize(table.size() / kEntryLength);
    for (std::size_t i = 0; i < byOffset.size(); ++i) {
        const std::uint64_t offset = byOffset[i].first;
        const std::uint64_t end = i + 1 < byOffset.size() ? byOffset[i + 1].first : m_xrefOffset;
        m_objects[byOffset[i].second] = {offset, end > offset ? end - offset : 0, true};
    }

    // The trailer follows the table's last entry.
    const std::uint64_t trailerStart = tableStart + table.size();
    if (table.size() != std::size_t{m_size} * kEntryLength || trailerStart >= m_length)
        return false;
    m_trailer.resize(static_cast<std::size_t>(std::min<std::uint64_t>(m_length - trailerStart, kTrailerRead)));
    m_trailer.resize(m_file.ReadAt(trailerStart, m_trailer.data(), m_trailer.size()));
    return m_trailer.rfind(kTrailerOpening, 0) == 0;
}

std::optional<std::uint32_t> RebuiltFile::RootNumber() const
{
    // The rebuild writes /Root last, after any entry taken from the source.
    const std::size_t root = m_trailer.rfind("\r\n/Root ");
    return root == std::string::npos ? std::nullopt
                                     : ReferenceNumber(std::string_view(m_trailer).substr(root + 7));
}

bool RebuiltFile::Encrypted() const
{
    // ... and /Encrypt first, when it writes one.
    return m_trailer.compare(kTrailerOpening.size(), 8, "/Encrypt") == 0;
}

std::string RebuiltFile::SourceTrailerEntries() const
{
    // They stand between the opening and "/Size", which the rebuild writes
    // just before /Root; an /ID string may hold "/Size" itself.
    const std::size_t root = m_trailer.rfind("\r\n/Root ");
    const std::size_t size = root == std::string::npos ? root : m_trailer.rfind("/Size ", root);
    if (size == std::string::npos || size < kTrailerOpening.size())
        return {};
    return m_trailer.substr(kTrailerOpening.size(), size - kTrailerOpening.size());
}

std::string RebuiltFile::EncryptionDictionary() const
{
    if (!Encrypted())
        return {};
    const std::string entries = SourceTrailerEntries();
    const PdfSyntax syntax(entries);
    const std::size_t value = syntax.SkipSpace(std::string_view("/Encrypt").size());
    if (value >= entries.size())
        return {};   // a trailer not laid out as the rebuild writes it: no entries to read
    if (entries.compare(value, 2, "<<") == 0)
        return entries.substr(value);
    const auto number = ReferenceNumber(std::string_view(entries).substr(value));
    if (!number)
        return {};
    std::string dictionary = ObjectText(*number);
    const std::size_t obj = dictionary.find("obj");
    dictionary.erase(0, obj == std::string::npos ? 0 : obj + 3);
    const std::size_t endobj = dictionary.rfind("endobj");
    return endobj == std::string::npos ? dictionary : dictionary.substr(0, endobj);
}

std::string RebuiltFile::IdEntry() const
{
    const std::string entries = SourceTrailerEntries();
    const std::size_t id = entries.find("/ID");
    if (id == std::string::npos || (id != 0 && entries.compare(id - 2, 2, "\r\n") != 0))
        return {};
    const std::size_t end = entries.find("\r\n", id);
    return entries.substr(id, end == std::string::npos ? std::string::npos : end - id);
}

std::optional<StandardSecurity> RebuiltFile::Security() const
{
    const std::string dictionary = EncryptionDictionary();
    if (dictionary.empty())
        return std::nullopt;
    return StandardSecurity::Open(dictionary, FirstIdBytes(IdEntry()), m_password);
}

const RebuiltFile::Piece* RebuiltFile::PieceHolding(std::uint64_t offset) const
{
    const std::uint64_t start = offset - offset % kPieceLength;
    Piece* piece = std::find_if(m_pieces.begin(), m_pieces.end(), [&](const Piece& held) {
        return held.mapping.IsMapped() && held.start == start;
    });
    if (piece == m_pieces.end()) {
        piece = std::min_element(m_pieces.begin(), m_pieces.end(),
                                 [](const Piece& a, const Piece& b) { return a.lastUse < b.lastUse; });
        piece->mapping = FileMapping();   // the old piece goes before the new one takes its address space
        piece->mapping = FileMapping(m_file, start, static_cast<std::size_t>(std::min(kPieceLength, m_length - start)));
        piece->start = start;
    }
    piece->lastUse = ++m_pieceUses;
    return piece->mapping.IsMapped() ? piece : nullptr;
}

std::size_t RebuiltFile::ReadNear(std::uint64_t offset, char* out, std::size_t count) const
{
    std::size_t done = 0;
    while (done < count && offset + done < m_length) {
        const Piece* piece = PieceHolding(offset + done);
        if (!piece)
            return done + m_file.ReadAt(offset + done, out + done, count - done);
        const std::size_t from = static_cast<std::size_t>(offset + done - piece->start);
        const std::size_t copied = std::min(count - done, piece->mapping.Length() - from);
        std::memcpy(out + done, piece->mapping.Bytes() + from, copied);
        done += copied;
    }
    return done;
}

std::string RebuiltFile::ReadString(std::uint64_t offset, std::size_t count) const
{
    // Most reads lie within one piece: taken from it in one copy.
    if (const Piece* piece = count > 0 && offset < m_length ? PieceHolding(offset) : nullptr) {
        const std::size_t from = static_cast<std::size_t>(offset - piece->start);
        if (from + count <= piece->mapping.Length())
            return std::string(piece->mapping.Bytes() + from, count);
    }
    std::string bytes(count, '\0');
    bytes.resize(ReadNear(offset, bytes.data(), count));
    return bytes;
}

std::string RebuiltFile::ObjectText(std::uint32_t number, std::size_t limit) const
{
    const Extent* extent = Find(number);
    if (!extent)
        return {};
    // The object up to its first "endobj": read in one go as far as the next
    // object begins, then a little further should its "endobj" straddle that
    // (an offset the table gives out of order, or bytes between objects).
    std::string text =
        ReadString(extent->offset, static_cast<std::size_t>(std::min<std::uint64_t>(extent->length, limit)));
    if (const std::size_t end = FindEndobj(text, 0); end != std::string::npos) {
        text.resize(end);
        return text;
    }
    for (std::size_t piece = 4096; text.size() < limit; piece *= 4) {
        const std::size_t before = text.size();
        const std::size_t wanted = std::min(piece, limit - before);
        text.resize(before + wanted);
        text.resize(before + ReadNear(extent->offset + before, text.data() + before, wanted));
        const std::size_t end = FindEndobj(text, before >= 5 ? before - 5 : 0);
        if (end != std::string::npos) {
            text.resize(end);
            break;
        }
        if (text.size() < before + wanted)
            break;   // the end of the file
    }
    return text;
}

const TreeDictionary* RebuiltFile::KeptTreeDictionary(std::uint32_t number) const
{
    const auto kept = m_treeDictionaries.find(number);
    return kept == m_treeDictionaries.end() ? nullptr : kept->second.get();
}

std::optional<bool> RebuiltFile::ToldWholePlainStream(std::uint32_t number) const
{
    const Extent* extent = Find(number);
    if (!extent)
        return std::nullopt;
    const auto told = std::lower_bound(m_toldPlainStreams.begin(), m_toldPlainStreams.end(),
                                       std::make_pair(extent->offset, false));
    if (told == m_toldPlainStreams.end() || told->first != extent->offset)
        return std::nullopt;
    return told->second;
}

std::string RebuiltFile::ObjectBytes(std::uint32_t number, std::size_t from, std::size_t count) const
{
    const Extent* extent = Find(number);
    return extent ? ReadString(extent->offset + from, count) : std::string();
}

}  // namespace mendarix
