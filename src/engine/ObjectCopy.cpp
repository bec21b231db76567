// Step 2: every " obj" mark becomes an object [start, end) that is copied into
// the target byte for byte (page-tree nodes and catalogs holding "/Pages" are
// only read), and what step 3 needs is gathered: pages, nodes, old /Kids
// arrays, the catalog and where each object's copy starts.
#include <algorithm>
#include <optional>
#include <vector>

#include "engine/ByteText.h"
#include "engine/CorvanePdfParser.h"
#include "engine/DictionaryEntries.h"
#include "engine/PdfSyntax.h"

namespace mendarix {
namespace {

constexpr std::size_t kChunkSize = 65536;
// How far before its " obj" mark an object's header may begin.
constexpr std::uint32_t kHeaderReach = 30;
constexpr std::size_t kCopyPiece = 1 << 20;
// Inherited entries further into a node than this are left out.
constexpr std::size_t kInheritedReadLimit = 1 << 20;
// A /Kids array that does not close within this many bytes is not read.
constexpr std::size_t kKidsReadLimit = 64u << 20;

// The first mark after offset, or 0 when there is none.
std::uint32_t FirstAfter(const std::vector<std::uint32_t>& marks, std::uint32_t offset)
{
    const auto it = std::upper_bound(marks.begin(), marks.end(), offset);
    return it == marks.end() ? 0 : *it;
}

// True when the first mark after start lies before end.
bool FirstAfterIsBefore(const std::vector<std::uint32_t>& marks, std::uint32_t start, std::uint32_t end)
{
    const auto it = std::upper_bound(marks.begin(), marks.end(), start);
    return it != marks.end() && *it < end;
}

// "/Filter /Standard" with its owner and user keys: the security handler's
// dictionary of a password-encrypted file.
// Read by the lexer: /Filter is /Standard, and the keys /O and /U themselves
// are there (not merely something starting with them, such as /Open or /URI).
bool IsStandardEncryptionDictionary(std::string_view text)
{
    const std::vector<DictionaryEntry> entries = ReadDictionaryEntries(text);
    const DictionaryEntry* filter = FindEntry(entries, "/Filter");
    return filter && filter->value == "/Standard" && FindEntry(entries, "/O") && FindEntry(entries, "/U");
}

// The kids an array's text lists, read as "N G R" references. A number that is
// not followed by "G R" (a damaged array) is still taken as a kid; other tokens
// and the numbers 0 and above the PDF limit are not.
std::vector<std::uint32_t> ReadKidReferences(std::string_view array, std::uint32_t maxNumber)
{
    const PdfSyntax syntax(array);
    std::size_t at = 0;
    auto nextToken = [&]() -> std::string_view {
        // A "[" (the array's own, or a stray one) separates tokens like a blank.
        while ((at = syntax.SkipSpace(at)) < array.size() && array[at] == '[')
            ++at;
        std::size_t end = syntax.TokenEnd(at);
        if (end == at && at < array.size())
            end = at + 1;   // any other delimiter stands as a token of its own
        const std::string_view token = array.substr(at, end - at);
        at = end;
        return token;
    };
    // A window of three tokens slides over the array.
    std::string_view tokens[3] = {nextToken(), nextToken(), nextToken()};
    std::vector<std::uint32_t> kids;
    while (!tokens[0].empty()) {
        const bool reference = IsUnsignedInteger(tokens[0]) && IsUnsignedInteger(tokens[1]) && tokens[2] == "R";
        const std::int32_t value = LeadingInteger(tokens[0]);
        if (value > 0 && static_cast<std::uint32_t>(value) <= maxNumber)
            kids.push_back(static_cast<std::uint32_t>(value));
        for (int step = reference ? 3 : 1; step > 0; --step) {
            tokens[0] = tokens[1];
            tokens[1] = tokens[2];
            tokens[2] = nextToken();
        }
    }
    return kids;
}

}  // namespace

void CCorvanePdfParser::CopyObjects()
{
    const std::vector<std::uint32_t>& objMarks = m_marks.m_lstObjMarks;
    int lastShown = 0;
    for (std::size_t i = 0; i < objMarks.size(); ++i) {
        ShowProgress(i, objMarks.size(), lastShown);
        if (Yield())
            return;

        const std::uint32_t mark = objMarks[i];
        const std::uint32_t end = FirstAfter(m_marks.m_lstEndObjEnds, mark);
        if (end <= mark) {
            Diagnose("no-endobj", mark, 0, "object header without endobj: not copied");
            continue;
        }
        const bool pageToken = FirstAfterIsBefore(m_marks.m_lstPageMarks, mark, end);
        // Only the object holding the file's first "/Catalog" counts as holding one.
        const ObjectClass kind = ClassifyObject(mark < m_marks.m_nCatalogMark && m_marks.m_nCatalogMark < end,
                                                pageToken, FirstAfterIsBefore(m_marks.m_lstPagesMarks, mark, end));

        const std::optional<ObjectHeader> header = FindObjectStart(mark);
        if (!header) {
            Diagnose("unreadable-header", mark, 0, "object header that cannot be read: not copied");
            continue;
        }
        const std::uint32_t start = header->start;
        const CopiedObject object = CopyObject(start, end - start, kind.holdsPages, pageToken);
        if (!object.valid)
            continue;
        if (i + 1 < objMarks.size() && objMarks[i + 1] < end)
            Diagnose("endobj-lost", start, object.number,
                     "object without its endobj: copied up to the next endobj, with the objects after it");
        // An object whose number reads as 0 is a fragment (such as "endobj 12 0 obj"
        // on one line): its bytes are copied, but it is never listed or referenced.
        const bool numbered = object.number != 0;
        const ObjectRow row{object.number, start, end, object.parent <= kMaxObjectNumber ? object.parent : 0};

        if (kind.catalog) {
            m_catalogNumbers.insert(object.number);
            // The first catalog in file order is kept: one read out of an
            // earlier object stream stands.
            if (!m_catalogText) {
                m_nCatalogStart = start;
                m_nCatalogLength = end - start;
            }
        } else if (kind.page) {
            if (numbered)
                m_pageTable.push_back(row);
        } else if (kind.node && numbered) {
            if (!ScanPagesNode(start, end - start, object.number))
                RecordNode(row);
            // The old root too: its entries go to the node rebuilt under its number.
            m_inheritedEntries[object.number] =
                ReadInheritedEntries(ReadSource(start, std::min<std::size_t>(end - start, kInheritedReadLimit)));
        }
        if (!kind.holdsPages && numbered)
            m_objectOffsets.RecordObjectOffset(object.number, object.outPos, header->generation);
        if (object.encryption && numbered && !kind.holdsPages) {
            m_nEncryptionNumber = object.number;
            m_nEncryptionGeneration = header->generation;
        }
        if (object.objectStream)
            ReadObjectStream(start, end);
    }
}

// The object's header begins after the line break, NUL or third blank found
// walking back from the mark, no further than kHeaderReach bytes.
std::optional<CCorvanePdfParser::ObjectHeader> CCorvanePdfParser::FindObjectStart(std::uint32_t mark) const
{
    const std::uint32_t base = mark > kHeaderReach ? mark - kHeaderReach : 0;
    const std::uint32_t k = mark - base;
    const std::string before = ReadSource(base, k + 1);
    if (before.size() <= k)
        return std::nullopt;
    int blanks = 0;
    for (std::uint32_t index = k; index-- > 0;) {
        const char c = before[index];
        std::uint32_t found = 0;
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
        return ObjectHeader{base + found, GenerationBefore(std::string_view(before).substr(found, k - found))};
    }
    return std::nullopt;
}

CCorvanePdfParser::CopiedObject CCorvanePdfParser::CopyObject(std::uint32_t start, std::uint32_t length,
                                                              bool parseOnly, bool wantParent)
{
    CopiedObject object;
    if (start >= m_nSourceLength || std::uint64_t{start} + length > m_nSourceLength)
        return object;

    // Number and parent come from the first 65,536 bytes only.
    const std::string piece = ReadSource(start, std::min<std::size_t>(length, kChunkSize));
    const std::string_view text = TextOf(piece.data(), piece.size());
    object.number = ReadObjectNumber(text);
    if (object.number > kMaxObjectNumber) {
        Diagnose("number-out-of-range", start, 0, "object number past the largest a PDF may use: not copied");
        return object;
    }
    object.valid = true;
    object.outPos = m_fileTarget.Position();
    object.objectStream = text.find("/ObjStm") != std::string_view::npos;
    object.encryption = IsStandardEncryptionDictionary(text);
    NoteReferences(text);
    if (parseOnly || wantParent)
        object.parent = ReadParentNumber(text);
    if (parseOnly)
        return object;
    if (!WithinOutputBudget(length)) {
        Diagnose("over-budget", start, object.number, "object not copied: the copies grew past their size limit");
        object.valid = false;
        return object;
    }

    m_fileTarget.Write(piece);
    for (std::uint64_t done = piece.size(); done < length;) {
        const std::string more = ReadSource(static_cast<std::uint32_t>(start + done),
                                            std::min<std::uint64_t>(length - done, kCopyPiece));
        if (more.empty())
            break;
        m_fileTarget.Write(more);
        done += more.size();
    }
    m_fileTarget.Write("\n", 1);
    return object;
}

// Reads a node's old /Kids and tells whether it has no /Parent (the old root).
bool CCorvanePdfParser::ScanPagesNode(std::uint32_t start, std::uint32_t length, std::uint32_t number)
{
    if (start >= m_nSourceLength || std::uint64_t{start} + length > m_nSourceLength)
        return false;
    // The node is looked at in 65,536-byte chunks and a final shorter one; a
    // "/Parent" or "/Kids" across a chunk edge is not seen.
    const std::uint32_t wholeChunks = length / kChunkSize;
    const std::uint32_t remainder = length % kChunkSize;
    bool hasParent = false;
    bool kidsFound = false;
    for (std::uint32_t chunk = 0; chunk <= wholeChunks && !(hasParent && kidsFound); ++chunk) {
        const bool final = chunk == wholeChunks;
        const std::uint32_t offset = final ? length - remainder : chunk * static_cast<std::uint32_t>(kChunkSize);
        const std::string bytes = ReadSource(start + offset, final ? remainder : kChunkSize);
        // "/Parent" must begin below 65,529 in a whole chunk, below length - 7 in the final one.
        const std::size_t parentLimit = final ? (bytes.size() >= 8 ? bytes.size() - 7 : 0) : kChunkSize - 7;
        hasParent = hasParent ||
                    FindBytes(std::string_view(bytes).substr(0, parentLimit + 6), "/Parent") != std::string_view::npos;
        if (!kidsFound) {
            const std::size_t kids = FindBytes(bytes, "/Kids");
            if (kids != std::string_view::npos) {
                kidsFound = true;
                ParseKids(start + offset + static_cast<std::uint32_t>(kids), length, number);
            }
        }
    }
    return !hasParent;
}

// Replaces the kids of number by those of the array that follows kidsOffset: the
// text from the first "[" to the first "]" within length bytes.
void CCorvanePdfParser::ParseKids(std::uint32_t kidsOffset, std::uint32_t length, std::uint32_t number)
{
    std::string text;
    for (std::uint64_t done = 0; done < std::min<std::uint64_t>(length, kKidsReadLimit);) {
        const std::string piece =
            ReadSource(static_cast<std::uint32_t>(kidsOffset + done), std::min<std::uint64_t>(length - done, kChunkSize));
        const std::string_view visible = TextOf(piece.data(), piece.size());
        text.append(visible);
        // Enough once a "]" is in: nothing after the first one counts.
        if (visible.size() < piece.size() || piece.empty() || visible.find(']') != std::string_view::npos)
            break;
        done += piece.size();
    }
    ReplaceKids(number, text);
}

// No "[" before the first "]": the array cannot be read and the node keeps the
// kids it had.
void CCorvanePdfParser::ReplaceKids(std::uint32_t number, std::string_view text)
{
    const std::size_t open = text.find('[');
    const std::size_t close = text.find(']');
    if (open == std::string_view::npos || close == std::string_view::npos || close <= open)
        return;
    m_kidsMap.Replace(number, ReadKidReferences(text.substr(open, close - open), kMaxObjectNumber));
}

// Objects overlap when their "endobj" is lost: each is copied from its header to
// the next "endobj" there is, and a file of many headers and one "endobj" at
// its end would be copied over and over. The copies stay within a few times the
// bytes the file holds (its own and what its object streams inflate to); an
// object past that is not copied.
bool CCorvanePdfParser::WithinOutputBudget(std::uint64_t bytes)
{
    const std::uint64_t budget = kOutputBudgetFactor * (std::uint64_t{m_nSourceLength} + m_nInflatedBytes) +
                                 kOutputPerObject * ++m_nCopiedObjects;
    return m_fileTarget.Position() + bytes <= budget;
}

void CCorvanePdfParser::NoteReferences(std::string_view text)
{
    const std::uint64_t largest = LargestReference(text);
    if (largest <= kMaxObjectNumber)
        m_nLargestReference = std::max(m_nLargestReference, static_cast<std::uint32_t>(largest));
}

void CCorvanePdfParser::RecordNode(const ObjectRow& row)
{
    const auto [it, added] = m_nodeRowOf.emplace(row.number, m_nodeTable.size());
    if (added)
        m_nodeTable.push_back(row);
    else
        m_nodeTable[it->second] = row;
}

std::string CCorvanePdfParser::ReadSource(std::uint32_t offset, std::size_t count) const
{
    std::string bytes(count, '\0');
    bytes.resize(m_fileSource.ReadAt(offset, bytes.data(), count));
    return bytes;
}

}  // namespace mendarix
