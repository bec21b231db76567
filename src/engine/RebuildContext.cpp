/*
 * Turns progress into whole percentages, each change told once, and reads source bytes through the
 * shared read-ahead window.
 */
#include "engine/RebuildContext.h"

namespace mendarix {

void RebuildContext::ShowProgress(std::uint64_t index, std::uint64_t total, int& lastShown) const
{
    if (index == 0 || total == 0)
        return;
    // With a total of 300, indexes 3 to 5 all give 1, so the caller's lastShown lets just the
    // first through.
    const int percent = static_cast<int>(index * 100 / total);
    if (percent == lastShown)
        return;
    lastShown = percent;
    if (progress)
        progress->Percent(percent);
}

std::string RebuildContext::ReadSource(std::uint32_t offset, std::size_t count) const
{
    std::string bytes(count, '\0');
    bytes.resize(sourceReads.ReadAt(offset, bytes.data(), count));
    return bytes;
}

std::string_view RebuildContext::ReadSource(std::uint32_t offset, std::size_t count, std::vector<char>& buffer) const
{
    // The buffer only grows, so the view takes its length from ReadAt.
    if (buffer.size() < count)
        buffer.resize(count);
    return std::string_view(buffer.data(), sourceReads.ReadAt(offset, buffer.data(), count));
}

}  // namespace mendarix
