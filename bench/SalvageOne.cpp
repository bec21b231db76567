// bench_salvage REBUILT SALVAGE [SOURCE]: one salvage of a rebuilt file; prints
// wall seconds, the peak resident memory of the process in MB, the salvage's
// size in MB (0 when none was written), and whether it was given up.
#include <chrono>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

#include "engine/Salvage.h"

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: bench_salvage REBUILT SALVAGE [SOURCE]\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const mendarix::SalvageOutcome outcome = mendarix::WriteSalvage(argv[1], argv[2], argc == 4 ? argv[3] : "");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    struct stat info {};
    const double megabytes = outcome.written && ::stat(argv[2], &info) == 0 ? info.st_size / 1048576.0 : 0.0;
    std::printf("%.3f %.1f %.1f %s\n", seconds, usage.ru_maxrss / 1024.0, megabytes,
                outcome.overBudget ? "given-up" : outcome.written ? "written" : "none");
    return 0;
}
