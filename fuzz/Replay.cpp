// Runs a fuzz target without libFuzzer, as the test suite does under the
// sanitizers: every seed in FOLDER, then COUNT inputs mutated from them (a
// fixed pseudo-random sequence, so a failure comes back on the next run).
// A fault shows as the sanitizers' report and a non-zero exit.
// Usage: fuzz_replay_TARGET FOLDER [COUNT]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void Run(const std::string& input)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

// A few byte flips, insertions, deletions and copies, as a fuzzer's first mutations are.
std::string Mutated(std::string input, std::mt19937& random)
{
    const int edits = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < edits; ++i) {
        const std::size_t at = input.empty() ? 0 : random() % input.size();
        switch (random() % 4) {
        case 0:
            if (!input.empty())
                input[at] = static_cast<char>(random());
            break;
        case 1:
            input.insert(at, 1 + random() % 4, static_cast<char>(random()));
            break;
        case 2:
            input.erase(at, 1 + random() % 16);
            break;
        default:
            if (!input.empty())
                input.insert(at, input.substr(random() % input.size(), 1 + random() % 64));
            break;
        }
    }
    return input;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [COUNT]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const long count = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 1000;
    std::vector<std::string> seeds;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.') {
                std::ifstream in(folder + "/" + entry->d_name, std::ios::binary);
                seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        ::closedir(dir);
    }
    if (seeds.empty()) {
        std::fprintf(stderr, "%s: no seed in %s\n", argv[0], folder.c_str());
        return 2;
    }
    for (const std::string& seed : seeds)
        Run(seed);
    std::mt19937 random(20261214);
    for (long i = 0; i < count; ++i)
        Run(Mutated(seeds[random() % seeds.size()], random));
    std::printf("%zu seeds and %ld mutations, no fault\n", seeds.size(), count);
    return 0;
}
