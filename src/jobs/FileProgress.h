#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/RepairProgress.h"

namespace mendarix {

// The parts of a file's work, in the order they run.
enum class FileStage { Rebuild, Salvage, ImageOfSource, RewriteOfSource, ImageOfRebuild, RewriteOfRebuild, Assessment };
inline constexpr std::size_t kFileStages = static_cast<std::size_t>(FileStage::Assessment) + 1;

// What the row says while a stage after the rebuild runs ("Image of the
// source"), in English, a key of the catalog.
const char* StageLabel(FileStage stage);

// What the row says while the rebuild takes a step ("Step 1 of 5 ", the blank
// and all), in English, a key of the catalog.
const char* StepText(RebuildStep step);

// One bar for all of a file's work: each stage takes a share of it by what it
// usually costs (the renderer's images the most), so the bar never sits full
// while work goes on. It moves forward only, and stops short of 100 % until
// the row is marked done.
class FileProgress {
public:
    FileProgress();
    // The bar when `percent` of `stage` is done (-1: unknown, as at its start).
    int At(FileStage stage, int percent);
    // Once the rebuild told how many pages the file has: the stages after the
    // salvage share the rest of the bar by what they cost, the images and the
    // rewrites by the page, so that on a long file the bar moves as its time
    // goes rather than leaping through the rebuild and crawling after.
    void SetPages(std::uint64_t pages);

    // The shares stand for a file of this many pages.
    static constexpr double kPagesOfShares = 4;

private:
    std::array<double, kFileStages> m_shares;   // percent of the bar, in FileStage's order
    int m_shown = 0;
};

}  // namespace mendarix
