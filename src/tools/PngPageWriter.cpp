/*
 * Streams the caller's pixel rows through libpng into a file, one row at a time, and reports
 * success only when the last row, the PNG trailer and the closing of the file have all worked.
 * Failures and aborts after the file is opened share one cleanup path.
 */
#include "tools/PngPageWriter.h"

#include <csetjmp>
#include <cstdio>
#include <png.h>

namespace mendarix {

bool WritePngPage(const std::string& path, const unsigned char* samples, int width, int height, int components,
                  std::ptrdiff_t stride, const volatile int* abort)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool written = false;
    // libpng reports errors by jumping back here with a nonzero value, which skips the block and
    // leaves written false.
    if (info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_set_compression_level(png, 1);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     components == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
        png_write_info(png, info);
        int y = 0;
        for (; y < height && !(abort && *abort); ++y)
            png_write_row(png, samples + static_cast<std::ptrdiff_t>(y) * stride);
        // An abort leaves y below height, so the PNG is not finished and counts as failed.
        if (y == height) {
            png_write_end(png, nullptr);
            written = true;
        }
    }
    png_destroy_write_struct(&png, &info);
    // fclose comes first in the expression so that it runs even after a failure; it also flushes
    // the last buffered bytes, so a full disk can still show up here.
    written = std::fclose(file) == 0 && written;
    if (!written)
        std::remove(path.c_str());
    return written;
}

}  // namespace mendarix
