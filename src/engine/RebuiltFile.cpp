/*
 * Reads a rebuilt file back by object number. Open loads the index first; its extents then turn a
 * number into an offset and a length for ObjectText and ObjectBytes. Both read through a few
 * mapped pieces of the file, with plain file reads where a mapping fails. The free functions pick
 * object numbers out of values with the lexer, and an encryption dictionary given by reference is
 * found through them. What the rebuild told while copying is looked up, not worked out again.
 */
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

// Pieces mapped at a time: eight of these bound the address space the reading
// takes, which the engine's memory limit counts.
constexpr std::uint64_t kPieceLength = 4u << 20;

// The number of the reference value at text[start, end), as ValueEnd delimits it.
std::optional<std::uint32_t> NumberOfReference(const PdfSyntax& syntax, std::size_t start, std::size_t end)
{
    // The last letter alone does not prove a reference: a name such as /DeviceR ends in R too, but
    // the token at its slash is empty and gives no number below.
    if (syntax.Text()[end - 1] != 'R')
        return std::nullopt;
    const auto number = ReadUnsigned(syntax.TokenAt(start));
    // Checked while still 64 bits wide, so that the cast cannot turn a huge number into another
    // object's.
    if (!number || *number == 0 || *number > kMaxObjectNumber)
        return std::nullopt;
    return static_cast<std::uint32_t>(*number);
}

}  // namespace

std::vector<std::uint32_t> RebuiltFile::Numbers() const
{
    std::vector<std::uint32_t> numbers;
    for (std::uint32_t number = 0; number < m_index.objects.size(); ++number)
        if (m_index.objects[number].inUse)
            numbers.push_back(number);
    return numbers;
}

// Bytes after the first value are ignored: "12 0 R /X" gives 12, while a plain "12" gives nothing
// because it does not end in R.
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

// Keeps the array's order and its duplicates. Other values are stepped over whole, so "[3 0 R (x)
// [5 0 R] 4 0 R]" gives 3 and 4, and an element whose end cannot be told ends the list with what
// was read before it.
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
    // ReadNear and PieceHolding take their bounds from this length.
    m_length = m_file.Length();
    std::optional<RebuiltIndex> index = ReadRebuiltIndex(m_file);
    if (!index)
        return false;
    m_index = std::move(*index);
    return true;
}

std::string RebuiltFile::SourceTrailerEntries() const
{
    // The rebuild writes /ID only together with /Encrypt.
    if (m_index.encryptEntry.empty())
        return {};
    return m_index.encryptEntry + "\r\n" + (m_index.idEntry.empty() ? "" : m_index.idEntry + "\r\n");
}

std::string RebuiltFile::EncryptionDictionary() const
{
    const std::string& entry = m_index.encryptEntry;
    const PdfSyntax syntax(entry);
    // The index keeps the entry with its key, so the value is looked for after "/Encrypt".
    const std::size_t value = syntax.SkipSpace(std::string_view("/Encrypt").size());
    if (value >= entry.size())
        return {};
    if (entry.compare(value, 2, "<<") == 0)
        return entry.substr(value);
    const auto number = ReferenceNumber(std::string_view(entry).substr(value));
    if (!number)
        return {};
    std::string dictionary = ObjectText(*number);
    // The parser of the dictionary gets the value without its "N G obj"; text with no such header
    // is left as it is.
    dictionary.erase(0, ObjectBodyStart(dictionary).value_or(0));
    const std::size_t endobj = dictionary.rfind("endobj");
    return endobj == std::string::npos ? dictionary : dictionary.substr(0, endobj);
}

std::optional<StandardSecurity> RebuiltFile::Security() const
{
    const std::string dictionary = EncryptionDictionary();
    if (dictionary.empty())
        return std::nullopt;
    return StandardSecurity::Open(dictionary, FirstIdBytes(IdEntry()), m_password);
}

// Pieces start at multiples of kPieceLength: offset 5000000 lies in the one starting at 4194304.
// The offset must be below m_length, or the length left to map would wrap. Though const, this
// changes the held pieces, and a later call may replace the one returned.
const RebuiltFile::Piece* RebuiltFile::PieceHolding(std::uint64_t offset) const
{
    const std::uint64_t start = offset - offset % kPieceLength;
    Piece* piece = std::find_if(m_pieces.begin(), m_pieces.end(), [&](const Piece& held) {
        return held.mapping.IsMapped() && held.start == start;
    });
    if (piece == m_pieces.end()) {
        // The piece unused for longest makes room.
        piece = std::min_element(m_pieces.begin(), m_pieces.end(),
                                 [](const Piece& a, const Piece& b) { return a.lastUse < b.lastUse; });
        piece->mapping = FileMapping();   // the old piece goes before the new one takes its address space
        piece->mapping = FileMapping(m_file, start, static_cast<std::size_t>(std::min(kPieceLength, m_length - start)));
        piece->start = start;
    }
    piece->lastUse = ++m_pieceUses;
    // A failed mapping is never matched by the search above, so a later call for the same place
    // tries again.
    return piece->mapping.IsMapped() ? piece : nullptr;
}

// Goes piece by piece: 100 bytes from offset 4194264 are 40 from the first piece and 60 from the
// next. The count returned is smaller than asked at the end of the file.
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
    const RebuiltIndex::Extent* extent = Find(number);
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
    // Each further read is four times the last, 4096 bytes and then 16384, so a long object takes
    // few reads. Text that already fills the limit skips the loop and is returned without an
    // "endobj" found.
    for (std::size_t piece = 4096; text.size() < limit; piece *= 4) {
        const std::size_t before = text.size();
        const std::size_t wanted = std::min(piece, limit - before);
        text.resize(before + wanted);
        text.resize(before + ReadNear(extent->offset + before, text.data() + before, wanted));
        // Up to five letters of a split "endobj" may end the earlier text, so the search steps
        // back that far: from 3995 when 4000 bytes were held.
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
    const RebuiltIndex::Extent* extent = Find(number);
    if (!extent)
        return std::nullopt;
    // Needs the list sorted by offset. False sorts before true, so this pair finds the offset's
    // entry whichever answer it holds.
    const auto told = std::lower_bound(m_toldPlainStreams.begin(), m_toldPlainStreams.end(),
                                       std::make_pair(extent->offset, false));
    if (told == m_toldPlainStreams.end() || told->first != extent->offset)
        return std::nullopt;
    return told->second;
}

// Counts from the object's header, not from its stream data, and does not stop at the object's
// extent.
std::string RebuiltFile::ObjectBytes(std::uint32_t number, std::size_t from, std::size_t count) const
{
    const RebuiltIndex::Extent* extent = Find(number);
    return extent ? ReadString(extent->offset + from, count) : std::string();
}

}  // namespace mendarix
