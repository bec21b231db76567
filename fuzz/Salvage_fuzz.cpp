// Fuzz target: the salvage over arbitrary bytes taken for a rebuild (and for
// its source, whose cut end it reads content from), and check's reading of
// every object of the same bytes.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "engine/ObjectAudit.h"
#include "engine/Salvage.h"
#include "files/BinaryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string base = "/dev/shm/mendarix-fuzz-salvage-" + std::to_string(::getpid());
    const std::string rebuilt = base + ".pdf";
    const std::string salvage = base + "_salvage.pdf";
    if (FILE* file = std::fopen(rebuilt.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    mendarix::Diagnostics diagnostics;
    try {
        mendarix::WriteSalvage(rebuilt, salvage, rebuilt, nullptr, &diagnostics);
        mendarix::AuditObjects(rebuilt, nullptr, diagnostics);
    } catch (const mendarix::FileException&) {
        // File errors are the caller's to catch; the engine's child does.
    }
    std::remove(salvage.c_str());
    std::remove(rebuilt.c_str());
    return 0;
}
