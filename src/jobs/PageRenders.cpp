#include "jobs/PageRenders.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace mendarix {
namespace {

constexpr unsigned char kInk = 230;        // darker than this is ink
constexpr int kPaper = 245;                // lighter than this is paper: a JPEG's 254 is no ink
constexpr double kLeastInkShare = 0.0005;  // of the page's pixels
constexpr int kCell = 8;                   // pixels a side of the cells compared
constexpr double kMostDifference = 0.3;    // share of the ink placed elsewhere

// Ink per cell of kCell x kCell pixels, on a grid of columns x rows cells
// laid over the render from its top left corner.
std::vector<double> CellInk(const GrayRender& render, int columns, int rows)
{
    std::vector<double> cells(static_cast<std::size_t>(columns) * rows, 0.0);
    for (int y = 0; y < render.height; ++y)
        for (int x = 0; x < render.width; ++x)
            cells[static_cast<std::size_t>(y / kCell) * columns + x / kCell] +=
                std::max(0, kPaper - render.pixels[static_cast<std::size_t>(y) * render.width + x]);
    return cells;
}

}  // namespace

std::optional<GrayRender> ReadGrayPgm(const std::string& path)
{
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in)
        return std::nullopt;
    GrayRender render;
    int maximum = 0;
    const bool header = std::fscanf(in, "P5 %d %d %d", &render.width, &render.height, &maximum) == 3 &&
                        std::fgetc(in) != EOF && maximum == 255 && render.width > 0 && render.height > 0 &&
                        render.width <= 1 << 14 && render.height <= 1 << 14;
    if (header) {
        render.pixels.resize(static_cast<std::size_t>(render.width) * render.height);
        if (std::fread(render.pixels.data(), 1, render.pixels.size(), in) != render.pixels.size())
            render.pixels.clear();
    }
    std::fclose(in);
    if (render.pixels.empty())
        return std::nullopt;
    return render;
}

bool ShowsSomething(const GrayRender& render)
{
    const auto ink = std::count_if(render.pixels.begin(), render.pixels.end(), [](unsigned char v) { return v < kInk; });
    return ink >= 2 && static_cast<double>(ink) >= kLeastInkShare * static_cast<double>(render.pixels.size());
}

bool DrawnAlike(const GrayRender& a, const GrayRender& b)
{
    const bool aShows = ShowsSomething(a), bShows = ShowsSomething(b);
    if (!aShows || !bShows)
        return aShows == bShows;
    if (std::abs(a.width - b.width) > 2 || std::abs(a.height - b.height) > 2)
        return false;
    const int columns = (std::max(a.width, b.width) + kCell - 1) / kCell;
    const int rows = (std::max(a.height, b.height) + kCell - 1) / kCell;
    const std::vector<double> inkA = CellInk(a, columns, rows), inkB = CellInk(b, columns, rows);
    // Where the ink lies, not how dark it is: engines scale images and smooth
    // text each their own way, but a page that lost its text or a picture
    // moves a share of its ink elsewhere.
    double totalA = 0, totalB = 0;
    for (std::size_t i = 0; i < inkA.size(); ++i) {
        totalA += inkA[i];
        totalB += inkB[i];
    }
    double moved = 0;
    for (std::size_t i = 0; i < inkA.size(); ++i)
        moved += std::abs(inkA[i] / totalA - inkB[i] / totalB);
    return moved / 2 <= kMostDifference;
}

}  // namespace mendarix
