// bench_object_streams FILE: rebuild time of an object-stream file, and the share
// of it that inflating its object streams takes (measured by inflating each
// /ObjStm stream of the file again on its own, with the engine's decoder).
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/CorvanePdfParser.h"
#include "engine/DictionaryEntries.h"
#include "engine/StreamDecode.h"

using namespace mendarix;

namespace {

// Uses the monotonic clock, so a change of system time during a run cannot skew an interval.
double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_object_streams FILE\n");
        return 2;
    }
    const std::string source = argv[1];
    const std::string target = source + ".rebuilt.pdf";
    mendarix::RebuildFailure error = mendarix::RebuildFailure::None;
    CCorvanePdfParser parser;
    auto start = std::chrono::steady_clock::now();
    const bool repaired = parser.RepairFile(source, target, nullptr, error);
    const double rebuild = SecondsSince(start);
    // Only the time is wanted, so the rebuilt file goes once the clock has been read.
    std::remove(target.c_str());

    std::ifstream in(source, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    double inflating = 0;
    std::size_t streams = 0, inflated = 0;
    for (std::size_t at = bytes.find("/Type /ObjStm"); at != std::string::npos; at = bytes.find("/Type /ObjStm", at + 1)) {
        const std::size_t objectStart = bytes.rfind(" obj", at);
        const std::size_t end = bytes.find("endstream", at);
        std::size_t dictionaryEnd = 0;
        // Starts eight bytes before " obj" to take in the object and generation numbers, as in "12
        // 0 obj"; the added 8 in the length makes the view stop right before "endstream".
        const std::string_view object = std::string_view(bytes).substr(objectStart - 8, end - objectStart + 8);
        // The entries are dropped; the call is made for the offset from which the stream keyword
        // is searched.
        ReadDictionaryEntries(object, &dictionaryEnd);
        std::size_t data = object.find("stream", dictionaryEnd) + 6;
        // Steps over the keyword's six letters, then its line end: two bytes for CR LF, one for a
        // lone LF.
        data += object[data] == '\r' ? 2 : 1;
        start = std::chrono::steady_clock::now();
        // Output is capped at 256 MiB a stream, and the clock covers the decoder alone, not the
        // search above.
        const auto decoded = Inflate(object.substr(data), 256u << 20);
        inflating += SecondsSince(start);
        ++streams;
        // A stream that fails to inflate still counts in the time and the number of streams, but
        // adds no bytes.
        inflated += decoded ? decoded->size() : 0;
    }
    std::printf("file %.1f MB, %zu object streams (%.1f MB inflated)\n", bytes.size() / 1048576.0, streams,
                inflated / 1048576.0);
    // With a rebuild of 2.0 s and 0.5 s of inflating this prints 25%; a zero rebuild time prints
    // 0%.
    std::printf("rebuild %.3f s (%s), inflating %.3f s = %.0f%% of it\n", rebuild, repaired ? "Done" : std::string(mendarix::FailureText(error)).c_str(),
                inflating, rebuild > 0 ? 100 * inflating / rebuild : 0.0);
    return repaired ? 0 : 1;
}
