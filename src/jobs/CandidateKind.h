#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "jobs/FileProgress.h"

namespace mendarix {

// The kinds of candidate a file's folder can hold, in the order of how little
// each changed what it was made from: among candidates whose figures tie, the
// first wins.
enum class CandidateKind {
    Rebuild,            // the structural rebuild, under the target's own name
    RewriteOfRebuild,   // _Rep2: the rewriter's pass over the salvage, else over the rebuild
    Salvage,            // the rebuild with substitutes and repairs appended as an update
    RewriteOfSource,    // _Rep1
    ImageOfRebuild,     // _image2_Rep: the salvage's pages as pictures, else the rebuild's
    ImageOfSource,      // _image_Rep
};
inline constexpr std::size_t kCandidateKinds = static_cast<std::size_t>(CandidateKind::ImageOfSource) + 1;

// What a candidate was made from.
enum class CandidateInput { Source, Rebuild, Salvage };

// Every kind, in the order a folder's candidates are listed and assessed.
inline constexpr std::array<CandidateKind, kCandidateKinds> kListingOrder = {
    CandidateKind::Salvage,         CandidateKind::Rebuild,        CandidateKind::RewriteOfRebuild,
    CandidateKind::RewriteOfSource, CandidateKind::ImageOfRebuild, CandidateKind::ImageOfSource};
static_assert(
    [] {
        for (std::size_t k = 0; k < kCandidateKinds; ++k) {
            int listed = 0;
            for (CandidateKind kind : kListingOrder)
                listed += kind == static_cast<CandidateKind>(k);
            if (listed != 1)
                return false;
        }
        return true;
    }(),
    "every kind listed once");

// What the kind adds to the structural target's name ("" for the rebuild).
const char* SuffixOf(CandidateKind kind);
// Its name in the report: "rebuild", "rewrite-of-rebuild", "salvage", ...
const char* CodeOf(CandidateKind kind);
// "source", "rebuild", "salvage".
const char* CodeOf(CandidateInput input);
// An image-only candidate: one picture a page, no text.
bool IsImage(CandidateKind kind);
// The stage of a file's work that makes a candidate of the kind.
FileStage StageOf(CandidateKind kind);
// The longest of the suffixes, in bytes: what a candidate's name may add to its stem.
std::size_t LongestSuffix();
// What a candidate of the kind is made from: the rebuild's routes run on its
// salvage when the file has one.
CandidateInput InputOf(CandidateKind kind, bool hasSalvage);

// One candidate of a file: what it is, what it was made from, and where it is.
struct Candidate {
    CandidateKind kind = CandidateKind::Rebuild;
    CandidateInput madeFrom = CandidateInput::Source;
    std::string path;
};

}  // namespace mendarix
