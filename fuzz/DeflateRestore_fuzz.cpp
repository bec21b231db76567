// Fuzz target: the search for a damaged zlib stream's byte. Whatever the
// data, a restore it gives inflates cleanly to what it says, and differs from
// the data only in the bytes it names.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "engine/CutContent.h"
#include "engine/DeflateRestore.h"
#include "engine/StreamDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    mendarix::RestoreBudget budget;
    budget.symbols = 1u << 20;
    budget.outputLimit = 1u << 20;
    // Odd sizes are judged as content, as the salvage judges content streams.
    const std::optional<mendarix::RestoredZlib> restored =
        mendarix::RestoreZlib(bytes, budget, size % 2 ? mendarix::ContentReadsTo : std::function<std::size_t(std::string_view)>());
    if (!restored)
        return 0;
    mendarix::InflateDamage damage;
    const std::optional<std::string> inflated = mendarix::Inflate(restored->data, 1u << 21, &damage);
    if (!inflated || damage.damaged || *inflated != restored->inflated || restored->data.size() > bytes.size())
        std::abort();
    std::size_t differing = 0;
    for (std::size_t i = 0; i < restored->data.size(); ++i)
        differing += restored->data[i] != bytes[i];
    if (differing != restored->changed.size())
        std::abort();
    return 0;
}
