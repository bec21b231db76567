/*
 * Keeps one constant table that ties each DiagnosticCode to its written text and its meaning, and
 * answers lookups from it in both directions. The rows stand in the enum's order, which is checked
 * at compile time, so going from code to text is an array index, while going from text to code is
 * a search. DiagnosticCodes hands out the table itself, and the stream operator prints through
 * CodeText. The span and the string views returned point at static data, so callers may keep them
 * for the whole run.
 */
#include "base/DiagnosticCode.h"

#include <algorithm>
#include <ostream>

namespace mendarix {
namespace {

using enum DiagnosticCode;

// A new code needs its row at the same place here as in the enum. The text column is both printed
// and matched, so changing a spelling also changes what DiagnosticCodeNamed accepts, and text
// written earlier would no longer read back. The meaning column is read by no function here;
// callers reach it through DiagnosticCodes.
constexpr DiagnosticCodeRow kCodes[] = {
    {NoEndobj, "no-endobj", "an object header without endobj: not copied"},
    {EndobjLost, "endobj-lost", "an object without its endobj: copied up to the next object's header or endobj"},
    {UnreadableHeader, "unreadable-header", "an object header that does not read as N G obj: not indexed under a number"},
    {NumberOutOfRange, "number-out-of-range", "an object number past the largest a PDF may use: not copied"},
    {OverBudget, "over-budget", "an object not copied: the copies grew past their size limit"},
    {ObjectStreamUnreadable, "object-stream-unreadable", "an object stream that cannot be decoded: its objects not read"},
    {ObjectStreamTooLarge, "object-stream-too-large", "an object stream past the size limit: its objects not read"},
    {ObjectStreamEntryRefused, "object-stream-entry-refused", "an object of a damaged object stream: not copied"},
    {EncryptedObjectStream, "encrypted-object-stream", "an encrypted object stream that neither the empty password nor one given opens"},
    {PageAdopted, "page-adopted", "a page without a /Parent that holds: placed under the node listing it"},
    {PageWithoutParent, "page-without-parent", "a page without a /Parent that holds, listed nowhere: placed under a new node"},
    {PageTreeFailed, "page-tree-failed", "the page tree could not be written"},
    {NoPages, "no-pages", "no page survived, or the rebuilt tree reaches none"},
    {CannotOpen, "cannot-open", "the source cannot be opened, with the system's reason"},
    {RebuildUnreadable, "rebuild-unreadable", "the rebuilt file does not read back"},
    {ObjectSuperseded, "object-superseded",
     "a copy of an object that the file's own cross-reference table does not name: the one it names kept"},
    {CatalogMended, "catalog-mended", "a catalog whose dictionary does not close, written with the entries that read"},
    {TreeListingCut, "tree-listing-cut", "a page-tree node listed below itself or a second time: that listing left out"},
    {WrongPassword, "wrong-password", "an encrypted source the password given does not open: not rebuilt"},
    {FontSubstituted, "font-substituted", "a lost font replaced by a standard one"},
    {FontProgramFailed, "font-program-failed", "a font whose program does not decode: replaced"},
    {ResourceSubstituted, "resource-substituted", "a lost resource replaced by a stand-in"},
    {ContentRecovered, "content-recovered", "content cut off by the end of the file taken back"},
    {ContentRepaired, "content-repaired", "a damaged content stream written again as far as it decodes"},
    {StreamRestored, "stream-restored",
     "a stream whose damaged Flate data was put back byte for byte, its checksum holding: the bytes changed"},
    {ParentNamed, "parent-named", "a page without /Parent written again naming the node that lists it"},
    {PageMade, "page-made", "a page made of content streams no page named"},
    {KeyMended, "key-mended", "a key one byte off the one its object lacks, read as that key"},
    {ReferenceMended, "reference-mended", "a reference whose R was damaged, read as one"},
    {LengthMended, "length-mended", "a /Length that does not reach its endstream, set to the bytes up to it"},
    {SalvageDecodeBudget, "salvage-decode-budget", "streams left undecoded: the salvage's decoding budget was spent"},
    {ToolTimeLimit, "tool-time-limit", "a candidate's tool ran past its time limit"},
    {ToolCrashed, "tool-crashed", "a candidate's tool ended abnormally"},
    {ToolFailed, "tool-failed", "a candidate's tool ended without it: its exit status and last words"},
    {FileTimeBudget, "file-time-budget", "the file's time budget was spent before a candidate was made"},
    {NoPageImage, "no-page-image", "an image-only candidate none of whose pages could be made"},
    {NotWritten, "not-written", "a candidate that could not be written"},
    {PageStuck, "page-stuck", "a page whose drawing did not stop: left out"},
    {NotTried, "not-tried", "a candidate not tried, and why"},
    {CandidateLarge, "candidate-large", "a candidate much larger than its source, and its size"},
    {ToolLines, "tool-lines", "a tool printed lines the job does not read, or too long to read: how many"},
    {RebuildFailed, "rebuild-failed", "a fault inside the rebuild"},
    {SalvageFailed, "salvage-failed", "a fault inside the salvage"},
    {RoutesFailed, "routes-failed", "a fault inside the routes"},
    {FileFailed, "file-failed", "the file's work stopped on a fault of the job's: what it said"},
    {AssessmentFailed, "assessment-failed", "a fault inside the assessment: what one renderer showed is not counted"},
    {EngineCrashed, "engine-crashed", "the repair engine ended without its result"},
    {EngineOutOfMemory, "engine-out-of-memory", "the repair engine ran out of memory"},
    {EngineTimedOut, "engine-timed-out", "the repair engine ran past the file's time budget"},
    {EngineNotStarted, "engine-not-started", "the repair engine could not be started"},
    {EngineStopped, "engine-stopped", "the repair engine was stopped"},
    {XrefDamaged, "xref-damaged", "the source's own cross-reference section does not hold"},
    {ObjectDamaged, "object-damaged",
     "an object readers must repair: its value, its stream's /Length or its stream data does not read"},
    {More, "more", "how many entries were left out past the cap"},
};

// Stops the build when a row is missing, doubled or out of place. Without it a row left out in the
// middle would shift the ones after it, and CodeText would quietly answer with a neighbour's text.
static_assert(
    [] {
        // Leaving out the endobj-lost row, for example, would put UnreadableHeader at index 1,
        // which is the value of EndobjLost, and the comparison fails there.
        for (std::size_t i = 0; i < std::size(kCodes); ++i)
            if (kCodes[i].code != static_cast<DiagnosticCode>(i))
                return false;
        // Catches rows left off the end, which the loop cannot notice because it stops where the
        // table does. The expected count comes from More, so More must stay the last enumerator
        // and new codes go before it.
        return std::size(kCodes) == static_cast<std::size_t>(More) + 1;
    }(),
    "one row per code, in the enum's order");

}  // namespace

std::span<const DiagnosticCodeRow> DiagnosticCodes()
{
    return kCodes;
}

std::string_view CodeText(DiagnosticCode code)
{
    // The value is used as an index without a range check, so code must be one of the enumerators
    // and not a number cast from outside.
    return kCodes[static_cast<std::size_t>(code)].text;
}

bool IsDamage(DiagnosticCode code)
{
    // Only the exceptions are named, so a new code counts as damage until it is added here. More
    // counts as damage too.
    return code != ObjectSuperseded && code != CandidateLarge && code != ToolLines;
}

std::optional<DiagnosticCode> DiagnosticCodeNamed(std::string_view text)
{
    // Whole texts are compared, letter case included: "no-endobj" finds NoEndobj, while
    // "No-endobj" finds nothing. No two rows share a text, so the first match is the only one.
    const auto* row = std::find_if(std::begin(kCodes), std::end(kCodes),
                                   [text](const DiagnosticCodeRow& r) { return r.text == text; });
    if (row == std::end(kCodes))
        return std::nullopt;
    return row->code;
}

std::ostream& operator<<(std::ostream& out, DiagnosticCode code)
{
    return out << CodeText(code);
}

}  // namespace mendarix
