// mendarix-thumbnails FILE FOLDER WIDTH HEIGHT PAGE...: pictures of a PDF's
// pages for the window's side-by-side view of a file's candidates. Each
// 0-based PAGE is drawn in colour to fit WIDTH x HEIGHT pixels and written
// into FOLDER as page-000001.png (1-based, as the assessment names its
// renders), under a temporary name first; a line says so once the picture is
// there ({"page":N}, 1-based, after the protocol line), so the window shows
// each as it comes. A
// page that is missing, fails or takes longer than the per-page limit
// (MENDARIX_PAGE_SECONDS) is passed over. A process of its own: a damaged
// candidate must not take the window down.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <mupdf/fitz.h>

#include "tools/MupdfTools.h"
#include "launch/ToolProtocol.h"
#include "tools/PageRender.h"
#include "tools/PageWatchdog.h"
#include "launch/RenderLines.h"
#include "tools/PngPageWriter.h"

namespace {

constexpr long long kMostPixels = 4ll << 20;
constexpr int kLargestSide = 2048;

// The page scaled to fit the box, keeping its shape.
void DrawPage(fz_context* ctx, fz_document* doc, int number, int width, int height, const std::string& path,
              mendarix::PageWatchdog& watchdog)
{
    fz_page* page = nullptr;
    fz_pixmap* pixmap = nullptr;
    fz_var(page);
    fz_var(pixmap);
    fz_cookie cookie {};
    watchdog.Arm(&cookie, number);
    fz_try(ctx)
    {
        page = fz_load_page(ctx, doc, number);
        const fz_rect bounds = fz_bound_page(ctx, page);
        const float pageWidth = bounds.x1 - bounds.x0, pageHeight = bounds.y1 - bounds.y0;
        if (pageWidth < 1 || pageHeight < 1)
            fz_throw(ctx, FZ_ERROR_GENERIC, "empty page");
        const float scale = std::min(width / pageWidth, height / pageHeight);
        pixmap = mendarix::RenderPageToPixmap(ctx, page, fz_scale(scale, scale), fz_device_rgb(ctx), kMostPixels,
                                              &cookie);
        if (mendarix::WritePngPage(path, fz_pixmap_samples(ctx, pixmap), fz_pixmap_width(ctx, pixmap),
                                   fz_pixmap_height(ctx, pixmap), fz_pixmap_components(ctx, pixmap),
                                   fz_pixmap_stride(ctx, pixmap), &cookie.abort)) {
            std::puts(mendarix::PageDoneLine(number).c_str());
            std::fflush(stdout);
        }
    }
    fz_always(ctx)
    {
        watchdog.Disarm();
        fz_drop_pixmap(ctx, pixmap);
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx) {}
}

int Side(const char* text)
{
    const long side = std::strtol(text, nullptr, 10);
    return side < 1 || side > kLargestSide ? 0 : static_cast<int>(side);
}

}  // namespace

int ThumbnailsMain(int argc, char** argv)
{
    const int width = argc > 4 ? Side(argv[3]) : 0, height = argc > 4 ? Side(argv[4]) : 0;
    if (argc < 6 || width == 0 || height == 0) {
        std::fprintf(stderr, "usage: mendarix-thumbnails FILE FOLDER WIDTH HEIGHT PAGE...\n");
        return 2;
    }
    const std::string folder = argv[2];
    std::puts(mendarix::ProtocolLine(mendarix::kThumbnailsTool).c_str());
    std::fflush(stdout);
    mendarix::PageWatchdog watchdog(mendarix::PageLimitFromEnvironment());
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx)
        return 1;
    int pages = 0;
    fz_document* doc = mendarix::OpenDocument(ctx, argv[1], pages);
    if (!doc) {
        fz_drop_context(ctx);
        return 1;
    }
    for (int i = 5; i < argc; ++i) {
        char* end = nullptr;
        const long page = std::strtol(argv[i], &end, 10);
        if (*end == '\0' && page >= 0 && page < pages)
            DrawPage(ctx, doc, static_cast<int>(page), width, height, mendarix::PicturePath(folder, static_cast<int>(page)),
                     watchdog);
    }
    fz_drop_document(ctx, doc);
    fz_drop_context(ctx);
    return 0;
}
