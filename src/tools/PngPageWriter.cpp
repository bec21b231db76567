#include "tools/PngPageWriter.h"

#include <csetjmp>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <png.h>
#include <vector>

namespace mendarix {

namespace {

// True when every pixel of an RGB page has its three samples alike: a page
// without colour, written with one component (and made a one-component JPEG
// after, a third of the size).
bool WithoutColour(const unsigned char* samples, int width, int height, int components, std::ptrdiff_t stride)
{
    if (components != 3)
        return false;
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = samples + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x, row += 3)
            if (row[0] != row[1] || row[1] != row[2])
                return false;
    }
    return true;
}

// The rows written to file; its own frame for libpng's longjmp, which leaves
// no local of the caller's in doubt.
bool WriteRows(std::FILE* file, const unsigned char* samples, int width, int height, int components,
               std::ptrdiff_t stride, bool gray, const volatile int* abort)
{
    std::vector<unsigned char> grayRow(gray ? static_cast<std::size_t>(width) : 0);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    volatile bool written = false;
    if (info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_set_compression_level(png, 1);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     components == 1 || gray ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
        png_write_info(png, info);
        int y = 0;
        for (; y < height && !(abort && *abort); ++y) {
            const unsigned char* row = samples + static_cast<std::ptrdiff_t>(y) * stride;
            if (gray) {
                for (int x = 0; x < width; ++x)
                    grayRow[static_cast<std::size_t>(x)] = row[3 * x];
                row = grayRow.data();
            }
            png_write_row(png, const_cast<unsigned char*>(row));
        }
        if (y == height) {
            png_write_end(png, nullptr);
            written = true;
        }
    }
    png_destroy_write_struct(&png, &info);
    return written;
}

}  // namespace

bool WritePngPage(const std::string& path, const unsigned char* samples, int width, int height, int components,
                  std::ptrdiff_t stride, const volatile int* abort)
{
    // Written whole under a name of its own, then renamed: a tool ended while
    // it writes never leaves half a page under the page's name.
    const std::string part = path + ".part";
    // Opened as a file of this user's own, never through a link: what it
    // removes on a failure is only ever what it wrote.
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    struct stat info {};
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())) {
        ::close(fd);
        return false;
    }
    std::FILE* file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!file) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    const bool gray = WithoutColour(samples, width, height, components, stride);
    bool written = WriteRows(file, samples, width, height, components, stride, gray, abort);
    written = std::fclose(file) == 0 && written && std::rename(part.c_str(), path.c_str()) == 0;
    if (!written)
        std::remove(part.c_str());
    return written;
}

}  // namespace mendarix
