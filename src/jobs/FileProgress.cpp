#include "jobs/FileProgress.h"

#include "localization/Message.h"

#include <algorithm>
#include <cmath>

namespace mendarix {

const char* StageLabel(FileStage stage)
{
    switch (stage) {
    case FileStage::ImageOfSource:
        return Key("Image of the source");
    case FileStage::RewriteOfSource:
        return Key("Rewrite of the source");
    case FileStage::ImageOfRebuild:
        return Key("Image of the rebuild");
    case FileStage::RewriteOfRebuild:
        return Key("Rewrite of the rebuild");
    case FileStage::Assessment:
        return Key("Assessing the candidates");
    case FileStage::Rebuild:
    case FileStage::Salvage:
        break;
    }
    return "";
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
    const double bar = start + m_shares[index] * std::clamp(percent, 0, 100) / 100.0;
    m_shown = std::max(m_shown, std::min(static_cast<int>(bar), 99));
    return m_shown;
}

void FileProgress::SetPages(std::uint64_t pages)
{
    const double perPage = std::max(1.0, static_cast<double>(pages) / kPagesOfShares);
    constexpr std::size_t first = static_cast<std::size_t>(FileStage::ImageOfSource);
    constexpr std::size_t assessment = static_cast<std::size_t>(FileStage::Assessment);
    double rest = 0, weighed = 0;
    std::array<double, 7> weights = m_shares;
    for (std::size_t i = first; i < weights.size(); ++i) {
        rest += m_shares[i];
        weights[i] *= i == assessment ? 1.0 : perPage;   // the assessment looks at a sample
        weighed += weights[i];
    }
    for (std::size_t i = first; i < weights.size(); ++i)
        m_shares[i] = weights[i] * rest / weighed;
}

}  // namespace mendarix
