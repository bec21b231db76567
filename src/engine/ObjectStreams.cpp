// Objects kept in compressed object streams (/Type /ObjStm, PDF 1.5 and later),
// which the byte-token scan cannot see: each is read out of its stream and taken
// as if it stood in the file where its stream stands.
#include <algorithm>
#include <map>

#include "engine/ByteText.h"
#include "engine/CorvanePdfParser.h"
#include "engine/DictionaryEntries.h"
#include "engine/PdfSyntax.h"
#include "engine/StandardSecurity.h"
#include "engine/StreamDecode.h"

namespace mendarix {
namespace {

// What one object stream may take, packed or inflated; a larger one is skipped.
constexpr std::size_t kObjectStreamLimit = 256u << 20;
// What all object streams of one rebuild may inflate to together.
constexpr std::size_t kInflateBudget = 1u << 30;

// The decoded data of an object stream that uses no filter or FlateDecode, with
// or without PNG predictors; nothing for any other filter. Damaged compressed
// data gives what inflated before the damage, and damage says how it stands.
std::optional<std::string> DecodeObjectStream(const std::vector<DictionaryEntry>& entries, std::string_view data,
                                              std::size_t limit, InflateDamage& damage)
{
    const DictionaryEntry* filter = FindEntry(entries, "/Filter");
    const std::string_view name = filter ? filter->value : std::string_view();
    if (filter && !IsFlateDecode(name))
        return std::nullopt;
    std::uint64_t predictor = 1, columns = 1;
    if (const DictionaryEntry* parameters = FindEntry(entries, "/DecodeParms")) {
        const std::string object = "0 0 obj " + std::string(parameters->value);
        const auto inner = ReadDictionaryEntries(object);
        predictor = IntegerEntry(inner, "/Predictor").value_or(1);
        columns = IntegerEntry(inner, "/Columns").value_or(1);
    }
    if (!filter)
        return predictor == 1 && data.size() <= limit ? std::optional<std::string>(std::string(data)) : std::nullopt;
    std::optional<std::string> decoded = Inflate(data, limit, &damage);
    if (!decoded || predictor == 1)
        return decoded;
    if (predictor < 10 || predictor > 15 || columns == 0 || columns > (1u << 20))
        return std::nullopt;
    return UndoPngPredictor(*decoded, columns);
}

// The header's pairs of object number and offset (from /First), in offset
// order. An entry is refused when its number is past the PDF limit, its offset
// lies outside the data, or another entry took its offset already: each byte
// of the data belongs to one object at most.
std::vector<std::pair<std::uint64_t, std::uint32_t>> ReadHeaderPairs(std::string_view header, std::uint64_t count,
                                                                     std::uint64_t first, std::size_t dataSize)
{
    const PdfSyntax syntax(header);
    std::size_t at = 0;
    auto nextInteger = [&]() -> std::optional<std::uint64_t> {
        at = syntax.SkipSpace(at);
        const std::string_view token = syntax.TokenAt(at);
        at += token.size();
        return ReadUnsigned(token);
    };
    std::map<std::uint64_t, std::uint32_t> byOffset;   // data offset -> object number
    for (std::uint64_t read = 0; read < count; ++read) {
        const auto number = nextInteger();
        const auto offset = nextInteger();
        if (!number || !offset)
            break;
        if (*number <= CCorvanePdfParser::kMaxObjectNumber && first + *offset < dataSize)
            byOffset.emplace(first + *offset, static_cast<std::uint32_t>(*number));
    }
    return {byOffset.begin(), byOffset.end()};
}

}  // namespace

// The key of an encrypted file, when the empty password opens it: the
// dictionary /Encrypt names (in the trailer or inline), and the first /ID.
const StandardSecurity* CCorvanePdfParser::Security()
{
    if (m_bSecurityTried)
        return m_security ? &*m_security : nullptr;
    m_bSecurityTried = true;
    const std::string entry = ReadSource(m_marks.m_nEncryptMark, 256);
    const PdfSyntax syntax(entry);
    const std::size_t value = syntax.SkipSpace(8);   // past "/Encrypt"
    std::string dictionary;
    if (entry.compare(value, 2, "<<") == 0) {
        dictionary = ReadSource(m_marks.m_nEncryptMark + static_cast<std::uint32_t>(value), 1 << 16);
    } else if (const auto number = ReadUnsigned(syntax.TokenAt(value))) {
        // The dictionary's object: the last whose header has that number.
        for (auto mark = m_marks.m_lstObjMarks.rbegin(); mark != m_marks.m_lstObjMarks.rend(); ++mark) {
            const auto header = FindObjectStart(*mark);
            if (!header)
                continue;
            const std::string text = ReadSource(header->start, 1 << 16);
            const std::size_t obj = text.find("obj");
            if (ReadUnsigned(PdfSyntax(text).TokenAt(0)) != number || obj == std::string::npos)
                continue;
            const std::size_t endobj = text.find("endobj", obj + 3);
            dictionary = text.substr(obj + 3, endobj == std::string::npos ? std::string::npos : endobj - (obj + 3));
            break;
        }
    }
    std::string firstId;
    if (m_marks.m_nIdMark != 0) {
        const std::string id = ReadSource(m_marks.m_nIdMark, 1024);
        const PdfSyntax idSyntax(id);
        const std::size_t open = id.find('[');
        const std::size_t first = open == std::string::npos ? id.size() : idSyntax.SkipSpace(open + 1);
        if (const auto end = first < id.size() ? idSyntax.ValueEnd(first) : std::nullopt)
            firstId = StringBytes(std::string_view(id).substr(first, *end - first)).value_or(std::string());
    }
    m_security = StandardSecurity::OpenWithEmptyPassword(dictionary, firstId);
    return m_security ? &*m_security : nullptr;
}

void CCorvanePdfParser::ReadObjectStream(std::uint32_t start, std::uint32_t end)
{
    // The objects of an encrypted file's streams are read with the empty
    // password's key; without it they cannot be.
    const StandardSecurity* security = m_marks.m_nEncryptMark != 0 ? Security() : nullptr;
    if (m_marks.m_nEncryptMark != 0 && !security) {
        Diagnose("encrypted-object-stream", start, 0,
                 "object stream of an encrypted file the empty password does not open: its objects not read");
        return;
    }
    if (end - start > kObjectStreamLimit) {
        ++m_nSkippedObjectStreams;
        Diagnose("object-stream-too-large", start, 0, "object stream past the size limit: its objects not read");
        return;
    }
    const std::string object = ReadSource(start, end - start);
    std::size_t dictionaryEnd = 0;
    const std::vector<DictionaryEntry> entries = ReadDictionaryEntries(object, &dictionaryEnd);
    const DictionaryEntry* type = FindEntry(entries, "/Type");
    if (!type || type->value != "/ObjStm" || dictionaryEnd == std::string_view::npos)
        return;
    const auto count = IntegerEntry(entries, "/N");
    const auto first = IntegerEntry(entries, "/First");
    // Everything inflated in one rebuild stays within a budget, so that many
    // small streams that each inflate to the limit cannot make a huge file.
    const std::size_t limit = std::min<std::size_t>(kObjectStreamLimit, kInflateBudget - m_nInflatedBytes);
    InflateDamage damage;
    std::string decrypted;
    std::string_view streamData = StreamData(object, dictionaryEnd);
    if (security) {
        const auto number = ReadUnsigned(PdfSyntax(object).TokenAt(0));
        decrypted = security->Decrypt(static_cast<std::uint32_t>(number.value_or(0)), HeaderGeneration(object),
                                      streamData);
        streamData = decrypted;
    }
    const std::optional<std::string> data =
        count && first ? DecodeObjectStream(entries, streamData, limit, damage) : std::nullopt;
    if (!data || *first > data->size()) {
        ++m_nSkippedObjectStreams;
        Diagnose("object-stream-unreadable", start, 0, "object stream that cannot be decoded: its objects not read");
        return;
    }
    m_nInflatedBytes += data->size();

    // Each object runs to where the next one (by offset) begins; the last to
    // the end of the data, unless the damage cut the data short.
    const auto pairs = ReadHeaderPairs(std::string_view(*data).substr(0, *first), *count, *first, data->size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (Yield())
            return;
        const bool last = i + 1 == pairs.size();
        if (last && damage.cut) {
            Diagnose("object-stream-entry-refused", start, pairs[i].second,
                     "last object of a damaged object stream: where it ends is not known, not copied");
            break;
        }
        const auto [begin, number] = pairs[i];
        const std::uint64_t stop = last ? data->size() : pairs[i + 1].first;
        std::string_view bytes = std::string_view(*data).substr(begin, stop - begin);
        while (!bytes.empty() && PdfSyntax::IsWhiteSpace(bytes.back()))
            bytes.remove_suffix(1);
        // Damaged data may have come out wrong for a while before zlib saw the
        // damage: from such data only objects that read as PDF are taken.
        if (!damage.damaged || IsWellFormedObject(bytes))
            AddCompressedObject(number, bytes, security);
        else
            Diagnose("object-stream-entry-refused", start, number,
                     "object of a damaged object stream that does not read as PDF: not copied");
    }
}

// Classifies an object from a stream by the rules for plain objects and, unless
// it is a page-tree node, writes it as a plain object.
void CCorvanePdfParser::AddCompressedObject(std::uint32_t number, std::string_view bytes,
                                            const StandardSecurity* security)
{
    if (number == 0)
        return;
    const std::string object = std::to_string(number) + " 0 obj\n" + std::string(bytes) + "\nendobj";
    const ObjectClass kind = ClassifyBytes(bytes);
    const std::string_view head = TextOf(object.data(), std::min<std::size_t>(object.size(), 65536));
    NoteReferences(head);
    std::uint32_t parent = kind.page || kind.node ? ReadParentNumber(head) : 65535;
    if (parent > kMaxObjectNumber)
        parent = 0;

    if (kind.catalog) {
        m_catalogNumbers.insert(number);
        // The first catalog in file order is kept.
        if (!m_catalogText && m_nCatalogStart == 0) {
            m_catalogText = object;
            m_bCatalogTextPlain = security != nullptr;
        }
    } else if (kind.page) {
        m_pageTable.push_back({number, 0, 0, parent});
    } else if (kind.node) {
        if (const std::size_t kids = object.find("/Kids"); kids != std::string::npos)
            ReplaceKids(number, std::string_view(object).substr(kids));
        if (object.find("/Parent") != std::string::npos)
            RecordNode({number, 0, 0, parent});
        m_inheritedEntries[number] = ReadInheritedEntries(object);
    }
    if (!kind.holdsPages && WithinOutputBudget(object.size())) {
        m_objectOffsets.RecordObjectOffset(number, m_fileTarget.Position());
        // In an encrypted file every string is encrypted with its object's key;
        // in the stream the stream's encryption covered them.
        m_fileTarget.Write(security ? EncryptStrings(object, *security, number, 0) : object);
        m_fileTarget.Write("\n", 1);
    }
}

}  // namespace mendarix
