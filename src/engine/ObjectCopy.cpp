// The copy stage: plain objects found by their " obj" marks and objects read
// out of object streams are copied into the target and gathered into the
// source's index by one rule.
#include <algorithm>
#include <optional>
#include <vector>

#include "engine/ByteText.h"
#include "engine/DictionaryEntries.h"
#include "engine/ObjectCopy.h"
#include "engine/ObjectStreams.h"
#include "engine/PdfSyntax.h"
#include "engine/PlainStream.h"
#include "engine/RebuiltFile.h"   // ReferenceNumber
#include "engine/StreamDecode.h"

namespace mendarix {
namespace {

constexpr std::size_t kCopyChunk = 65536;
// How far before its " obj" mark an object's header may begin.
constexpr std::uint32_t kHeaderReach = 30;
constexpr std::size_t kCopyPiece = 1 << 20;
// Inherited entries further into a node than this are left out.
constexpr std::size_t kInheritedReadLimit = 1 << 20;
// A /Kids array that does not close within this many bytes is not read.
constexpr std::size_t kKidsReadLimit = 64u << 20;
// What the copied objects may take in the target: this many times the bytes
// of the source and of what its object streams inflate to, and a little
// for every object (its line ends, a header for one from a stream).
constexpr std::uint64_t kOutputBudgetFactor = 4;
constexpr std::uint64_t kOutputPerObject = 64;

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

// The encryption dictionary's object with /Length set to bits: its value
// replaced, or the entry added first when there is none.
std::string WithKeyLength(std::string_view object, std::size_t bits)
{
    const std::vector<DictionaryEntry> entries = ReadDictionaryEntries(object);
    if (const DictionaryEntry* length = FindEntry(entries, "/Length")) {
        const std::size_t at = static_cast<std::size_t>(length->value.data() - object.data());
        return std::string(object.substr(0, at)) + std::to_string(bits) + std::string(object.substr(at + length->value.size()));
    }
    const std::size_t open = object.find("<<", object.find("obj"));
    if (open == std::string_view::npos)
        return std::string(object);
    return std::string(object.substr(0, open + 2)) + " /Length " + std::to_string(bits) +
           std::string(object.substr(open + 2));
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

// The kids of the array in text: from its first "[" to its first "]". Nothing
// when there is no "[" before the first "]": the array cannot be read, and the
// node keeps the kids it had.
std::optional<std::vector<std::uint32_t>> KidsInText(std::string_view text)
{
    const std::size_t open = text.find('[');
    const std::size_t close = text.find(']');
    if (open == std::string_view::npos || close == std::string_view::npos || close <= open)
        return std::nullopt;
    return ReadKidReferences(text.substr(open, close - open), kMaxObjectNumber);
}

// What a page-tree node holds of the tree.
struct NodeReading {
    bool hasParent = false;   // a "/Parent" was seen: not the old root
    std::optional<std::vector<std::uint32_t>> kids;
};

// Reads a node's old /Kids: the array after kidsOffset, read up to length
// bytes and no further than the first "]".
std::optional<std::vector<std::uint32_t>> ReadKidsAt(const RebuildContext& context, std::uint32_t kidsOffset,
                                                     std::uint32_t length)
{
    std::string text;
    for (std::uint64_t done = 0; done < std::min<std::uint64_t>(length, kKidsReadLimit);) {
        const std::string piece = context.ReadSource(static_cast<std::uint32_t>(kidsOffset + done),
                                                     std::min<std::uint64_t>(length - done, kCopyChunk));
        const std::string_view visible = TextOf(piece.data(), piece.size());
        text.append(visible);
        // Enough once a "]" is in: nothing after the first one counts.
        if (visible.size() < piece.size() || piece.empty() || visible.find(']') != std::string_view::npos)
            break;
        done += piece.size();
    }
    return KidsInText(text);
}

// Reads a plain node's "/Parent" and old /Kids. The node is looked at in
// 65,536-byte chunks and a final shorter one; a "/Parent" or "/Kids" across a
// chunk edge is not seen.
NodeReading ReadPagesNode(const RebuildContext& context, std::uint32_t start, std::uint32_t length)
{
    const std::uint32_t wholeChunks = length / kCopyChunk;
    const std::uint32_t remainder = length % kCopyChunk;
    NodeReading node;
    bool kidsFound = false;
    for (std::uint32_t chunk = 0; chunk <= wholeChunks && !(node.hasParent && kidsFound); ++chunk) {
        const bool final = chunk == wholeChunks;
        const std::uint32_t offset = final ? length - remainder : chunk * static_cast<std::uint32_t>(kCopyChunk);
        const std::string bytes = context.ReadSource(start + offset, final ? remainder : kCopyChunk);
        // "/Parent" must begin below 65,529 in a whole chunk, below length - 7 in the final one.
        const std::size_t parentLimit = final ? (bytes.size() >= 8 ? bytes.size() - 7 : 0) : kCopyChunk - 7;
        node.hasParent = node.hasParent || FindBytes(std::string_view(bytes).substr(0, parentLimit + 6), "/Parent") !=
                                               std::string_view::npos;
        if (!kidsFound) {
            const std::size_t kids = FindBytes(bytes, "/Kids");
            if (kids != std::string_view::npos) {
                kidsFound = true;
                node.kids = ReadKidsAt(context, start + offset + static_cast<std::uint32_t>(kids), length);
            }
        }
    }
    return node;
}

// One object found in the source, plain or read out of a stream, as the index
// takes it.
struct FoundObject {
    ObjectClass kind;
    ObjectRow row;   // number (0: a fragment, never listed), place in the source (0 for a stream's), parent
    std::uint32_t generation = 0;
    std::optional<std::uint64_t> copiedAt;   // where its copy starts in the target
    bool encryption = false;                 // a standard encryption dictionary
    NodeReading node;                        // for a node: what it holds of the tree
    std::vector<std::string> inherited;      // for a node: what its pages inherit
    const std::string* streamText = nullptr; // an object from a stream: its text
};

class ObjectCopier {
public:
    ObjectCopier(const RebuildContext& context, const TokenMarks& marks, const StandardSecurity* security,
                 const SourceCrossReference* xref)
        : m_context(context), m_marks(marks), m_security(security), m_xref(xref)
    {
        if (m_xref)
            for (const auto& [number, entry] : m_xref->entries)
                if (entry.kind == XrefEntry::Kind::Plain && entry.mark != 0)
                    m_named.push_back({entry.mark, entry.place});
        std::sort(m_named.begin(), m_named.end());
    }

    SourceIndex Run()
    {
        const std::vector<std::uint32_t>& objMarks = m_marks.m_lstObjMarks;
        int lastShown = 0;
        for (std::size_t i = 0; i < objMarks.size(); ++i) {
            m_context.ShowProgress(i, objMarks.size(), lastShown);
            if (m_context.StopRequested())
                break;
            CopyPlainObject(i);
        }
        m_index.skippedObjectStreams = m_streams.skipped;
        return std::move(m_index);
    }

private:
    void CopyPlainObject(std::size_t markIndex);
    void ReadStreamObjects(std::uint32_t number, std::uint32_t start, std::uint32_t end);
    bool Superseded(std::uint32_t number, std::uint64_t foundAt, std::uint64_t mark,
                    std::optional<std::uint32_t> inStream) const;
    bool IsCatalog(std::uint32_t number, bool catalogToken) const;
    std::optional<ObjectHeader> NamedHeader(std::uint32_t mark) const;
    bool EndsAfterEndstream(std::uint32_t end) const;
    std::uint32_t EndPastStreamData(std::uint32_t mark, std::uint32_t start, std::uint32_t end, std::string_view head);
    // Where the object the table names at mark begins; nothing when it names none there.
    std::optional<std::uint64_t> NamedAt(std::uint32_t mark) const
    {
        const auto it = std::lower_bound(m_named.begin(), m_named.end(), std::pair<std::uint64_t, std::uint64_t>{mark, 0});
        return it != m_named.end() && it->first == mark ? std::optional<std::uint64_t>(it->second) : std::nullopt;
    }
    // True when the " obj" mark of an object the table names lies between the two.
    bool NamedObjectBetween(std::uint32_t after, std::uint32_t before) const
    {
        const auto it = std::upper_bound(m_named.begin(), m_named.end(), after,
                                         [](std::uint64_t value, const auto& named) { return value < named.first; });
        return it != m_named.end() && it->first < before;
    }
    void CopyStreamObject(std::uint32_t number, std::string_view bytes);
    void Gather(FoundObject&& object);
    void RecordNode(const ObjectRow& row);
    bool WithinOutputBudget(std::uint64_t bytes);
    void NoteReferences(std::string_view text);
    void TellPlainStream(std::string_view copied, std::uint64_t copyAt);

    const RebuildContext& m_context;
    const TokenMarks& m_marks;
    const StandardSecurity* m_security;
    const SourceCrossReference* m_xref;
    // The objects the table names: each one's " obj" mark and where it begins, by mark.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> m_named;
    std::uint32_t m_copiedUntil = 0;            // the end of the objects copied so far, with the table
    SourceIndex m_index;
    // The object stream whose objects are being read: its number and where it stands.
    std::uint32_t m_streamNumber = 0;
    std::uint32_t m_streamStart = 0;
    std::unordered_map<std::uint32_t, std::size_t> m_nodeRowOf;   // row of each node number
    ObjectStreamAccount m_streams;
    std::uint64_t m_copiedObjects = 0;   // asked to be copied so far
    // Read buffers kept from object to object: an object's head, and the rest of a long one.
    std::vector<char> m_head;
    std::vector<char> m_rest;
};

// True when text's dictionary, as the lexer reads it, is an object stream's (/Type /ObjStm).
bool IsObjectStream(std::string_view text)
{
    if (text.find("/ObjStm") == std::string_view::npos)
        return false;
    const std::vector<DictionaryEntry> entries = ReadDictionaryEntries(text);
    const DictionaryEntry* type = FindEntry(entries, "/Type");
    return type && type->value == "/ObjStm";
}

void ObjectCopier::CopyPlainObject(std::size_t markIndex)
{
    const std::vector<std::uint32_t>& objMarks = m_marks.m_lstObjMarks;
    const std::uint32_t mark = objMarks[markIndex];
    std::uint32_t end = m_marks.EndobjEndAfter(mark);
    if (end <= mark) {
        m_context.Diagnose(DiagnosticCode::NoEndobj, mark, 0, "object header without endobj: not copied");
        return;
    }
    const std::uint32_t nextMark = markIndex + 1 < objMarks.size() ? objMarks[markIndex + 1] : end;
    // With the source's table agreeing, only an object it names begins
    // before the endobj: any other mark is bytes of this one.
    const bool endobjLost = nextMark < end && (!m_xref || NamedObjectBetween(mark, end));
    // A page whose endobj was lost would swallow the objects up to the next
    // endobj, the node that lists it among them, and be read as a node: it
    // ends where the next object's header starts instead.
    bool endsAtNextHeader = false;
    if (endobjLost && m_marks.PageTokenBetween(mark, nextMark)) {
        if (const std::optional<ObjectHeader> next = FindObjectStart(m_context, nextMark); next && next->start > mark) {
            end = next->start;
            endsAtNextHeader = true;
        }
    }
    const bool pageToken = m_marks.PageTokenBetween(mark, end);
    // With the source's table agreeing, an object it names begins where the
    // table says, however its header's blanks lie; a mark that begins no
    // object is bytes of another one (" obj" in a string, in stream data):
    // nothing is lost.
    const bool named = m_xref && NamedAt(mark);
    std::optional<ObjectHeader> header = named ? NamedHeader(mark) : FindObjectStart(m_context, mark);
    if (!header) {
        if (!m_xref)
            m_context.Diagnose(DiagnosticCode::UnreadableHeader, mark, 0, "object header that cannot be read: not copied");
        return;
    }
    const std::uint32_t start = header->start;
    const std::uint32_t tokensEnd = end;   // the object's tokens are read up to its first "endobj"
    if (start >= m_context.sourceLength || end <= start)
        return;
    // Number and parent come from the first 65,536 bytes only.
    std::string_view piece = m_context.ReadSource(start, std::min<std::size_t>(end - start, kCopyChunk), m_head);
    // With the source's table agreeing, a mark inside an object copied whole
    // begins nothing, and an object the table names ends past its stream's
    // data, whatever "endobj" that data holds (a page that quotes PDF).
    if (m_xref) {
        if (!named && start < m_copiedUntil)
            return;
        if (named && FindBytes(piece, "stream") != std::string_view::npos && !EndsAfterEndstream(end)) {
            const std::uint32_t past = EndPastStreamData(mark, start, end, piece);
            if (past != end) {
                end = past;
                piece = m_context.ReadSource(start, std::min<std::size_t>(end - start, kCopyChunk), m_head);
            }
        }
        m_copiedUntil = std::max(m_copiedUntil, end);
    }
    const std::uint32_t length = end - start;
    if (std::uint64_t{start} + length > m_context.sourceLength)
        return;
    const std::string_view text = TextOf(piece.data(), piece.size());
    // A header a flipped byte made ("5\"1 0 obj") would put the object under a
    // number not its own, over the real one of that number: only one that reads
    // as PDF gives its number. The bytes are copied as the byte rules copy them.
    const std::uint32_t byteRuleNumber = ReadObjectNumber(text);
    const bool readsAsHeader = ReadsAsObjectHeader(text);
    if (m_xref && (!readsAsHeader || byteRuleNumber == 0))
        return;
    if (!readsAsHeader && byteRuleNumber != 0)
        m_context.Diagnose(DiagnosticCode::UnreadableHeader, start, byteRuleNumber,
                           "object header that does not read as \"N G obj\" by PDF syntax: not indexed");
    const std::uint32_t number = readsAsHeader ? byteRuleNumber : 0;
    if (number > kMaxObjectNumber) {
        m_context.Diagnose(DiagnosticCode::NumberOutOfRange, start, 0, "object number past the largest a PDF may use: not copied");
        return;
    }
    if (Superseded(number, start, mark, std::nullopt))
        return;
    FoundObject object;
    object.kind = ClassifyObject(IsCatalog(number, m_marks.CatalogTokenBetween(mark, tokensEnd)), pageToken,
                                 m_marks.PagesTokenBetween(mark, tokensEnd));
    const std::uint64_t copyAt = m_context.target.Position();
    const bool objectStream = IsObjectStream(text);
    // An object stream holds objects, and is none of them: tokens its data
    // shows (an uncompressed stream's "/Catalog") belong to the objects read out of it.
    if (objectStream)
        object.kind = ObjectClass();
    object.encryption = IsStandardEncryptionDictionary(text);
    NoteReferences(text);
    const std::uint32_t parent = object.kind.holdsPages || pageToken ? ReadParentNumber(text) : 65535;
    // Nodes and catalogs holding "/Pages" are only read: the plan writes them anew.
    if (!object.kind.holdsPages) {
        if (!WithinOutputBudget(length)) {
            m_context.Diagnose(DiagnosticCode::OverBudget, start, number, "object not copied: the copies grew past their size limit");
            return;
        }
        // An encryption dictionary that does not state the key length the
        // empty password opened it with is written stating it: readers then
        // read the file as the rebuild did.
        std::string stated;
        if (object.encryption && m_security && m_security->KeyLengthFound() && piece.size() == length) {
            stated = WithKeyLength(piece, *m_security->KeyLengthFound());
            m_context.Diagnose(DiagnosticCode::KeyMended, start, number,
                               "encryption dictionary without a /Length readers take: the empty password opens it with a " +
                                   std::to_string(*m_security->KeyLengthFound()) + "-bit key, and /Length says so");
        }
        const std::string_view written = stated.empty() ? piece : std::string_view(stated);
        m_context.target.Write(written.data(), written.size());
        for (std::uint64_t done = piece.size(); done < length;) {
            const std::string_view more = m_context.ReadSource(
                static_cast<std::uint32_t>(start + done), std::min<std::uint64_t>(length - done, kCopyPiece), m_rest);
            if (more.empty())
                break;
            m_context.target.Write(more.data(), more.size());
            done += more.size();
        }
        const std::string_view close = endsAtNextHeader ? "\nendobj\n" : "\n";
        m_context.target.Write(close.data(), close.size());
        object.copiedAt = copyAt;
        TellPlainStream(piece, copyAt);
    }
    if (endsAtNextHeader)
        m_context.Diagnose(DiagnosticCode::EndobjLost, start, number,
                           "page object without its endobj: copied up to the next object's header");
    else if (endobjLost)
        m_context.Diagnose(DiagnosticCode::EndobjLost, start, number,
                           "object without its endobj: copied up to the next endobj, with the objects after it");

    object.row = {number, start, end, parent <= kMaxObjectNumber ? parent : 0};
    object.generation = header->generation;
    if (object.kind.node && number != 0) {
        object.node = ReadPagesNode(m_context, start, length);
        // The old root too: its entries go to the node rebuilt under its number.
        object.inherited = ReadInheritedEntries(
            m_context.ReadSource(start, std::min<std::size_t>(length, kInheritedReadLimit)));
    }
    Gather(std::move(object));
    if (objectStream)
        ReadStreamObjects(number, start, end);
}

void ObjectCopier::ReadStreamObjects(std::uint32_t number, std::uint32_t start, std::uint32_t end)
{
    m_streamNumber = number;
    m_streamStart = start;
    // The objects of an encrypted file's streams are read with the key the
    // empty password or the one given opens it with; without it they cannot be.
    if (m_marks.m_nEncryptMark != 0 && !m_security) {
        m_context.Diagnose(DiagnosticCode::EncryptedObjectStream, start, 0,
                           "object stream of an encrypted file no password given opens: its objects not read");
        return;
    }
    ReadObjectStream(m_context, start, end, m_security, m_streams,
                     [this](std::uint32_t number, std::string_view bytes) { CopyStreamObject(number, bytes); });
}

// An object from a stream is classified by the rules for plain objects and,
// unless it is a page-tree node, written as a plain object.
void ObjectCopier::CopyStreamObject(std::uint32_t number, std::string_view bytes)
{
    if (number == 0 || Superseded(number, m_streamStart, 0, m_streamNumber))
        return;
    const std::string text = std::to_string(number) + " 0 obj\n" + std::string(bytes) + "\nendobj";
    FoundObject object;
    object.kind = m_xref && m_xref->root ? ClassifyBytes(bytes, *m_xref->root == number) : ClassifyBytes(bytes);
    object.streamText = &text;
    const std::string_view head = TextOf(text.data(), std::min<std::size_t>(text.size(), kCopyChunk));
    NoteReferences(head);
    const std::uint32_t parent = object.kind.page || object.kind.node ? ReadParentNumber(head) : 65535;
    object.row = {number, 0, 0, parent <= kMaxObjectNumber ? parent : 0};
    if (object.kind.node) {
        if (const std::size_t kids = text.find("/Kids"); kids != std::string::npos)
            object.node.kids = KidsInText(std::string_view(text).substr(kids));
        object.node.hasParent = text.find("/Parent") != std::string::npos;
        object.inherited = ReadInheritedEntries(text);
    }
    if (!object.kind.holdsPages && WithinOutputBudget(text.size())) {
        object.copiedAt = m_context.target.Position();
        // In an encrypted file every string is encrypted with its object's key;
        // in the stream the stream's encryption covered them.
        m_context.target.Write(m_security ? EncryptStrings(text, *m_security, number, 0) : text);
        m_context.target.Write("\n", 1);
    }
    Gather(std::move(object));
}

// The one rule by which a found object, plain or from a stream, enters the index.
void ObjectCopier::Gather(FoundObject&& object)
{
    const std::uint32_t number = object.row.number;
    if (object.kind.catalog) {
        m_index.catalogNumbers.insert(number);
        // The first catalog in file order is kept: one read out of an earlier
        // object stream stands. Of plain objects holding the first "/Catalog"
        // (overlapping, their endobj lost) the last read stands.
        CatalogSource& catalog = m_index.catalog;
        if (object.streamText) {
            if (!catalog.Found()) {
                catalog.text = *object.streamText;
                catalog.textPlain = m_security != nullptr;
            }
        } else if (!catalog.text) {
            catalog.start = object.row.start;
            catalog.length = object.row.end - object.row.start;
        }
    } else if (object.kind.page && number != 0) {
        m_index.pages.push_back(object.row);
    } else if (object.kind.node && number != 0) {
        if (object.node.kids)
            m_index.kids.Replace(number, std::move(*object.node.kids));
        // A node without /Parent is an old root: the new root takes its place.
        if (object.node.hasParent)
            RecordNode(object.row);
        m_index.inheritedEntries[number] = std::move(object.inherited);
    }
    if (number == 0 || !object.copiedAt)
        return;
    m_index.copies.RecordObjectOffset(number, *object.copiedAt, object.generation);
    if (object.encryption) {
        m_index.encryptionNumber = number;
        m_index.encryptionGeneration = object.generation;
    }
}

void ObjectCopier::RecordNode(const ObjectRow& row)
{
    const auto [it, added] = m_nodeRowOf.emplace(row.number, m_index.nodes.size());
    if (added)
        m_index.nodes.push_back(row);
    else
        m_index.nodes[it->second] = row;
}

// Objects overlap when their "endobj" is lost: each is copied from its header to
// the next "endobj" there is, and a file of many headers and one "endobj" at
// its end would be copied over and over. The copies stay within a few times the
// bytes the file holds (its own and what its object streams inflate to); an
// object past that is not copied.
bool ObjectCopier::WithinOutputBudget(std::uint64_t bytes)
{
    const std::uint64_t budget =
        kOutputBudgetFactor * (std::uint64_t{m_context.sourceLength} + m_streams.inflatedBytes) +
        kOutputPerObject * ++m_copiedObjects;
    return m_context.target.Position() + bytes <= budget;
}

void ObjectCopier::NoteReferences(std::string_view text)
{
    ForEachReference(text, [this](std::uint64_t number) {
        if (number > kMaxObjectNumber)
            return;
        m_index.largestReference = std::max(m_index.largestReference, static_cast<std::uint32_t>(number));
        m_index.referenced.Insert(static_cast<std::uint32_t>(number));
    });
}

// Where the copy the table names stands in the source: a plain object's
// header, or the object stream holding it; nothing for a number it marks free.
std::optional<std::uint64_t> NamedPlace(const SourceCrossReference& xref, const XrefEntry& entry)
{
    if (entry.kind == XrefEntry::Kind::Plain)
        return entry.place;
    if (entry.kind == XrefEntry::Kind::Compressed)
        if (const XrefEntry* stream = xref.EntryOf(static_cast<std::uint32_t>(entry.place)))
            return stream->place;
    return std::nullopt;
}

// A copy of number found at foundAt (a plain object's start, its " obj" mark
// at mark; or the start of the object stream numbered inStream that holds it)
// is superseded when the source's table names another copy, or marks the
// number free: an earlier revision's, which readers of the file never see. A
// plain copy is the one named when the entry's header has this very mark,
// however the header's blanks lie. The byte rules keep the last copy; where
// the table names another, that is said.
bool ObjectCopier::Superseded(std::uint32_t number, std::uint64_t foundAt, std::uint64_t mark,
                              std::optional<std::uint32_t> inStream) const
{
    const XrefEntry* entry = m_xref && number != 0 ? m_xref->EntryOf(number) : nullptr;
    if (!entry)
        return false;
    const bool named = inStream ? entry->kind == XrefEntry::Kind::Compressed && entry->place == *inStream
                                : entry->kind == XrefEntry::Kind::Plain && entry->mark == mark;
    if (named)
        return false;
    const std::optional<std::uint64_t> place = NamedPlace(*m_xref, *entry);
    if (!place)
        m_context.Diagnose(DiagnosticCode::ObjectSuperseded, foundAt, number,
                           "object the file's cross-reference table marks free: left out");
    else if (foundAt > *place)
        m_context.Diagnose(DiagnosticCode::ObjectSuperseded, foundAt, number,
                           "later copy of an object the file's cross-reference table does not name: the copy at " +
                               std::to_string(*place) + " kept");
    return true;
}

// True when the "endobj" that ends at end follows an "endstream": a stream that
// ends there, as nearly every stream does.
bool ObjectCopier::EndsAfterEndstream(std::uint32_t end) const
{
    constexpr std::uint32_t kLookBack = 64;
    const std::uint32_t from = end > kLookBack ? end - kLookBack : 0;
    const std::string before = m_context.ReadSource(from, end - 6 - from);
    const std::size_t last = before.find_last_not_of(" \t\r\n\f");
    return last != std::string::npos && last + 1 >= 9 && before.compare(last + 1 - 9, 9, "endstream") == 0;
}

// Where an object the table names ends: past the data its /Length gives and
// the "endstream" after it, at the first "endobj" there, when that comes after
// end and before the next object the table names; end otherwise (no stream,
// a /Length that does not reach an "endstream").
std::uint32_t ObjectCopier::EndPastStreamData(std::uint32_t mark, std::uint32_t start, std::uint32_t end,
                                              std::string_view head)
{
    std::size_t dictionaryEnd = 0;
    const std::vector<DictionaryEntry> entries = ReadDictionaryEntries(head, &dictionaryEnd);
    if (dictionaryEnd == std::string::npos)
        return end;
    const PdfSyntax syntax(head);
    if (syntax.TokenAt(syntax.SkipSpace(dictionaryEnd)) != "stream")
        return end;
    std::optional<std::uint64_t> length = IntegerEntry(entries, "/Length");
    if (const DictionaryEntry* entry = FindEntry(entries, "/Length"); !length && entry) {
        const std::optional<std::uint32_t> reference = ReferenceNumber(entry->value);
        const XrefEntry* named = reference ? m_xref->EntryOf(*reference) : nullptr;
        if (named && named->kind == XrefEntry::Kind::Plain && named->place < m_context.sourceLength)
            length = IntegerObjectValue(m_context.ReadSource(static_cast<std::uint32_t>(named->place), 64));
    }
    const std::size_t dataStart = StreamDataStart(head, dictionaryEnd);
    if (!length || dataStart == std::string::npos || std::uint64_t{start} + dataStart + *length >= m_context.sourceLength)
        return end;
    const auto dataEnd = static_cast<std::uint32_t>(start + dataStart + *length);
    if (dataEnd < end)
        return end;   // its "endobj" comes after its data
    const std::string after = m_context.ReadSource(dataEnd, 32);
    const PdfSyntax afterSyntax(after);
    const std::uint32_t past = m_marks.EndobjEndAfter(dataEnd);
    if (afterSyntax.TokenAt(afterSyntax.SkipSpace(0)) != "endstream" || past == 0 || NamedObjectBetween(mark, past - 6))
        return end;
    return past;
}

// The header of the object the table names at mark: where the table says it
// begins, and the generation its header gives.
std::optional<ObjectHeader> ObjectCopier::NamedHeader(std::uint32_t mark) const
{
    const std::optional<std::uint64_t> place = NamedAt(mark);
    if (!place || *place >= mark)
        return std::nullopt;
    const auto start = static_cast<std::uint32_t>(*place);
    return ObjectHeader{start, HeaderGeneration(m_context.ReadSource(start, mark + 4 - start))};
}

// With the source's table read, its /Root is the catalog; else the object
// holding the file's first "/Catalog".
bool ObjectCopier::IsCatalog(std::uint32_t number, bool catalogToken) const
{
    return m_xref && m_xref->root ? number == *m_xref->root : catalogToken;
}

}  // namespace

// Whether a stream just copied is plain and whole, told from the bytes in
// hand as the salvage would read them in the copy (the object's text up to its
// first "endobj", then the bytes after its data), so that it need not read
// them again. `copied` is what was copied of the object from its header on,
// one piece of it; what the copy holds after that is not known here.
void ObjectCopier::TellPlainStream(std::string_view copied, std::uint64_t copyAt)
{
    std::string_view head = copied.substr(0, kPlainStreamHeadRead);
    if (head.find("stream") == std::string_view::npos)
        return;
    const std::size_t endobj = FindEndobj(head, 0);
    if (endobj == std::string_view::npos && head.size() < kPlainStreamHeadRead)
        return;   // the text read in the copy goes on past these bytes
    head = head.substr(0, endobj);
    const auto told = IsWholePlainStream(head, [&](std::size_t from, std::size_t count) {
        const std::string_view known = from < copied.size() ? copied.substr(from, count) : std::string_view();
        return KnownBytes{std::string(known), known.size() == count};
    });
    if (told)
        m_index.plainStreams.emplace_back(copyAt, *told);
}

// The object's header is looked for no further than kHeaderReach bytes before
// its mark.
std::optional<ObjectHeader> FindObjectStart(const RebuildContext& context, std::uint32_t mark)
{
    const std::uint32_t base = mark > kHeaderReach ? mark - kHeaderReach : 0;
    const std::uint32_t k = mark - base;
    const std::string before = context.ReadSource(base, k + 1);
    if (before.size() <= k)
        return std::nullopt;
    const std::optional<std::size_t> found = HeaderStartBefore(before);
    if (!found)
        return std::nullopt;
    return ObjectHeader{base + static_cast<std::uint32_t>(*found),
                        GenerationBefore(std::string_view(before).substr(*found, k - *found))};
}

SourceIndex CopyObjects(const RebuildContext& context, const TokenMarks& marks, const StandardSecurity* security,
                        const SourceCrossReference* xref)
{
    return ObjectCopier(context, marks, security, xref).Run();
}

}  // namespace mendarix
