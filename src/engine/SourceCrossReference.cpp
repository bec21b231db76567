// A source's own cross-reference sections, read as a reader reads them, and
// checked against the objects of the file.
#include "engine/SourceCrossReference.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "engine/DictionaryEntries.h"
#include "engine/PdfSyntax.h"
#include "engine/RebuiltFile.h"   // ReferenceNumber
#include "engine/SourceIndex.h"   // kMaxObjectNumber
#include "engine/StreamDecode.h"
#include "files/ReadAhead.h"

namespace mendarix {
namespace {

// Follows a PDF's cross-reference sections from the last startxref through each /Prev, gathers
// their entries into one table, and checks that table against the object headers in the file. Read
// must run before CheckEntries, as both work on the same SourceCrossReference. Sections are read
// newest first and the first entry taken for a number stands, so the reading order decides which
// entry wins. Tables and cross-reference streams are parsed apart, but both pass their entries
// through Take and their dictionaries through FromDictionary. Faults are gathered in the damage
// list, and one found by Read is enough to skip the checks.
constexpr std::size_t kStartxrefRead = 2048;          // where the last startxref lies
constexpr std::size_t kEntryHeaderRead = 64;               // an object's "N G obj", and more
constexpr std::size_t kSectionPiece = 1u << 20;          // a section's text is read this much at a time
constexpr std::size_t kTableEntryRead = 64;                // one table entry, with room to spare
constexpr std::size_t kSectionDictionaryRead = 1u << 20;        // a trailer or a stream's dictionary
constexpr std::size_t kXrefStreamDecoded = 256u << 20;
constexpr std::size_t kMostSections = 4096;           // a /Prev chain longer than this is no file's
constexpr std::size_t kMostDamageTold = 64;           // past these, one more damage tells nothing new

// The source from base on, read in pieces only as far as a reading asks.
class SourceText {
public:
    // Positions in the text count from base, not from the start of the file. The source is held by
    // reference and must outlive this object.
    SourceText(const BinaryFile& source, std::uint64_t base) : m_source(source), m_base(base) {}

    // The text from base to at least end, fewer at the file's end. Valid
    // until the next call.
    std::string_view Reach(std::size_t end)
    {
        while (m_text.size() < end && !m_atEnd) {
            const std::size_t before = m_text.size();
            // The buffer doubles once it holds a piece, going 1, 2, 4, 8 MiB, so a long table is
            // not copied again for each piece added.
            const std::size_t wanted = std::max(kSectionPiece, before);
            m_text.resize(before + wanted);
            const std::size_t got = m_source.ReadAt(m_base + before, m_text.data() + before, wanted);
            m_text.resize(before + got);
            // A short read is taken as the end of the file, after which Reach returns what it has,
            // however much is asked.
            m_atEnd = got < wanted;
        }
        return m_text;
    }

private:
    const BinaryFile& m_source;
    std::uint64_t m_base;
    std::string m_text;
    bool m_atEnd = false;
};

std::string ReadText(const BinaryFile& source, std::uint64_t offset, std::size_t count)
{
    std::string text(count, '\0');
    // The string is cut to the bytes read, so a read near the file's end gives a shorter text and
    // not trailing zeros.
    text.resize(source.ReadAt(offset, text.data(), count));
    return text;
}

class SectionReader {
public:
    SectionReader(const BinaryFile& source, SourceCrossReference& out)
        : m_source(source), m_length(source.Length()), m_out(out)
    {
    }

    void Read()
    {
        const std::uint64_t tailStart = m_length > kStartxrefRead ? m_length - kStartxrefRead : 0;
        const std::string tail = ReadText(m_source, tailStart, kStartxrefRead);
        // The last one counts: each incremental update appends a section and a startxref of its
        // own.
        const std::size_t startxref = tail.rfind("startxref");
        if (startxref == std::string::npos)
            return Damage(0, 0, "no startxref at the end of the file: readers must reconstruct its table");
        const PdfSyntax syntax(tail);
        const auto at = ReadUnsigned(syntax.TokenAt(syntax.SkipSpace(startxref + 9)));
        if (!at || *at >= m_length)
            return Damage(tailStart + startxref, 0, "startxref names no place in the file");
        std::optional<std::uint64_t> next = *at;
        bool first = true;
        std::unordered_set<std::uint64_t> read;
        while (next) {
            if (*next >= m_length)
                return Damage(*next, 0, "/Prev names no place in the file");
            // The set breaks a /Prev chain that loops back on itself, and its size bounds one that
            // does not. Both end with the same damage.
            if (!read.insert(*next).second || read.size() > kMostSections)
                return Damage(*next, 0, "/Prev names a cross-reference section read already");
            // The highest offset is kept, not the latest read, since /Prev may point forward as
            // well as back. It is noted before the section is parsed, so a section that fails
            // counts too.
            m_out.lastSectionAt = std::max(m_out.lastSectionAt, *next);
            // An empty result ends the walk, whether the section names no /Prev or could not be
            // read; in the second case damage has been recorded.
            next = ReadSection(*next, first);
            first = false;
        }
    }

    // Compares the gathered entries with the file and refines them: a plain entry's place is moved
    // onto its object number and its mark is set. With damage from Read the table is already known
    // to be faulty, so nothing here is checked or refined.
    void CheckEntries()
    {
        if (!m_out.damage.empty())
            return;
        // m_rootNamed tells a missing /Root from one whose value gave no object number; the branch
        // after it handles a number without an entry in use.
        if (!m_out.root)
            Damage(0, 0, m_rootNamed ? "the trailer's /Root names no object in use" : "the trailer names no /Root");
        else if (const XrefEntry* root = m_out.EntryOf(*m_out.root); !root || root->kind == XrefEntry::Kind::Free)
            Damage(0, *m_out.root, "the trailer's /Root names no object in use");
        // Every plain entry's header, read in file order through one window.
        std::vector<std::pair<std::uint64_t, std::uint32_t>> plain;
        for (const auto& [number, entry] : m_out.entries)
            if (entry.kind == XrefEntry::Kind::Plain)
                plain.emplace_back(entry.place, number);
        // Pairs sort by offset first, so the headers are read in one forward pass however the
        // object numbers are scattered.
        std::sort(plain.begin(), plain.end());
        ReadAhead reads(m_source);
        char header[kEntryHeaderRead];
        for (const auto& [offset, number] : plain) {
            // An offset past the end of the file gives an empty text, which fails the header test
            // below and is reported like any other wrong offset.
            const std::size_t got = offset < m_length ? reads.ReadAt(offset, header, sizeof header) : 0;
            const std::string_view text(header, got);
            const PdfSyntax syntax(text);
            const std::size_t start = syntax.SkipSpace(0);
            // The header must carry the number the entry is listed under; an offset that hits
            // another object is damage too. The generation is not compared.
            if (!ReadsAsObjectHeader(text) || ReadUnsigned(syntax.TokenAt(start)) != number) {
                Damage(offset, number, "cross-reference entry that points where its object is not");
                continue;
            }
            XrefEntry& entry = m_out.entries[number];
            // An offset may fall on white space before the header. With 1000 listed and "\n7 0
            // obj" found there, start is 1 and place becomes 1001.
            entry.place = offset + start;
            const std::size_t generation = syntax.SkipSpace(syntax.TokenEnd(start));
            const std::size_t obj = syntax.SkipSpace(syntax.TokenEnd(generation));
            // The mark is the offset of the space right before "obj": in that example obj is 5, so
            // the mark is 1004. It is 0 when another character stands there; a real mark can't be
            // 0, since the object number comes before it.
            entry.mark = obj > 0 && text[obj - 1] == ' ' ? offset + obj - 1 : 0;
        }
        for (const auto& [number, entry] : m_out.entries) {
            if (entry.kind != XrefEntry::Kind::Compressed)
                continue;
            // For a compressed entry, place is the number of its object stream, not an offset. The
            // range is tested before the cast, which could otherwise cut a huge number down to
            // that of a real object.
            const XrefEntry* stream = entry.place <= kMaxObjectNumber
                                          ? m_out.EntryOf(static_cast<std::uint32_t>(entry.place))
                                          : nullptr;
            // The container must itself be a plain entry, as PDF does not let an object stream lie
            // inside another. Its contents are not opened here.
            if (!stream || stream->kind != XrefEntry::Kind::Plain)
                Damage(0, number, "cross-reference entry that names no object stream in use");
        }
    }

private:
    void Damage(std::uint64_t offset, std::uint32_t object, std::string message)
    {
        if (m_out.damage.size() < kMostDamageTold)
            m_out.damage.push_back({DiagnosticCode::XrefDamaged, offset, object, std::move(message)});
    }

    // The newest entry of each number stands: sections are read newest first.
    void Take(std::uint64_t number, XrefEntry entry)
    {
        // emplace leaves an existing entry alone, which is what lets the newer section win.
        // Assigning instead would let the oldest section overwrite the rest. Numbers above the
        // limit are dropped before the cast.
        if (number <= kMaxObjectNumber)
            m_out.entries.emplace(static_cast<std::uint32_t>(number), entry);
    }

    // The trailer's or stream dictionary's /Root, taken from the newest one
    // that has it, and its /Prev.
    std::optional<std::uint64_t> FromDictionary(const std::vector<DictionaryEntry>& dictionary)
    {
        if (!m_out.root)
            if (const DictionaryEntry* root = FindEntry(dictionary, "/Root")) {
                // A /Root that gives no object number leaves m_out.root empty, so an older section
                // may still supply one.
                m_out.root = ReferenceNumber(root->value);
                m_rootNamed = true;
            }
        const DictionaryEntry* prev = FindEntry(dictionary, "/Prev");
        if (!prev)
            return std::nullopt;
        const auto offset = ReadUnsigned(PdfSyntax(prev->value).TokenAt(0));
        if (!offset)
            Damage(0, 0, "a /Prev that is no offset");
        return offset;
    }

    // Reads the section at `at`; the /Prev it names, if any.
    std::optional<std::uint64_t> ReadSection(std::uint64_t at, bool first)
    {
        const std::string head = ReadText(m_source, at, kEntryHeaderRead);
        // The keyword must stand exactly at the offset; white space before it is not skipped here.
        if (head.compare(0, 4, "xref") == 0)
            return ReadTable(at);
        std::optional<std::uint64_t> prev;
        // ReadStream also returns true for a cross-reference stream whose data is damaged, so the
        // walk goes on to its /Prev and that fault is not reported a second time as a bad pointer.
        if (ReadsAsObjectHeader(head) && ReadStream(at, prev))
            return prev;
        Damage(at, 0, first ? "startxref points at neither a table nor a cross-reference stream"
                            : "/Prev points at neither a table nor a cross-reference stream");
        return std::nullopt;
    }

    std::optional<std::uint64_t> ReadTable(std::uint64_t at)
    {
        SourceText source(m_source, at);
        struct Listed {
            std::uint64_t number;
            XrefEntry entry;
        };
        // Entries wait here until the trailer is read, because a stream named by /XRefStm must be
        // taken before them. A table that fails midway therefore adds no entries at all.
        std::vector<Listed> listed;
        std::size_t position = 4;   // past "xref"
        for (;;) {
            // Each Reach may move the buffer, so text and syntax are renewed after it, while
            // position, counted from the section's start, stays valid. The extra bytes keep a
            // token from being cut at the end of a piece.
            std::string_view text = source.Reach(position + kTableEntryRead);
            PdfSyntax syntax(text);
            position = syntax.SkipSpace(position);
            const std::string_view token = syntax.TokenAt(position);
            if (token == "trailer")
                break;
            // A subsection opens with its first object number and its count: "5 3" covers objects
            // 5, 6 and 7.
            const auto firstNumber = ReadUnsigned(token);
            if (!firstNumber) {
                Damage(at + position, 0, "cross-reference table without its trailer");
                return std::nullopt;
            }
            const std::size_t afterFirst = syntax.SkipSpace(syntax.TokenEnd(position));
            const auto count = ReadUnsigned(syntax.TokenAt(afterFirst));
            if (!count) {
                Damage(at + position, 0, "cross-reference subsection without its count");
                return std::nullopt;
            }
            position = syntax.SkipSpace(syntax.TokenEnd(afterFirst));
            // The count comes from the file and may be far too large. Nothing is reserved for it,
            // and the loop stops at the first entry that does not read.
            for (std::uint64_t i = 0; i < *count; ++i) {
                text = source.Reach(position + kTableEntryRead);
                syntax = PdfSyntax(text);
                // Ten digits, a space, five digits, a space and the letter make 18 characters,
                // line end excluded. Fewer left means the file ends inside the entry. The min
                // keeps substr from throwing when position is past the text.
                const std::string_view entry = text.substr(std::min(position, text.size()), 18);
                const auto offset = ReadUnsigned(syntax.TokenAt(position));
                const std::size_t afterOffset = syntax.SkipSpace(syntax.TokenEnd(position));
                const std::size_t afterGeneration = syntax.SkipSpace(syntax.TokenEnd(afterOffset));
                const std::string_view kind = syntax.TokenAt(afterGeneration);
                if (!offset || (kind != "n" && kind != "f") || entry.size() < 18) {
                    // The number is capped at kMaxObjectNumber so that a huge first number still
                    // fits the diagnostic's 32 bits.
                    Damage(at + position, static_cast<std::uint32_t>(std::min<std::uint64_t>(*firstNumber + i, kMaxObjectNumber)),
                           "cross-reference entry that does not read as one");
                    return std::nullopt;
                }
                position = syntax.SkipSpace(syntax.TokenEnd(afterGeneration));
                // "0000000017 00000 n" becomes a plain entry at 17. In a free entry the first
                // field is no offset, so 0 is stored; the generation is dropped for both.
                listed.push_back({*firstNumber + i, kind == "n" ? XrefEntry{XrefEntry::Kind::Plain, *offset}
                                                                : XrefEntry{XrefEntry::Kind::Free, 0}});
            }
        }
        // The trailer's dictionary, read whole.
        std::string_view text = source.Reach(position + kSectionDictionaryRead);
        const PdfSyntax syntax(text);
        const std::size_t open = syntax.SkipSpace(position + 7);
        const auto end = text.compare(open, 2, "<<") == 0 ? syntax.DictionaryEnd(open + 2) : std::nullopt;
        if (!end) {
            Damage(at + position, 0, "cross-reference table whose trailer does not read");
            return std::nullopt;
        }
        const std::vector<DictionaryEntry> trailer = ReadValueEntries(text.substr(open, *end - open));
        // This comes before the /XRefStm stream is read, so the trailer's own /Root is preferred
        // to the one in that stream.
        const std::optional<std::uint64_t> prev = FromDictionary(trailer);
        // A hybrid file's stream lists what the table marks free: it is the newer word.
        if (const DictionaryEntry* stream = FindEntry(trailer, "/XRefStm")) {
            const auto offset = ReadUnsigned(PdfSyntax(stream->value).TokenAt(0));
            std::optional<std::uint64_t> ignored;   // a hybrid's stream's /Prev is not followed
            if (!offset || *offset >= m_length || !ReadStream(*offset, ignored))
                Damage(offset.value_or(0), 0, "/XRefStm names no cross-reference stream");
        }
        // Numbers the stream has already given keep its entry: object 12, free in the table but
        // compressed in the stream, stays compressed.
        for (const Listed& entry : listed)
            Take(entry.number, entry.entry);
        return prev;
    }

    // Reads the cross-reference stream at `at`, setting prev to the /Prev it
    // names. False, and no damage said, when the object is no /XRef stream.
    bool ReadStream(std::uint64_t at, std::optional<std::uint64_t>& prev)
    {
        SourceText source(m_source, at);
        std::string_view text = source.Reach(kSectionDictionaryRead);
        std::size_t dictionaryEnd = 0;
        const std::vector<DictionaryEntry> dictionary = ReadDictionaryEntries(text, &dictionaryEnd);
        const DictionaryEntry* type = FindEntry(dictionary, "/Type");
        if (dictionaryEnd == std::string_view::npos || !type || type->value != "/XRef")
            return false;
        // Taken before the data is looked at, so prev is set even when one of the checks below
        // fails.
        prev = FromDictionary(dictionary);
        const std::size_t dataStart = StreamDataStart(text, dictionaryEnd);
        const auto length = IntegerEntry(dictionary, "/Length");
        // A length above the file's own is refused before it is added to dataStart, so the sum
        // below cannot overflow.
        if (dataStart == std::string_view::npos || !length || *length > m_length) {
            Damage(at, 0, "cross-reference stream without its data");
            return true;
        }
        // The first reach may stop short of the data's end. The view is taken anew because growing
        // the buffer invalidates the old one.
        text = source.Reach(dataStart + *length);
        if (text.size() < dataStart + *length) {
            Damage(at, 0, "cross-reference stream without its data");
            return true;
        }
        InflateDamage damage;
        const auto data = DecodeStreamData(dictionary, text.substr(dataStart, *length), kXrefStreamDecoded, &damage);
        std::vector<std::uint64_t> widths;
        if (const DictionaryEntry* w = FindEntry(dictionary, "/W"))
            widths = NumbersIn(w->value);
        // There must be exactly three widths, and none above 8 bytes, since each field is gathered
        // into 64 bits.
        if (!data || damage.damaged || widths.size() != 3 || widths[0] > 8 || widths[1] > 8 || widths[2] > 8) {
            Damage(at, 0, "cross-reference stream whose data does not read");
            return true;
        }
        std::vector<std::uint64_t> ranges;
        if (const DictionaryEntry* index = FindEntry(dictionary, "/Index"))
            ranges = NumbersIn(index->value);
        else
            ranges = {0, IntegerEntry(dictionary, "/Size").value_or(0)};
        const std::size_t entryBytes = widths[0] + widths[1] + widths[2];
        std::size_t read = 0;
        // The ranges are pairs of first number and count; a number left over without a partner is
        // ignored.
        for (std::size_t r = 0; r + 1 < ranges.size(); r += 2) {
            for (std::uint64_t i = 0; i < ranges[r + 1]; ++i) {
                // An entry of zero bytes would never use up the data, and a huge count would then
                // spin on it. When the data runs out, entries taken so far remain and the damage
                // is recorded.
                if (entryBytes == 0 || read + entryBytes > data->size()) {
                    Damage(at, 0, "cross-reference stream shorter than its /Index");
                    return true;
                }
                // A type field of width 0 means type 1, a plain object; the other two default to
                // 0.
                std::uint64_t fields[3] = {widths[0] == 0 ? 1u : 0u, 0, 0};
                for (int f = 0; f < 3; ++f) {
                    if (widths[f] == 0)
                        continue;
                    fields[f] = 0;
                    // Fields are big-endian. With /W [1 2 1] the bytes 01 01 2C 00 read as type 1,
                    // offset 1 * 256 + 44 = 300 and generation 0. The bytes 02 00 0F 03 name
                    // object stream 15; the index 3 is read past but not kept.
                    for (std::uint64_t b = 0; b < widths[f]; ++b)
                        fields[f] = fields[f] << 8 | static_cast<unsigned char>((*data)[read++]);
                }
                const std::uint64_t number = ranges[r] + i;
                if (fields[0] == 1)
                    Take(number, {XrefEntry::Kind::Plain, fields[1]});
                else if (fields[0] == 2)
                    Take(number, {XrefEntry::Kind::Compressed, fields[1]});
                else if (fields[0] == 0)
                    Take(number, {XrefEntry::Kind::Free, 0});
                // Other types are as null to a reader: nothing is taken.
            }
        }
        return true;
    }

    // The plain integers of an array value "[1 2 1]".
    static std::vector<std::uint64_t> NumbersIn(std::string_view array)
    {
        std::vector<std::uint64_t> numbers;
        const PdfSyntax syntax(array);
        std::size_t at = syntax.SkipSpace(0);
        if (at >= array.size() || array[at] != '[')
            return numbers;
        for (at = syntax.SkipSpace(at + 1); at < array.size() && array[at] != ']'; at = syntax.SkipSpace(at)) {
            const std::string_view token = syntax.TokenAt(at);
            const auto value = ReadUnsigned(token);
            // One token that is no plain integer voids the whole list, so a malformed /W fails the
            // test for three widths instead of passing with shifted fields.
            if (!value)
                return {};
            numbers.push_back(*value);
            at += token.size();
        }
        return numbers;
    }

    const BinaryFile& m_source;
    std::uint64_t m_length;
    SourceCrossReference& m_out;
    bool m_rootNamed = false;   // a trailer has a /Root, whatever it names
};

}  // namespace

// The reader writes straight into found, which must therefore outlive it. A source whose sections
// cannot be read still returns a result; its damage list tells the caller so, and the entries may
// then be partial.
SourceCrossReference ReadSourceCrossReference(const BinaryFile& source)
{
    SourceCrossReference found;
    SectionReader reader(source, found);
    reader.Read();
    reader.CheckEntries();
    return found;
}

}  // namespace mendarix
