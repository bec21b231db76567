// Fuzz target: the search for a damaged zlib stream's byte, in the data and,
// for inputs of whole AES blocks, in the ciphertext of a fixed key. Whatever
// the data, a restore it gives inflates cleanly to what it says (decrypted
// first, in the ciphertext's case), and differs from the data only in the
// bytes it names.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "engine/Ciphers.h"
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
    const bool sealed = size >= 48 && size % 16 == 0;
    const std::string key(16, 'k');
    const std::optional<mendarix::RestoredZlib> restored =
        sealed ? mendarix::RestoreCbcZlib(
                     bytes,
                     [&](std::string_view block) {
                         return mendarix::AesCbc(false, key, std::string(16, '\0'), block).value_or(std::string());
                     },
                     budget)
               : mendarix::RestoreZlib(bytes, budget,
                                       size % 2 ? mendarix::ContentReadsTo : std::function<std::size_t(std::string_view)>());
    if (!restored)
        return 0;
    const std::string plain = sealed ? mendarix::AesCbc(false, key, restored->data.substr(0, 16), restored->data.substr(16)).value()
                                     : restored->data;
    mendarix::InflateDamage damage;
    const std::optional<std::string> inflated = mendarix::Inflate(plain, 1u << 21, &damage);
    if (!inflated || damage.damaged || *inflated != restored->inflated || restored->data.size() > bytes.size())
        std::abort();
    std::size_t differing = 0;
    for (std::size_t i = 0; i < restored->data.size(); ++i)
        differing += restored->data[i] != bytes[i];
    if (differing != restored->changed.size())
        std::abort();
    return 0;
}
