#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/Diagnostics.h"
#include "engine/RebuildFailure.h"
#include "engine/RepairProgress.h"
#include "base/StopToken.h"
#include "engine/TokenScan.h"

namespace mendarix {

class RebuiltFile;

// What a source's encryption let the rebuild read.
enum class SourceEncryption {
    None,            // no /Encrypt
    EmptyPassword,   // encrypted; the empty password opens it
    PasswordGiven,   // encrypted; the password given opens it
    PasswordNeeded,  // encrypted; its objects are copied as they are, still locked
};

// Its stable name in the report: "none", "empty-password", "password-given", "password-needed".
const char* EncryptionCode(SourceEncryption encryption);

// The structural rebuild: turns one damaged PDF into a new one by finding the
// surviving objects through fixed byte tokens, copying them unchanged and writing
// a new page tree, catalog, cross-reference table and trailer. It runs as
// stages that hand each other values: scan (the byte tokens), key (of an
// encrypted source), copy (the objects, gathering the source's index), plan
// (the new page tree) and write (the new objects, cross-reference table and
// trailer).
//
// One object serves one attempt: construct, set the stop token, call
// RepairFile once, destroy.
class CCorvanePdfParser {
public:
    CCorvanePdfParser();
    virtual ~CCorvanePdfParser();
    CCorvanePdfParser(const CCorvanePdfParser&) = delete;
    CCorvanePdfParser& operator=(const CCorvanePdfParser&) = delete;

    // Rebuilds strSource into strTarget. True when the target was written
    // completely and no stop was asked for; otherwise false, with failure set
    // for the failures the user is to see (untouched on a stop). progress may be null.
    bool RepairFile(const std::string& strSource, const std::string& strTarget, RepairProgress* progress,
                    RebuildFailure& failure);

    // Polled between windows of the scan and between objects; may be null.
    const StopToken* m_stop = nullptr;
    // Told what the rebuild met and what it did about it; may be null.
    Diagnostics* m_diagnostics = nullptr;
    // A password to open an encrypted source with, beside the empty one; when
    // one is given and neither opens the source, nothing is written
    // (RebuildFailure::WrongPassword). Empty: none.
    std::string m_password;
    // When no page survives (RebuildFailure::NoData), the file is still
    // written out, its tree reaching no page, under a temporary name that goes
    // when RepairFile returns; it stays open as Rebuilt(), so that a salvage
    // can make pages of the content streams that did survive. Nothing is
    // published under the target's name either way.
    bool m_keepPageless = false;

    const TokenMarks& Marks() const { return m_marks; }
    std::uint32_t SkippedObjectStreams() const { return m_skippedObjectStreams; }
    // The pages the rebuilt file's tree reaches, as read back; 0 until then.
    std::uint64_t PagesFound() const { return m_pagesFound; }
    SourceEncryption Encryption() const { return m_encryption; }
    // The encryption dictionary and the trailer's "/ID [...]" entry of the
    // rebuild published, as text: what its candidates are encrypted with as
    // it is. Empty when it is not encrypted.
    struct EncryptionEntries {
        std::string dictionary;
        std::string idEntry;
    };
    EncryptionEntries RebuiltEncryption() const;
    // The rebuilt file as it was read back, still open and its objects
    // indexed: the salvage plans from it without opening and indexing it
    // again, and reads what the rebuild wrote even should its name have been
    // taken over since. Null until a rebuild is published, or a pageless one
    // kept (m_keepPageless).
    std::shared_ptr<const RebuiltFile> Rebuilt() const { return m_rebuilt; }

    // Sources this large or larger are refused: offsets are 32-bit and written as
    // signed decimal numbers.
    static constexpr std::uint64_t kMaxSourceLength = 0x80000000ull;

private:
    // What the stages handed on, kept for a caller to look at.
    TokenMarks m_marks;
    std::uint32_t m_skippedObjectStreams = 0;
    std::uint64_t m_pagesFound = 0;
    SourceEncryption m_encryption = SourceEncryption::None;
    std::shared_ptr<const RebuiltFile> m_rebuilt;
};

}  // namespace mendarix
