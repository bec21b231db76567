/*
 * Splits the limit evenly with a floor of 512 MiB, or of the total if smaller: 4 GiB among 16
 * workers gives 512 MiB, not 256.
 */
#include "base/ToolLimits.h"

#include <algorithm>

namespace mendarix {

std::uint64_t AddressSpacePerWorker(std::uint64_t total, int workers)
{
    constexpr std::uint64_t kLeast = 512ull << 20;
    if (total == 0 || workers <= 1)
        return total;
    return std::max(std::min(total, kLeast), total / static_cast<std::uint64_t>(workers));
}

}  // namespace mendarix
