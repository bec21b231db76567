/*
 * Writes gray page renders as PGM files, reads the tool's arguments, measures a candidate's time
 * and prints the output lines. WriteAssessRenderOf shrinks a page in memory and hands the result
 * to WriteGrayPgm, so both kinds of render share one file format. The Print functions get their
 * text from the launch helpers and pass it to Say, which flushes each line.
 */
#include "tools/AssessOutput.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>

#include "launch/AssessLines.h"
#include "launch/ToolProtocol.h"

namespace mendarix {

bool WriteGrayPgm(const std::string& path, const unsigned char* samples, int width, int height, std::ptrdiff_t stride)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    bool written = std::fprintf(out, "P5\n%d %d\n255\n", width, height) > 0;
    // Only width bytes of each row are written: stride may be larger, and its padding must not
    // reach the file.
    for (int y = 0; written && y < height; ++y)
        written = std::fwrite(samples + y * stride, 1, static_cast<std::size_t>(width), out) ==
                  static_cast<std::size_t>(width);
    // fclose stands on the left of && so that it runs even after a failed write. It can fail
    // itself when the last buffered bytes do not fit on the disk, and the partial file is then
    // removed.
    written = std::fclose(out) == 0 && written;
    if (!written)
        std::remove(path.c_str());
    return written;
}

bool WriteAssessRenderOf(const std::string& path, const unsigned char* samples, int width, int height,
                         int components, std::ptrdiff_t stride)
{
    const double scale = kAssessDpi / 72.0;
    const int smallWidth = std::max(1, static_cast<int>(std::lround(width * scale)));
    const int smallHeight = std::max(1, static_cast<int>(std::lround(height * scale)));
    // Sums of gray (RGB weighted as for luminance) per small pixel, and how
    // many pixels of the page each one covers.
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(smallWidth) * smallHeight, 0);
    std::vector<std::uint32_t> counts(sums.size(), 0);
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = samples + y * stride;
        // Scales y down to its small row: with height 100 and smallHeight 50, rows 0 and 1 go to
        // row 0 and row 99 to row 49. As y < height, the result stays below smallHeight.
        const std::size_t smallRow = static_cast<std::size_t>(static_cast<long long>(y) * smallHeight / height) * smallWidth;
        for (int x = 0; x < width; ++x) {
            const unsigned char* pixel = row + static_cast<std::ptrdiff_t>(x) * components;
            // The weights add up to 256, so white stays white: 255 * 256 >> 8 = 255. With fewer
            // than three components the first sample is taken as gray.
            const unsigned gray = components >= 3 ? (77u * pixel[0] + 150u * pixel[1] + 29u * pixel[2]) >> 8 : pixel[0];
            const std::size_t at = smallRow + static_cast<std::size_t>(static_cast<long long>(x) * smallWidth / width);
            sums[at] += gray;
            ++counts[at];
        }
    }
    std::vector<unsigned char> small(sums.size());
    // A small pixel that no page pixel fell on has a count of 0; it becomes white instead of
    // dividing by zero.
    for (std::size_t i = 0; i < small.size(); ++i)
        small[i] = static_cast<unsigned char>(counts[i] ? sums[i] / counts[i] : 255);
    return WriteGrayPgm(path, small.data(), smallWidth, smallHeight, smallWidth);
}

bool ReadAssessArguments(int argc, char** argv, const char* tool, std::vector<AssessTarget>& targets)
{
    targets.clear();
    if (argc == 2) {
        targets.push_back({argv[1], ""});
        return true;
    }
    // argc includes the tool's name, so whole pairs make it odd: 5 is two pairs, while 4 leaves a
    // file without its folder.
    if (argc < 3 || argc % 2 != 1) {
        std::fprintf(stderr, "usage: %s FILE [RENDERS-FOLDER]\n       %s FILE RENDERS-FOLDER FILE RENDERS-FOLDER...\n",
                     tool, tool);
        return false;
    }
    for (int at = 1; at + 1 < argc; at += 2)
        targets.push_back({argv[at], argv[at + 1]});
    return true;
}

CandidateClock::CandidateClock()
{
    const char* text = std::getenv(kCandidateSecondsVariable);
    const long seconds = text && *text ? std::strtol(text, nullptr, 10) : 0;
    // Text that is no number reads as 0, and like a negative value it means no limit.
    m_limited = seconds > 0;
    m_end = std::chrono::steady_clock::now() + std::chrono::seconds(m_limited ? seconds : 0);
}

bool CandidateClock::Over() const
{
    return m_limited && std::chrono::steady_clock::now() >= m_end;
}

std::vector<int> WithoutSkippedPages(std::vector<int> pages)
{
    const std::set<int> skipped = SkippedPagesFromEnvironment();
    std::erase_if(pages, [&](int page) { return skipped.count(page) != 0; });
    return pages;
}

namespace {

void Say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    // Output to a pipe is buffered in blocks; without the flush, a tool that ends abruptly would
    // lose lines it had already printed.
    std::fflush(stdout);
}

}  // namespace

void PrintProtocol(const char* tool)
{
    Say(ProtocolLine(tool));
}

void PrintOpened(int candidate, bool opens, int pages, bool sampled)
{
    Say(OpenedLine(candidate, opens, pages, sampled));
}

void PrintPage(int candidate, int page, long long textCharacters, int complaints)
{
    Say(PageLine(candidate, page, textCharacters, complaints));
}

void PrintDone(int candidate, int warnings)
{
    Say(DoneLine(candidate, warnings));
}

}  // namespace mendarix
