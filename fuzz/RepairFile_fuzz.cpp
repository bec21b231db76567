// libFuzzer target: the structural rebuild over arbitrary bytes.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "CorvanePdfParser.h"

namespace {

bool NeverStop(void*)
{
    return false;
}

// Counts what the engine shows, so that cell writes are exercised too.
class CountingCell : public mendarix::GridCell {
public:
    using GridCell::GridCell;
    void Redraw() override { ++redraws; }
    int redraws = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string folder = "/dev/shm/mendarix-fuzz-" + std::to_string(::getpid());
    static const bool made = (std::system(("mkdir -p " + folder).c_str()), true);
    (void)made;
    const std::string source = folder + "/source.pdf";
    const std::string target = folder + "/target.pdf";
    if (FILE* file = std::fopen(source.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    CountingCell status;
    CountingCell progress{std::int32_t{0}};
    mendarix::CCorvanePdfParser parser;
    parser.m_pfnYield = &NeverStop;
    std::string error;
    try {
        parser.RepairFile(source, target, &status, &progress, error);
    } catch (const mendarix::FileException&) {
        // File errors are the caller's to catch; the job does.
    }
    std::remove(target.c_str());
    return 0;
}
