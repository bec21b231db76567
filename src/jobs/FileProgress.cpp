/*
 * Turns a stage and its percentage into one figure for the whole file by adding the shares of the
 * stages before it. The highest figure shown is remembered, so each file needs a FileProgress of
 * its own.
 */
#include "jobs/FileProgress.h"

#include <algorithm>

namespace mendarix {
namespace {

// Percent of the bar per stage, in FileStage's order; they add up to 100.
constexpr int kShares[] = {20, 5, 25, 5, 25, 5, 15};

}  // namespace

const char* StageLabel(FileStage stage)
{
    switch (stage) {
    case FileStage::ImageOfSource:
        return "Image of the source";
    case FileStage::RewriteOfSource:
        return "Rewrite of the source";
    case FileStage::ImageOfRebuild:
        return "Image of the rebuild";
    case FileStage::RewriteOfRebuild:
        return "Rewrite of the rebuild";
    case FileStage::Assessment:
        return "Assessing the candidates";
    case FileStage::Rebuild:
    case FileStage::Salvage:
        break;
    }
    return "";
}

int FileProgress::At(FileStage stage, int percent)
{
    const int index = static_cast<int>(stage);
    int start = 0;
    for (int i = 0; i < index; ++i)
        start += kShares[i];
    // ImageOfSource at 50 %: 20 + 5 before it, plus 25 * 50 / 100 = 12, gives 37. A percent of -1
    // counts as 0.
    const int bar = start + kShares[index] * std::clamp(percent, 0, 100) / 100;
    m_nShown = std::max(m_nShown, std::min(bar, 99));
    return m_nShown;
}

}  // namespace mendarix
