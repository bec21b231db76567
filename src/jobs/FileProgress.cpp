/*
 * Turns progress within one stage of a file's work into a single percentage for its row. The
 * shares start from kStages; SetPages spreads those after the salvage anew once the page count is
 * known, and At adds the shares before a stage to the done part of its own.
 */
#include "jobs/FileProgress.h"

#include "localization/Message.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace mendarix {

namespace {

// Per stage, in the enum's order: what the row says while it runs (a catalog
// key; the rebuild's own steps say more), and its share of the bar, by what it
// usually costs (the renderer's images the most).
struct StageRow {
    FileStage stage;
    const char* label;
    double share;
};

constexpr StageRow kStages[] = {
    {FileStage::Rebuild, "", 20},
    {FileStage::Salvage, "", 5},
    {FileStage::ImageOfSource, Key("Image of the source"), 25},
    {FileStage::RewriteOfSource, Key("Rewrite of the source"), 5},
    {FileStage::ImageOfRebuild, Key("Image of the rebuild"), 25},
    {FileStage::RewriteOfRebuild, Key("Rewrite of the rebuild"), 5},
    {FileStage::Assessment, Key("Assessing the candidates"), 15},
};

// StageLabel and the constructor index the table unchecked, so a row out of order or left out must
// stop the build.
static_assert(
    [] {
        for (std::size_t i = 0; i < std::size(kStages); ++i)
            if (kStages[i].stage != static_cast<FileStage>(i))
                return false;
        return std::size(kStages) == kFileStages;
    }(),
    "one row per stage, in the enum's order");

}  // namespace

const char* StageLabel(FileStage stage)
{
    return kStages[static_cast<std::size_t>(stage)].label;
}

FileProgress::FileProgress()
{
    for (std::size_t i = 0; i < kFileStages; ++i)
        m_shares[i] = kStages[i].share;
}

const char* StepText(RebuildStep step)
{
    switch (step) {
    case RebuildStep::Opening:
        return Key("Opening File..");
    case RebuildStep::Opened:
        return Key("Opening File done..");
    case RebuildStep::Scan:
        return Key("Step 1 of 5 ");
    case RebuildStep::Key:
        return Key("Step 2 of 5 ");
    case RebuildStep::Tree:
        return Key("Step 3 of 5 ");
    case RebuildStep::Table:
        return Key("Step 4 of 5 ");
    }
    return "";
}

int FileProgress::At(FileStage stage, int percent)
{
    const auto index = static_cast<std::size_t>(stage);
    double start = 0;
    for (std::size_t i = 0; i < index; ++i)
        start += m_shares[i];
    // Half of ImageOfSource with the starting shares: 20 + 5 + 25 * 0.5 = 37.5, shown as 37. The
    // clamp turns -1 into 0.
    const double bar = start + m_shares[index] * std::clamp(percent, 0, 100) / 100.0;
    m_shown = std::max(m_shown, std::min(static_cast<int>(bar), 99));
    return m_shown;
}

void FileProgress::SetPages(std::uint64_t pages)
{
    // Up to 4 pages the shares stay as they are. For 40 pages perPage is 10: the weights 250, 50,
    // 250, 50 and 15 sum to 615, and scaled to the rest of 75 an image gets about 30.5, the
    // assessment 1.8.
    const double perPage = std::max(1.0, static_cast<double>(pages) / kPagesOfShares);
    constexpr std::size_t first = static_cast<std::size_t>(FileStage::ImageOfSource);
    constexpr std::size_t assessment = static_cast<std::size_t>(FileStage::Assessment);
    double rest = 0, weighed = 0;
    // Taken from the current shares, so a second call would weight them twice.
    std::array<double, kFileStages> weights = m_shares;
    for (std::size_t i = first; i < weights.size(); ++i) {
        rest += m_shares[i];
        weights[i] *= i == assessment ? 1.0 : perPage;   // the assessment looks at a sample
        weighed += weights[i];
    }
    for (std::size_t i = first; i < weights.size(); ++i)
        m_shares[i] = weights[i] * rest / weighed;
}

}  // namespace mendarix
