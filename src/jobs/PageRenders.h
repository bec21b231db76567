#pragma once

#include <optional>
#include <string>
#include <vector>

#include "launch/ToolProtocol.h"

namespace mendarix {

// A low-resolution gray render of a page, as the assessing tools write them
// (binary PGM, 8 bits): what one engine shows of the page.
struct GrayRender {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;   // rows top to bottom, 0 black, 255 white
};

std::optional<GrayRender> ReadGrayPgm(const std::string& path);

// The page shows something: more than a trace of pixels that are not white (a
// white JPEG's noise, or a stray dot, is not content).
bool ShowsSomething(const GrayRender& render);

// Two engines drew the page alike: the same size, and ink in the same places
// (compared cell by cell on a coarse grid, so anti-aliasing and a pixel of
// rounding do not count). Two blank pages are alike.
bool DrawnAlike(const GrayRender& a, const GrayRender& b);

}  // namespace mendarix
