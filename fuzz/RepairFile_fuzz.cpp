// libFuzzer target: the structural rebuild over arbitrary bytes.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "engine/CorvanePdfParser.h"

namespace {

// Counts what the engine tells, so that its progress calls are exercised too.
class CountingProgress : public mendarix::RepairProgress {
public:
    void Step(mendarix::RebuildStep) override { ++calls; }
    void Percent(int) override { ++calls; }
    int calls = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string folder = "/dev/shm/mendarix-fuzz-" + std::to_string(::getpid());
    [[maybe_unused]] static const int made = std::system(("mkdir -p " + folder).c_str());
    const std::string source = folder + "/source.pdf";
    const std::string target = folder + "/target.pdf";
    if (FILE* file = std::fopen(source.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    CountingProgress progress;
    mendarix::CCorvanePdfParser parser;
    const mendarix::StopToken never;
    parser.m_stop = &never;
    mendarix::RebuildFailure error = mendarix::RebuildFailure::None;
    try {
        parser.RepairFile(source, target, &progress, error);
    } catch (const mendarix::FileException&) {
        // File errors are the caller's to catch; the job does.
    }
    std::remove(target.c_str());
    return 0;
}
