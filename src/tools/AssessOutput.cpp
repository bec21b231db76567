#include "AssessOutput.h"

namespace mendarix {

std::vector<int> AssessedPages(int pages, int most)
{
    std::vector<int> chosen;
    if (pages <= most) {
        for (int page = 0; page < pages; ++page)
            chosen.push_back(page);
        return chosen;
    }
    for (int i = 0; i < most; ++i)
        chosen.push_back(static_cast<int>(static_cast<long long>(i) * (pages - 1) / (most - 1)));
    return chosen;
}

bool WriteGrayPgm(const std::string& path, const unsigned char* samples, int width, int height, std::ptrdiff_t stride)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    bool written = std::fprintf(out, "P5\n%d %d\n255\n", width, height) > 0;
    for (int y = 0; written && y < height; ++y)
        written = std::fwrite(samples + y * stride, 1, static_cast<std::size_t>(width), out) ==
                  static_cast<std::size_t>(width);
    written = std::fclose(out) == 0 && written;
    if (!written)
        std::remove(path.c_str());
    return written;
}

bool ReadAssessArguments(int argc, char** argv, const char* tool, std::string& file, std::string& renders)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s FILE [RENDERS-FOLDER]\n", tool);
        return false;
    }
    file = argv[1];
    renders = argc == 3 ? argv[2] : "";
    return true;
}

void PrintOpened(bool opens, int pages, bool sampled)
{
    std::printf("{\"opens\":%s,\"pages\":%d,\"sampled\":%s}\n", opens ? "true" : "false", pages,
                sampled ? "true" : "false");
    std::fflush(stdout);
}

void PrintPage(int page, long long textCharacters)
{
    std::printf("{\"page\":%d,\"text\":%lld}\n", page + 1, textCharacters);
    std::fflush(stdout);
}

void PrintDone(int warnings)
{
    std::printf("{\"done\":true,\"warnings\":%d}\n", warnings);
    std::fflush(stdout);
}

}  // namespace mendarix
