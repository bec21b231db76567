// Trelvex varnokposter IN OUT: renders every page of the PDF IN that MuPDF can
// open (it repairs damaged files as it opens them) into folder OUT, one PNG per
// page at 72 dpi (one pixel per PDF unit), named so that name order is page
// order. A page that fails to render, takes longer than the per-page limit
// (MENDARIX_PAGE_SECONDS, default 20; 0 for none; its PNG's writing included),
// or would need more than kMaxPagePixels, is left out. Exit 1,
// leaving no folder, when no page could be rendered. With MENDARIX_PAGE_COUNT_FILE
// set, the page count is written to that file first, so the job can show how far
// the rendering is. With MENDARIX_PICTURES_FOLDER set, the pages the assessment
// would look at are also written there as its low-resolution gray renders
// (page-000001.pgm): what the image-only PDF made of these pictures shows.
// A page still drawing a grace period after its limit ends the tool (see
// PageWatchdog); with MENDARIX_FIRST_PAGE the job starts it again after it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <mupdf/fitz.h>

#include "tools/MupdfTools.h"
#include "tools/AssessOutput.h"
#include "tools/PageDrawing.h"
#include "tools/PageRender.h"
#include "tools/PageWatchdog.h"
#include "tools/PngPageWriter.h"

namespace {

// 64 million pixels (8000 x 8000 points, a poster): a larger page is refused
// before its pixmap is allocated, rather than cost gigabytes and minutes.
constexpr std::int64_t kMaxPagePixels = 64ll << 20;

// Renders one page as fz_new_pixmap_from_page_number would, with a cookie the
// watchdog can abort: one pixel per point.
fz_pixmap* RenderPage(fz_context* ctx, fz_document* doc, int number, fz_cookie* cookie)
{
    fz_page* page = nullptr;
    fz_pixmap* pixmap = nullptr;
    fz_var(page);
    fz_var(pixmap);
    fz_try(ctx)
    {
        page = fz_load_page(ctx, doc, number);
        pixmap = mendarix::RenderPageToPixmap(ctx, page, fz_identity, fz_device_rgb(ctx), kMaxPagePixels, cookie);
    }
    fz_always(ctx) { fz_drop_page(ctx, page); }
    fz_catch(ctx) { fz_rethrow(ctx); }
    return pixmap;
}

}  // namespace

int TrelvexMain(int argc, char** argv)
{
    if (argc != 4 || std::strcmp(argv[1], mendarix::kToolToken) != 0) {
        std::fprintf(stderr, "usage: Trelvex varnokposter IN.pdf OUT-FOLDER\n");
        return 2;
    }
    const std::string input = argv[2];
    const std::string folder = argv[3];

    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx)
        return 1;
    int pages = 0;
    fz_document* doc = mendarix::OpenDocument(ctx, input.c_str(), pages);
    if (!doc) {
        std::fprintf(stderr, "Trelvex: cannot open %s: %s\n", input.c_str(), fz_caught_message(ctx));
        fz_drop_context(ctx);
        return 1;
    }
    if (const char* countFile = std::getenv("MENDARIX_PAGE_COUNT_FILE"); countFile && *countFile)
        if (FILE* out = std::fopen(countFile, "w")) {
            std::fprintf(out, "%d\n", pages);
            std::fclose(out);
        }
    // Started again after a page that would not stop: the pages before it are
    // already in the folder, which stays.
    const char* firstText = std::getenv(mendarix::kFirstPageVariable);
    const int first = std::clamp(firstText && *firstText ? std::atoi(firstText) : 1, 1, std::max(pages, 1));
    struct stat existing {};
    if (!(first > 1 && ::stat(folder.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) &&
        ::mkdir(folder.c_str(), 0777) != 0) {
        std::fprintf(stderr, "Trelvex: cannot create %s\n", folder.c_str());
        fz_drop_document(ctx, doc);
        fz_drop_context(ctx);
        return 1;
    }

    const char* pictures = std::getenv(mendarix::kPicturesFolderVariable);
    std::vector<int> pictured;
    if (pictures && *pictures)
        pictured = mendarix::AssessedPages(pages);
    int rendered = 0;
    fz_var(rendered);
    mendarix::PageWatchdog watchdog(mendarix::PageLimitFromEnvironment());
    const std::set<int> skipped = mendarix::SkippedPagesFromEnvironment();
    const std::set<int> stuckObjects = mendarix::NumbersFromEnvironment(mendarix::kSkipObjectsVariable);
    const char* leftOutFile = std::getenv(mendarix::kLeftOutFileVariable);
    for (int page = first - 1; page < pages; ++page) {
        if (skipped.count(page)) {
            std::fprintf(stderr, "Trelvex: page %d left out: it would not stop before\n", page + 1);
            continue;
        }
        // A page that draws what held up another one would only cost the same wait again.
        const mendarix::PageObjects drawn = mendarix::ObjectsDrawnBy(ctx, doc, page);
        if (const int held = drawn.FirstDrawnOf(stuckObjects)) {
            std::fprintf(stderr, "Trelvex: page %d left out: it draws object %d, which would not stop before\n",
                         page + 1, held);
            if (FILE* out = leftOutFile && *leftOutFile ? std::fopen(leftOutFile, "a") : nullptr) {
                std::fprintf(out, "%d %d\n", page + 1, held);
                std::fclose(out);
            }
            continue;
        }
        char name[32];
        std::snprintf(name, sizeof name, "/page-%06d.png", page + 1);
        fz_pixmap* pixmap = nullptr;
        fz_var(pixmap);
        fz_var(page);
        fz_cookie cookie {};
        watchdog.Arm(&cookie, page, mendarix::NumberList(drawn.LikelyHolders()));
        fz_try(ctx)
        {
            pixmap = RenderPage(ctx, doc, page, &cookie);
            if (mendarix::WritePngPage(folder + name, fz_pixmap_samples(ctx, pixmap), fz_pixmap_width(ctx, pixmap),
                             fz_pixmap_height(ctx, pixmap), fz_pixmap_components(ctx, pixmap),
                             fz_pixmap_stride(ctx, pixmap), &cookie.abort)) {
                ++rendered;
                if (std::binary_search(pictured.begin(), pictured.end(), page))
                    mendarix::WriteAssessRenderOf(mendarix::RenderPath(pictures, page), fz_pixmap_samples(ctx, pixmap),
                                                  fz_pixmap_width(ctx, pixmap), fz_pixmap_height(ctx, pixmap),
                                                  fz_pixmap_components(ctx, pixmap), fz_pixmap_stride(ctx, pixmap));
            }
        }
        fz_always(ctx)
        {
            watchdog.Disarm();
            fz_drop_pixmap(ctx, pixmap);
        }
        fz_catch(ctx) { std::fprintf(stderr, "Trelvex: page %d left out: %s\n", page + 1, fz_caught_message(ctx)); }
    }
    fz_drop_document(ctx, doc);
    fz_drop_context(ctx);
    if (rendered == 0) {
        std::fprintf(stderr, "Trelvex: no page drawn (the file has %d)\n", pages);
        // The folder this run made, empty: no page was written into it (a page
        // that failed to write removed its file). Anything else found there stays.
        if (first == 1)
            ::rmdir(folder.c_str());
        return 1;
    }
    return 0;
}
