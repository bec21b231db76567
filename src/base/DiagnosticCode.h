#pragma once

#include <iosfwd>
#include <optional>
#include <span>
#include <string_view>

namespace mendarix {

// What a diagnostic says happened: one stable code each, the same in the
// report, the command line's -v, the window's tooltip and the engine's lines
// to the job. Scripts read the codes: never rename one.
enum class DiagnosticCode {
    // the rebuild
    NoEndobj,
    EndobjLost,
    UnreadableHeader,
    NumberOutOfRange,
    OverBudget,
    ObjectStreamUnreadable,
    ObjectStreamTooLarge,
    ObjectStreamEntryRefused,
    EncryptedObjectStream,
    PageAdopted,
    PageWithoutParent,
    PageTreeFailed,
    NoPages,
    CannotOpen,
    RebuildUnreadable,
    ObjectSuperseded,   // said of a sound file too: no damage
    CatalogMended,
    TreeListingCut,
    WrongPassword,
    // the salvage
    FontSubstituted,
    FontProgramFailed,
    ResourceSubstituted,
    ContentRecovered,
    ContentRepaired,
    StreamRestored,
    ParentNamed,
    PageMade,
    KeyMended,
    ReferenceMended,
    LengthMended,
    SalvageDecodeBudget,
    // the routes
    ToolTimeLimit,
    ToolCrashed,
    ToolFailed,
    FileTimeBudget,
    NoPageImage,
    NotWritten,
    PageStuck,
    NotTried,
    CandidateLarge,   // said of the output, not of the source: no damage
    ToolLines,        // said of a tool, not of the source: no damage
    // a fault inside a stage
    RebuildFailed,
    SalvageFailed,
    RoutesFailed,
    FileFailed,
    AssessmentFailed,
    // the engine's process
    EngineCrashed,
    EngineOutOfMemory,
    EngineTimedOut,
    EngineNotStarted,
    EngineStopped,
    // check alone
    XrefDamaged,
    ObjectDamaged,
    // the entries left out past the cap
    More,
};

// One row of the table of codes: the code as written, and what it means.
struct DiagnosticCodeRow {
    DiagnosticCode code;
    std::string_view text;      // "no-endobj"
    std::string_view meaning;   // in English
};

// Every code, in the enum's order.
std::span<const DiagnosticCodeRow> DiagnosticCodes();
// "no-endobj" for NoEndobj.
std::string_view CodeText(DiagnosticCode code);
// False for what is said of sound files too (an object an update replaced):
// everything else is damage met.
bool IsDamage(DiagnosticCode code);
// The code written as text; nothing for a text no code has.
std::optional<DiagnosticCode> DiagnosticCodeNamed(std::string_view text);
// The code's text, as tests print it.
std::ostream& operator<<(std::ostream& out, DiagnosticCode code);

}  // namespace mendarix
