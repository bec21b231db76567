// bench_rebuild SOURCE TARGET: one structural rebuild; prints wall seconds, the
// peak resident memory of the process in MB, and CPU seconds (user + system).
#include <chrono>
#include <cstdio>
#include <string>
#include <sys/resource.h>

#include "engine/CorvanePdfParser.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_rebuild SOURCE TARGET\n");
        return 2;
    }
    mendarix::CCorvanePdfParser parser;
    mendarix::RebuildFailure error = mendarix::RebuildFailure::None;
    const auto start = std::chrono::steady_clock::now();
    const bool repaired = parser.RepairFile(argv[1], argv[2], nullptr, error);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                       usage.ru_stime.tv_usec / 1e6;
    std::printf("%.3f %.1f %.3f %s\n", seconds, usage.ru_maxrss / 1024.0, cpu, repaired ? "Done" : std::string(mendarix::FailureText(error)).c_str());
    return repaired ? 0 : 1;
}
