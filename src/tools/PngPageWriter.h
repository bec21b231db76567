#pragma once

#include <cstddef>
#include <string>

namespace mendarix {

// Writes 8-bit RGB or gray rows as a PNG: zlib level 1 and the one Sub
// filter, since page images are read once and deleted (level 1 is four times
// cheaper than level 6 for files about a tenth larger; one filter twice as
// fast as trying all five). RGB rows without colour are written as gray.
// The file is written as PATH.part and renamed to path once whole.
// False on any failure, with no file left.
// abort, when given, is looked at before every row: once it is set the page
// is given up (the renderer's page limit covers the writing too).
bool WritePngPage(const std::string& path, const unsigned char* samples, int width, int height, int components,
                  std::ptrdiff_t stride, const volatile int* abort = nullptr);

}  // namespace mendarix
