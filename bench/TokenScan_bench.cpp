// Token scan throughput (MB/s): the whole rebuild run over a PDF-like file that
// holds many tokens but no " obj", so the scan is all the work there is.
// Once with a no-op yield, once with the stop flag the engine's child process yields on.
#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "engine/CorvanePdfParser.h"

using namespace mendarix;

namespace {

constexpr std::size_t kFileSize = 128u << 20;
constexpr const char* kTarget = "/tmp/mendarix-bench-scan-out.pdf";

const std::string& SampleFile()
{
    static const std::string path = [] {
        std::string p = "/tmp/mendarix-bench-scan.pdf";
        std::mt19937 random(7);
        std::string bytes = "%PDF-1.7\n";
        const std::string dictionary =
            "<< /Type /Page /Parent 3 0 R /Resources << /Font << /F1 5 0 R >> /ProcSet [/PDF /Text] >> "
            "/MediaBox [0 0 612 792] /Contents 6 0 R >>\nendobj\n";
        while (bytes.size() < kFileSize) {
            bytes += dictionary;
            // Stream data: mostly compressed (random) bytes.
            for (int i = 0; i < 4000; ++i)
                bytes += static_cast<char>(random());
            bytes += "\nendstream\nendobj\n";
        }
        for (std::size_t p = bytes.find(" obj"); p != std::string::npos; p = bytes.find(" obj", p))
            bytes[p] = '_';
        std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return p;
    }();
    return path;
}

// As the engine's child process runs it: with the stop token its SIGTERM
// handler sets, polled once per window of the scan.
void BM_Scan(benchmark::State& state)
{
    const std::string& source = SampleFile();
    const StopToken stop;
    for (auto _ : state) {
        CCorvanePdfParser parser;
        parser.m_stop = &stop;
        RebuildFailure error = RebuildFailure::None;
        std::remove(kTarget);   // the rebuild never writes over an existing file
        parser.RepairFile(source, kTarget, nullptr, error);
        benchmark::DoNotOptimize(parser.Marks().m_lstEndObjEnds.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kFileSize));
}

}  // namespace

BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_MAIN();
