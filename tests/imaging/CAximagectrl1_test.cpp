#include <gtest/gtest.h>

#include <functional>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "imaging/CAximagectrl1.h"
#include "imaging/DClgAximage.h"
#include "TestSupport.h"

namespace mendarix {
namespace {

// Writes a width x height PNG of the given libpng format, pixels in a gradient.
void WritePng(const std::string& path, int width, int height, png_uint_32 format)
{
    // The simplified libpng API wants a zeroed structure with the version set before it is used.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = format;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<png_byte>(i * 7);
    // A row stride of 0 means tightly packed rows. A failed ASSERT leaves only this helper, so the
    // calling test goes on.
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr)) << image.message;
}

TEST(CAximagectrl1, LoadsPngsAndSavesJpegsOfTheRightKind)
{
    struct Case {
        const char* what;
        png_uint_32 format;
        int bits;
    } cases[] = {
        {"gray", PNG_FORMAT_GRAY, 8},
        {"gray with alpha", PNG_FORMAT_GA, 8},
        {"RGB", PNG_FORMAT_RGB, 24},
        {"RGB with alpha", PNG_FORMAT_RGBA, 32},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        CAximagectrl1 control;
        WritePng(dir / "page.png", 37, 23, c.format);
        ASSERT_EQ(control.Load(dir / "page.png", control.TypeCode("png")), 1) << c.what << ": " << control.LastError();
        EXPECT_EQ(control.BitsPerPixel(), c.bits) << c.what;
        EXPECT_EQ(control.Width(), 37);
        EXPECT_EQ(control.Height(), 23);
        control.SetQuality(100);
        const std::string jpeg = dir / (std::string(c.what) + ".jpeg");   // a new file each: never one that was there
        ASSERT_EQ(control.Save(jpeg, control.TypeCode("jpeg")), 1) << c.what;
        // Read back: a gray page must be a one-component JPEG, others three.
        CAximagectrl1 check;
        ASSERT_EQ(check.Load(jpeg, check.TypeCode("jpeg")), 1) << c.what;
        EXPECT_EQ(check.BitsPerPixel() == 8, c.bits == 8) << c.what;
        EXPECT_EQ(check.Width(), 37);
        EXPECT_EQ(check.Height(), 23);
    }
}

TEST(CAximagectrl1, FailuresAreReportedNotThrown)
{
    test::TempDir dir;
    test::WriteFile(dir / "not.png", "%PDF-1.4 this is no image");
    CAximagectrl1 control;
    EXPECT_EQ(control.TypeCode("tiff"), 0);
    EXPECT_EQ(control.Load(dir / "not.png", control.TypeCode("png")), 0);
    EXPECT_FALSE(control.LastError().empty());
    EXPECT_EQ(control.Load(dir / "missing.png", control.TypeCode("png")), 0);
    EXPECT_EQ(control.Save(dir / "out.jpeg", control.TypeCode("jpeg")), 0) << "nothing is loaded";
    WritePng(dir / "page.png", 4, 4, PNG_FORMAT_RGB);
    ASSERT_EQ(control.Load(dir / "page.png", control.TypeCode("png")), 1);
    EXPECT_EQ(control.Save(dir / "missing/out.jpeg", control.TypeCode("jpeg")), 0);
    EXPECT_EQ(control.Save(dir / "out.png", control.TypeCode("png")), 0) << "only JPEGs are written";
    // A name that is taken, by a file or a link, is never written through nor removed.
    test::WriteFile(dir / "theirs.jpeg", "kept");
    ASSERT_EQ(::symlink((dir / "theirs.jpeg").c_str(), (dir / "link.jpeg").c_str()), 0);
    for (const char* taken : {"theirs.jpeg", "link.jpeg"})
        EXPECT_EQ(control.Save(dir / taken, control.TypeCode("jpeg")), 0) << taken;
    EXPECT_EQ(test::ReadFile(dir / "theirs.jpeg"), "kept");
    EXPECT_TRUE(test::Exists(dir / "link.jpeg"));
}

// A PNG header claiming 100,000 x 100,000 pixels (40 GB of RGB) is refused before
// anything is allocated.
TEST(CAximagectrl1, AbsurdDimensionsAreRefused)
{
    // A PNG chunk is a big-endian data length, the type, the data and a CRC over type and data but
    // not the length. The CRC must be right, or the file could be refused for that and not for its
    // size.
    auto chunk = [](const std::string& type, const std::string& data) {
        std::string bytes;
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += static_cast<char>((data.size() >> shift) & 0xFF);
        const std::string body = type + data;
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
        bytes += body;
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += static_cast<char>((crc >> shift) & 0xFF);
        return bytes;
    };
    const std::string side("\x00\x01\x86\xA0", 4);   // 100000
    // The header says 8 bits per sample, RGB, not interlaced; the image data is a valid zlib
    // stream of no bytes.
    const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) +
                            chunk("IHDR", side + side + std::string("\x08\x02\x00\x00\x00", 5)) +
                            chunk("IDAT", std::string("\x78\x9C\x03\x00\x00\x00\x00\x01", 8)) + chunk("IEND", "");
    test::TempDir dir;
    test::WriteFile(dir / "huge.png", png);
    CAximagectrl1 control;
    EXPECT_EQ(control.Load(dir / "huge.png", control.TypeCode("png")), 0);
    EXPECT_FALSE(control.LastError().empty());
    EXPECT_EQ(control.Width(), 0);
}

// The image-only PDF of real pages, made ready on four threads ahead of the
// writing, is the file one thread writes, byte for byte, the page that cannot
// be read left out in both; and a stop between two pages leaves none of the
// JPEGs made ahead of it behind.
TEST(DClgAximage, PagesMadeReadySideBySideGiveTheSameFile)
{
    test::TempDir dir;
    ASSERT_EQ(::mkdir((dir / "pages").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((dir / "temp").c_str(), 0700), 0);
    std::vector<std::string> pages;
    for (int page = 0; page < 9; ++page) {
        pages.push_back(dir / ("pages/" + std::to_string(page) + ".png"));
        WritePng(pages.back(), 20 + 7 * page, 30 + page, page % 3 ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY);
    }
    test::WriteFile(pages[4], "no PNG");
    auto write = [&](int threads, const std::string& out, std::function<bool()> stop = nullptr) {
        DClgAximage writer(dir / "temp/");
        writer.m_pageImages = pages;
        writer.m_threads = threads;
        writer.m_stopRequested = std::move(stop);
        const bool written = writer.WriteImagePdf(out, "", "");
        return written ? writer.PagesWritten() : 0;
    };
    EXPECT_EQ(write(1, dir / "one.pdf"), 8u);
    EXPECT_EQ(write(4, dir / "four.pdf"), 8u);
    EXPECT_EQ(test::ReadFile(dir / "four.pdf"), test::ReadFile(dir / "one.pdf"));
    EXPECT_EQ(test::Output("qpdf --show-npages " + dir / "four.pdf"), "8\n");
    int asked = 0;
    EXPECT_EQ(write(4, dir / "stopped.pdf", [&] { return ++asked > 2; }), 0u);
    EXPECT_EQ(test::Entries(dir / "temp"), std::vector<std::string>()) << "no JPEG made ahead is left";
}

}  // namespace
}  // namespace mendarix
