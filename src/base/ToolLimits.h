#pragma once

#include <cstdint>

namespace mendarix {

#ifdef MENDARIX_NO_ADDRESS_LIMIT
inline constexpr std::uint64_t kDefaultAddressSpaceBytes = 0;
#else
inline constexpr std::uint64_t kDefaultAddressSpaceBytes = 4ull << 30;
#endif

// The limits every sibling-tool run is held to.
struct ToolLimits {
    int wallSeconds = 600;                                       // whole run; 0: none
    // All tool runs of one file together (routes and assessments); 0: none.
    int fileSeconds = 900;
    // setrlimit(RLIMIT_AS) in the tool, shared out among the workers of a run; 0: none.
    std::uint64_t addressSpaceBytes = kDefaultAddressSpaceBytes;
    int pageSeconds = 20;                                        // one page inside the renderer; 0: none
};

// The address-space limit of one tool when workers run tools side by side: the
// whole limit shared out, but never below what a renderer needs to start.
std::uint64_t AddressSpacePerWorker(std::uint64_t total, int workers);

}  // namespace mendarix
