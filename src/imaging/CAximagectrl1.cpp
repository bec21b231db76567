/*
 * Decodes PNG files through libpng's simplified interface and JPEG files through libjpeg into one
 * buffer of 8-bit samples, and writes that buffer out as JPEG. Load clears the earlier image, then
 * picks the decoder by type code; Save needs the pixels a successful Load left. Rows lie in
 * m_pixels without padding, width times components bytes each, and both the decoders and WriteJpeg
 * count on that. Fail keeps the error text and returns 0, which the bool methods pass on as false.
 */
#include "imaging/CAximagectrl1.h"

#include <csetjmp>
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <memory>

#include <jpeglib.h>
#include <png.h>

namespace mendarix {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// libjpeg reports errors through a callback that must not return.
struct JpegError {
    // Must stay the first member: OnJpegError turns libjpeg's pointer to it back into a JpegError.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr info)
{
    auto* error = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, error->message);
    // Lands at the setjmp of LoadJpeg or WriteJpeg, whichever is running. The message is formatted
    // before the jump, while the codec object is still intact.
    std::longjmp(error->jump, 1);
}

}  // namespace

int CAximagectrl1::TypeCode(const std::string& typeName)
{
    // The comparison is exact: "PNG" or ".png" gives 0, which Load refuses.
    if (typeName == "png")
        return kTypePng;
    if (typeName == "jpeg" || typeName == "jpg")
        return kTypeJpeg;
    return 0;
}

int CAximagectrl1::Fail(const std::string& error)
{
    m_lastError = error;
    return 0;
}

int CAximagectrl1::Load(const std::string& path, int typeCode)
{
    m_pixels.clear();
    m_width = m_height = m_bitsPerPixel = m_components = 0;
    const bool loaded = typeCode == kTypePng ? LoadPng(path) : typeCode == kTypeJpeg ? LoadJpeg(path) : false;
    // A decoder may fail after it has sized the buffer or set the components, so everything is
    // cleared again. Its error text stays; only an unknown type, for which no decoder ran, gets
    // its text here.
    if (!loaded) {
        m_pixels.clear();
        m_width = m_height = m_bitsPerPixel = m_components = 0;
        if (typeCode != kTypePng && typeCode != kTypeJpeg)
            m_lastError = "unknown file type";
        return 0;
    }
    return 1;
}

bool CAximagectrl1::LoadPng(const std::string& path)
{
    File file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return Fail("cannot open " + path);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_stdio(&image, file.get()))
        return Fail(image.message);
    // The product is taken in 64 bits: 65536 by 65536 would wrap to 0 in 32. The side limits make
    // the later casts to int fit.
    if (image.width == 0 || image.height == 0 || std::uint64_t{image.width} * image.height > kMaxPixels ||
        image.width > 0x7fffffff || image.height > 0x7fffffff) {
        png_image_free(&image);
        return Fail("image too large");
    }
    // Gray stays gray; alpha is laid on a white background.
    const bool gray = (image.format & PNG_FORMAT_FLAG_COLOR) == 0;
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // Set before the buffer is sized, as PNG_IMAGE_SIZE and the final read both go by this format.
    // A 10 by 4 colour image needs 10 * 4 * 3 = 120 bytes.
    image.format = gray ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
    m_components = gray ? 1 : 3;
    m_pixels.resize(PNG_IMAGE_SIZE(image));
    png_color background{255, 255, 255};
    if (!png_image_finish_read(&image, alpha ? &background : nullptr, m_pixels.data(), 0, nullptr))
        return Fail(image.message);
    m_width = static_cast<int>(image.width);
    m_height = static_cast<int>(image.height);
    // Tells of the source, not the buffer: colour with alpha counts as 32 although three bytes a
    // pixel are kept.
    m_bitsPerPixel = gray ? 8 : (alpha ? 32 : 24);
    return true;
}

bool CAximagectrl1::LoadJpeg(const std::string& path)
{
    File file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return Fail("cannot open " + path);
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    // The first pass returns 0 and goes on; a libjpeg error comes back here with 1. It has to
    // stand before jpeg_create_decompress, which can report errors itself.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return Fail(error.message);
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file.get());
    jpeg_read_header(&info, TRUE);
    const bool gray = info.jpeg_color_space == JCS_GRAYSCALE;
    // Belongs between jpeg_read_header, which sets a default here, and jpeg_start_decompress,
    // which fixes the output form.
    info.out_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    if (std::uint64_t{info.image_width} * info.image_height > kMaxPixels) {
        jpeg_destroy_decompress(&info);
        return Fail("image too large");
    }
    jpeg_start_decompress(&info);
    m_components = info.output_components;
    const std::size_t stride = std::size_t{info.output_width} * static_cast<std::size_t>(m_components);
    m_pixels.resize(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        // libjpeg advances output_scanline itself. For 640 RGB pixels the stride is 1920, so row 2
        // starts at byte 3840.
        JSAMPROW row = m_pixels.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    m_width = static_cast<int>(info.output_width);
    m_height = static_cast<int>(info.output_height);
    m_bitsPerPixel = gray ? 8 : 24;
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

int CAximagectrl1::Save(const std::string& path, int typeCode)
{
    if (m_pixels.empty())
        return Fail("no image loaded");
    if (typeCode != kTypeJpeg)
        return Fail("only JPEG files can be saved");
    return SaveJpeg(path) ? 1 : 0;
}

bool CAximagectrl1::SaveJpeg(const std::string& path)
{
    // A new file of its own, never one that was there nor through a link; on
    // a failure it is removed again, and nothing else is.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // On success the File owns the descriptor and closes it; if fdopen fails, the descriptor is
    // still ours to close.
    File file(fd >= 0 ? ::fdopen(fd, "wb") : nullptr);
    if (!file) {
        if (fd >= 0) {
            ::close(fd);
            ::unlink(path.c_str());
        }
        return Fail("cannot create " + path);
    }
    const bool saved = WriteJpeg(file.get(), path);
    if (!saved)
        ::unlink(path.c_str());
    return saved;
}

bool CAximagectrl1::WriteJpeg(std::FILE* out, const std::string& path)
{
    jpeg_compress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        return Fail(error.message);
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = static_cast<JDIMENSION>(m_width);
    info.image_height = static_cast<JDIMENSION>(m_height);
    info.input_components = m_components;
    info.in_color_space = m_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // Chooses the file's colour space from in_color_space, which must therefore be set already. It
    // also resets the quality, so jpeg_set_quality has to follow.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, m_quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const std::size_t stride = std::size_t(m_width) * static_cast<std::size_t>(m_components);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = m_pixels.data() + stride * info.next_scanline;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Flushed here so that a full disk is still reported, since FileCloser drops the result of
    // fclose.
    if (std::fflush(out) != 0 || std::ferror(out))
        return Fail("cannot write " + path);
    return true;
}

}  // namespace mendarix
