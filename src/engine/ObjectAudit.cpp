/*
 * Walks the objects of a rebuilt file and records a diagnosis for each one a reader would have to
 * repair. The public functions open the file if needed, obtain its key and put one object number
 * at a time to a single auditor. For each number the auditor checks header, value and trailing
 * bytes in that order, then for a stream its length, its end and its decoded data, and the first
 * check that fails ends the work on that object. The decode budget is shared between objects, so
 * those asked about earlier can use up what later ones would need.
 */
#include "engine/ObjectAudit.h"

#include <algorithm>
#include <optional>
#include <string>

#include "engine/DictionaryEntries.h"
#include "engine/PdfSyntax.h"
#include "engine/RebuiltFile.h"
#include "engine/StreamDecode.h"

namespace mendarix {
namespace {

constexpr std::size_t kAuditHeadRead = 1u << 16;       // an object's value, or a stream's dictionary
constexpr std::size_t kAuditStreamLimit = 256u << 20;  // one stream decoded
constexpr std::size_t kAuditDecodeBudget = 256u << 20; // all streams together, and 32 bytes a byte of the file
constexpr std::size_t kAuditDecodedPerByte = 32;

// Made once per file, because the decode budget has to carry over from one object to the next. It
// keeps a reference to the file and a plain pointer to the key, so both must outlive it.
class Auditor {
public:
    // The budget grows with the file: 1 MiB of file gives 256 + 32 = 288 MiB of decoded data in
    // all.
    Auditor(const RebuildObjects& file, std::uint64_t fileLength, bool encrypted, const StandardSecurity* security)
        : m_file(file), m_fileLength(fileLength), m_encrypted(encrypted), m_security(security),
          m_budgetLeft(kAuditDecodeBudget + kAuditDecodedPerByte * static_cast<std::size_t>(fileLength))
    {
    }

    // Why the object does not read as a reader reads it; nothing when it does
    // (or when that cannot be told within the budget).
    std::optional<std::string> WhatDoesNotRead(std::uint32_t number)
    {
        const std::string head = m_file.ObjectText(number, kAuditHeadRead);
        const PdfSyntax syntax(head);
        // In "12 0 obj" the generation is found at 3 and "obj" at 5, so the value is looked for
        // from 8 on.
        const std::size_t generation = syntax.SkipSpace(syntax.TokenEnd(syntax.SkipSpace(0)));
        const std::size_t obj = syntax.SkipSpace(syntax.TokenEnd(generation));
        if (syntax.TokenAt(obj) != "obj")
            return "its header does not read as \"N G obj\"";
        const std::size_t value = syntax.SkipSpace(obj + 3);
        if (value >= head.size())
            return "it holds no value";
        const std::optional<std::size_t> end = syntax.ValueEnd(value);
        // A full window may have cut the value short, so an open end counts as damage only when
        // the text is shorter than the window.
        if (!end)
            return head.size() >= kAuditHeadRead ? std::nullopt : std::optional<std::string>("its value does not read");
        const std::size_t after = syntax.SkipSpace(*end);
        if (after >= head.size())
            return std::nullopt;
        if (head[value] != '<' || syntax.TokenAt(after) != "stream")
            return "bytes that are no part of its value follow it";
        return WhatOfStreamDoesNotRead(number, head, value, *end);
    }

private:
    std::optional<std::string> WhatOfStreamDoesNotRead(std::uint32_t number, const std::string& head,
                                                       std::size_t dictionaryStart, std::size_t dictionaryEnd)
    {
        const std::vector<DictionaryEntry> entries =
            ReadValueEntries(std::string_view(head).substr(dictionaryStart, dictionaryEnd - dictionaryStart));
        const std::optional<std::uint64_t> length = LengthOf(entries);
        if (!length)
            return "a stream without a /Length that reads";
        // Tested before the length is used as a read size, so an absurd number neither asks for a
        // huge read nor overflows when 64 is added.
        if (*length > m_fileLength)
            return "a stream whose /Length reaches past the end of the file";
        const std::size_t dataStart = StreamDataStart(head, dictionaryEnd);
        // The 64 bytes past the data are there to show the keyword: with /Length 100, 164 bytes
        // are asked for and "endstream" must be the first token from byte 100 on.
        const std::string bytes = m_file.ObjectBytes(number, dataStart, static_cast<std::size_t>(*length) + 64);
        if (bytes.size() < *length)
            return "a stream whose /Length reaches past the end of the file";
        const PdfSyntax after(std::string_view(bytes).substr(static_cast<std::size_t>(*length)));
        if (after.TokenAt(after.SkipSpace(0)) != "endstream")
            return "a stream whose /Length does not end at endstream";

        const DictionaryEntry* filter = FindEntry(entries, "/Filter");
        const DictionaryEntry* parameters = FindEntry(entries, "/DecodeParms");
        const auto chain = ReadFilterChain(filter ? filter->value : std::string_view(),
                                           parameters ? parameters->value : std::string_view());
        // The checks above need no decoding, so they still run for every stream once the budget is
        // spent.
        if (!chain || chain->empty() || m_budgetLeft == 0)
            return std::nullopt;   // a filter not undone here (images), none, or no budget left
        // An encrypted file's streams are read decrypted; its cross-reference
        // streams and metadata may be plain, and are not looked into.
        const DictionaryEntry* type = FindEntry(entries, "/Type");
        // Cuts off the extra bytes read for "endstream", which are no part of the data to decrypt
        // or decode.
        std::string data = bytes.substr(0, static_cast<std::size_t>(*length));
        if (m_encrypted) {
            if (!m_security || (type && (type->value == "/XRef" || type->value == "/Metadata")))
                return std::nullopt;
            // Encryption is applied over the filtered data, so it has to come off before the
            // filters are undone. The key depends on the object's number and generation.
            data = m_security->Decrypt(number, HeaderGeneration(head), data);
        }
        const std::size_t limit = std::min(kAuditStreamLimit, m_budgetLeft);
        InflateDamage damage;
        const std::optional<std::string> decoded = DecodeChain(data, *chain, limit, &damage);
        if (!decoded) {
            // Past the limit, or no data at all that decodes: told apart only
            // where the limit is the whole allowance of a stream.
            if (limit < kAuditStreamLimit) {
                // The failure may only mean that too little budget was left, so nothing is
                // reported and no later stream is decoded.
                m_budgetLeft = 0;
                return std::nullopt;
            }
            return "a stream whose data does not decode";
        }
        // The smaller of the two is taken off, so the unsigned budget stops at zero instead of
        // wrapping round. A stream found damaged below is charged as well.
        m_budgetLeft -= std::min(m_budgetLeft, decoded->size());
        if (damage.damaged || damage.unfinished)
            return "a stream whose data does not decode";
        return std::nullopt;
    }

    // A /Length given as a number, or as a reference to an object holding one.
    std::optional<std::uint64_t> LengthOf(const std::vector<DictionaryEntry>& entries) const
    {
        if (const auto direct = IntegerEntry(entries, "/Length"))
            return direct;
        const DictionaryEntry* length = FindEntry(entries, "/Length");
        const std::optional<std::uint32_t> reference = length ? ReferenceNumber(length->value) : std::nullopt;
        if (!reference)
            return std::nullopt;
        // The referenced object needs to hold just one integer, so 256 bytes of it are enough.
        return IntegerObjectValue(m_file.ObjectText(*reference, 256));
    }

    const RebuildObjects& m_file;
    std::uint64_t m_fileLength;
    bool m_encrypted;
    const StandardSecurity* m_security;
    std::size_t m_budgetLeft;
};

}  // namespace

void AuditObjects(const RebuiltFile& file, const StopToken* stop, Diagnostics& diagnostics)
{
    // Kept in a local for the whole loop, since the auditor holds only a pointer into it, or null
    // when there is no key.
    const std::optional<StandardSecurity> security = file.Security();
    Auditor auditor(file, file.Length(), file.Encrypted(), security ? &*security : nullptr);
    for (std::uint32_t number : file.Numbers()) {
        // Asked between objects; a stop leaves the diagnoses added so far in place.
        if (StopRequested(stop))
            return;
        if (const std::optional<std::string> problem = auditor.WhatDoesNotRead(number))
            diagnostics.Add(DiagnosticCode::ObjectDamaged, 0, number, "object that readers must repair: " + *problem);
    }
}

void AuditObjects(const std::string& rebuiltPath, const StopToken* stop, Diagnostics& diagnostics,
                  const std::string& password)
{
    RebuiltFile file;
    if (file.Open(rebuiltPath, password))
        AuditObjects(file, stop, diagnostics);
}

}  // namespace mendarix
