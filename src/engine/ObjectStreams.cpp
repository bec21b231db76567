// Objects kept in compressed object streams (/Type /ObjStm, PDF 1.5 and later),
// which the byte-token scan cannot see: each is read out of its stream and taken
// as if it stood in the file where its stream stands.
#include <algorithm>
#include <map>

#include "engine/ByteText.h"
#include "engine/DictionaryEntries.h"
#include "engine/ObjectStreams.h"
#include "engine/PdfSyntax.h"
#include "engine/SourceIndex.h"
#include "engine/StreamDecode.h"

namespace mendarix {
namespace {

// What one object stream may take, packed or inflated; a larger one is skipped.
constexpr std::size_t kObjectStreamLimit = 256u << 20;
// What all object streams of one rebuild may inflate to together.
constexpr std::size_t kInflateBudget = 1u << 30;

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
        if (*number <= kMaxObjectNumber && first + *offset < dataSize)
            byOffset.emplace(first + *offset, static_cast<std::uint32_t>(*number));
    }
    return {byOffset.begin(), byOffset.end()};
}

// An object's bytes in a stream, from its offset to the next object's, less
// their trailing white space. A stream written for reading (qpdf's QDF form)
// puts a comment naming each object before it: comments are white space, and
// then the value is read by the lexer, ending where PDF syntax ends it, so
// that the next object's comment is no part of it.
std::string_view ObjectValue(std::string_view bytes)
{
    const std::size_t valueAt = std::min(PdfSyntax(bytes).SkipSpace(0), bytes.size());
    if (bytes.substr(0, valueAt).find('%') != std::string_view::npos) {
        bytes.remove_prefix(valueAt);
        if (const auto end = PdfSyntax(bytes).ValueEnd(0); end && *end > 0 && *end <= bytes.size())
            return bytes.substr(0, *end);
    }
    while (!bytes.empty() && PdfSyntax::IsWhiteSpace(bytes.back()))
        bytes.remove_suffix(1);
    return bytes;
}

}  // namespace

void ReadObjectStream(const RebuildContext& context, std::uint32_t start, std::uint32_t end,
                      const StandardSecurity* security, ObjectStreamAccount& account,
                      const std::function<void(std::uint32_t number, std::string_view bytes)>& take)
{
    if (end - start > kObjectStreamLimit) {
        ++account.skipped;
        context.Diagnose(DiagnosticCode::ObjectStreamTooLarge, start, 0, "object stream past the size limit: its objects not read");
        return;
    }
    const std::string object = context.ReadSource(start, end - start);
    std::size_t dictionaryEnd = 0;
    const std::vector<DictionaryEntry> entries = ReadDictionaryEntries(object, &dictionaryEnd);
    const DictionaryEntry* type = FindEntry(entries, "/Type");
    if (!type || type->value != "/ObjStm" || dictionaryEnd == std::string_view::npos)
        return;
    const auto count = IntegerEntry(entries, "/N");
    const auto first = IntegerEntry(entries, "/First");
    // Everything inflated in one rebuild stays within a budget, so that many
    // small streams that each inflate to the limit cannot make a huge file.
    const std::size_t limit = std::min<std::size_t>(kObjectStreamLimit, kInflateBudget - account.inflatedBytes);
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
        count && first ? DecodeStreamData(entries, streamData, limit, &damage) : std::nullopt;
    if (!data || *first > data->size()) {
        ++account.skipped;
        context.Diagnose(DiagnosticCode::ObjectStreamUnreadable, start, 0, "object stream that cannot be decoded: its objects not read");
        return;
    }
    account.inflatedBytes += data->size();

    // Each object runs to where the next one (by offset) begins; the last to
    // the end of the data, unless the damage cut the data short.
    const auto pairs = ReadHeaderPairs(std::string_view(*data).substr(0, *first), *count, *first, data->size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (context.StopRequested())
            return;
        const bool last = i + 1 == pairs.size();
        if (last && damage.cut) {
            context.Diagnose(DiagnosticCode::ObjectStreamEntryRefused, start, pairs[i].second,
                             "last object of a damaged object stream: where it ends is not known, not copied");
            break;
        }
        const auto [begin, number] = pairs[i];
        const std::uint64_t stop = last ? data->size() : pairs[i + 1].first;
        const std::string_view bytes = ObjectValue(std::string_view(*data).substr(begin, stop - begin));
        // Damaged data may have come out wrong for a while before zlib saw the
        // damage: from such data only objects that read as PDF are taken.
        if (!damage.damaged || IsWellFormedObject(bytes))
            take(number, bytes);
        else
            context.Diagnose(DiagnosticCode::ObjectStreamEntryRefused, start, number,
                             "object of a damaged object stream that does not read as PDF: not copied");
    }
}

}  // namespace mendarix
