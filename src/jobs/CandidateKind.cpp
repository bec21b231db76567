/*
 * Answers what is fixed about each candidate kind from one compile-time table, indexed directly by
 * the enum's value. The lookups return a field of the row as it stands, except that the input also
 * depends on whether the file has a salvage. Because position stands for identity, the table's
 * order is checked at compile time.
 */
#include "jobs/CandidateKind.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace mendarix {
namespace {

// Per kind, in the enum's order: what it adds to the target's name, its
// name in the report, whether it is pictures, the stage that makes it, and
// what it is made from (salvageFirst: its salvage when the file has one).
struct KindRow {
    CandidateKind kind;
    const char* suffix;
    const char* code;
    bool image;
    FileStage stage;
    CandidateInput input;
    bool salvageFirst;
};

// A new kind needs its row at the enumerator's position, since lookups never search by the kind
// field.
constexpr KindRow kKinds[] = {
    {CandidateKind::Rebuild, "", "rebuild", false, FileStage::Rebuild, CandidateInput::Source, false},
    {CandidateKind::RewriteOfRebuild, "_Rep2.pdf", "rewrite-of-rebuild", false, FileStage::RewriteOfRebuild,
     CandidateInput::Rebuild, true},
    {CandidateKind::Salvage, "_salvage.pdf", "salvage", false, FileStage::Salvage, CandidateInput::Rebuild, false},
    {CandidateKind::RewriteOfSource, "_Rep1.pdf", "rewrite-of-source", false, FileStage::RewriteOfSource,
     CandidateInput::Source, false},
    {CandidateKind::ImageOfRebuild, "_image2_Rep.pdf", "image-of-rebuild", true, FileStage::ImageOfRebuild,
     CandidateInput::Rebuild, true},
    {CandidateKind::ImageOfSource, "_image_Rep.pdf", "image-of-source", true, FileStage::ImageOfSource,
     CandidateInput::Source, false},
};

// The loop catches rows out of order; the size comparison catches a missing last row, which the
// loop alone would pass.
static_assert(
    [] {
        for (std::size_t i = 0; i < std::size(kKinds); ++i)
            if (kKinds[i].kind != static_cast<CandidateKind>(i))
                return false;
        return std::size(kKinds) == kCandidateKinds;
    }(),
    "one row per kind, in the enum's order");

// The index is not range-checked, so kind must be one of the enumerators.
const KindRow& RowOf(CandidateKind kind)
{
    return kKinds[static_cast<std::size_t>(kind)];
}

}  // namespace

const char* SuffixOf(CandidateKind kind)
{
    return RowOf(kind).suffix;
}

const char* CodeOf(CandidateKind kind)
{
    return RowOf(kind).code;
}

const char* CodeOf(CandidateInput input)
{
    switch (input) {
    case CandidateInput::Rebuild:
        return "rebuild";
    case CandidateInput::Salvage:
        return "salvage";
    // Source leaves the switch for the final return, which also gives a value outside the
    // enumerators a result.
    case CandidateInput::Source:
        break;
    }
    return "source";
}

bool IsImage(CandidateKind kind)
{
    return RowOf(kind).image;
}

CandidateInput InputOf(CandidateKind kind, bool hasSalvage)
{
    const KindRow& row = RowOf(kind);
    // RewriteOfRebuild gives Salvage when there is one and Rebuild otherwise; the Salvage kind has
    // the flag off, so it stays made from the rebuild even when hasSalvage is true.
    return row.salvageFirst && hasSalvage ? CandidateInput::Salvage : row.input;
}

FileStage StageOf(CandidateKind kind)
{
    return RowOf(kind).stage;
}

// Computed from the table, so a longer suffix added there shortens the stems CandidatePath cuts
// without a second constant to update.
std::size_t LongestSuffix()
{
    std::size_t longest = 0;
    for (const KindRow& row : kKinds)
        longest = std::max(longest, std::string_view(row.suffix).size());
    return longest;
}

}  // namespace mendarix
