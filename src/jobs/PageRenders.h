#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mendarix {

// The low-resolution renders the assessment judges pages by.
inline constexpr double kAssessDpi = 16.0;
// Pages looked at per candidate: every candidate costs each engine these pages'
// interpretation, a hundredth of a second or so a page of a typical manual.
// Twelve recommend as well as sixteen and twenty-four did on the calibration
// set (bench/recommendation_bench.sh), for some three quarters of the time.
inline constexpr int kMostAssessedPages = 12;

// The 0-based pages to look at: all of up to `most` pages; else `most` pages
// spread evenly, the first and the last among them.
std::vector<int> AssessedPages(int pages, int most = kMostAssessedPages);

// A low-resolution gray render of a page, as the assessing tools write them
// (binary PGM, 8 bits): what one engine shows of the page.
struct GrayRender {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;   // rows top to bottom, 0 black, 255 white
};

std::optional<GrayRender> ReadGrayPgm(const std::string& path);

// Where the assessing tools put a 0-based page's render in folder: "page-000001.pgm".
std::string RenderPath(const std::string& folder, int page);
// Where the thumbnails tool puts a 0-based page's picture in folder: "page-000001.png".
std::string PicturePath(const std::string& folder, int page);

// The page shows something: more than a trace of pixels that are not white (a
// white JPEG's noise, or a stray dot, is not content).
bool ShowsSomething(const GrayRender& render);

// Two engines drew the page alike: the same size, and ink in the same places
// (compared cell by cell on a coarse grid, so anti-aliasing and a pixel of
// rounding do not count). Two blank pages are alike.
bool DrawnAlike(const GrayRender& a, const GrayRender& b);

}  // namespace mendarix
