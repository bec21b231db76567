// Trelvex varnokposter IN OUT: renders every page of the PDF IN that MuPDF can
// open (it repairs damaged files as it opens them) into folder OUT, one PNG per
// page at 72 dpi (one pixel per PDF unit), named so that name order is page
// order. A page that fails to render, takes longer than the per-page limit
// (MENDARIX_PAGE_SECONDS, default 20; 0 for none; its PNG's writing included),
// or would need more than kMaxPagePixels, is left out. Exit 1,
// leaving no folder, when no page could be rendered. It tells the job what it
// does in lines on its standard output (RenderLines.h): the page count first,
// then each page as it is written. With MENDARIX_PICTURES_FOLDER set, the pages the assessment
// would look at are also written there as its low-resolution gray renders
// (page-000001.pgm): what the image-only PDF made of these pictures shows.
// A page still drawing a grace period after its limit ends the tool (see
// PageWatchdog); with MENDARIX_FIRST_PAGE the job starts it again after it.
// With MENDARIX_THREADS, that many workers draw pages side by side.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <mupdf/fitz.h>

#include "tools/MupdfTools.h"
#include "tools/AssessOutput.h"
#include "tools/PageDrawing.h"
#include "tools/PageRender.h"
#include "tools/PageWatchdog.h"
#include "tools/PngPageWriter.h"
#include "launch/RenderLines.h"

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

// What the workers of one run share: where the pages go, which to leave out, and how many were drawn.
struct Drawing {
    std::string input;
    std::string folder;
    const char* pictures = nullptr;
    std::vector<int> pictured;
    std::set<int> skipped;
    std::set<int> stuckObjects;
    std::atomic<int> rendered{0};
};

// One line on standard output, whole and at once: the job reads them as they
// come, from every worker.
void Say(const std::string& line)
{
    static std::mutex saying;
    const std::lock_guard<std::mutex> hold(saying);
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Draws the pages the watchdog hands worker, each into its PNG.
void DrawPages(Drawing& run, mendarix::PageWatchdog& watchdog, int worker, fz_context* ctx, fz_document* doc)
{
    int page = 0;
    fz_var(page);
    while (watchdog.Take(worker, page)) {
        if (run.skipped.count(page)) {
            std::fprintf(stderr, "Trelvex: page %d left out: it would not stop before\n", page + 1);
            watchdog.Disarm(worker);
            continue;
        }
        // A page that draws what held up another one would only cost the same wait again.
        const mendarix::PageObjects drawn = mendarix::ObjectsDrawnBy(ctx, doc, page);
        if (const int held = drawn.FirstDrawnOf(run.stuckObjects)) {
            std::fprintf(stderr, "Trelvex: page %d left out: it draws object %d, which would not stop before\n",
                         page + 1, held);
            Say(mendarix::LeftOutLine(page, held));
            watchdog.Disarm(worker);
            continue;
        }
        char name[32];
        std::snprintf(name, sizeof name, "/page-%06d.png", page + 1);
        fz_pixmap* pixmap = nullptr;
        fz_var(pixmap);
        fz_cookie cookie {};
        watchdog.Arm(&cookie, page, drawn.LikelyHolders(), worker);
        fz_try(ctx)
        {
            pixmap = RenderPage(ctx, doc, page, &cookie);
            if (mendarix::WritePngPage(run.folder + name, fz_pixmap_samples(ctx, pixmap), fz_pixmap_width(ctx, pixmap),
                                       fz_pixmap_height(ctx, pixmap), fz_pixmap_components(ctx, pixmap),
                                       fz_pixmap_stride(ctx, pixmap), &cookie.abort)) {
                ++run.rendered;
                Say(mendarix::PageDoneLine(page));
                if (std::binary_search(run.pictured.begin(), run.pictured.end(), page))
                    mendarix::WriteAssessRenderOf(mendarix::RenderPath(run.pictures, page),
                                                  fz_pixmap_samples(ctx, pixmap), fz_pixmap_width(ctx, pixmap),
                                                  fz_pixmap_height(ctx, pixmap), fz_pixmap_components(ctx, pixmap),
                                                  fz_pixmap_stride(ctx, pixmap));
            }
        }
        fz_always(ctx)
        {
            watchdog.Disarm(worker);
            fz_drop_pixmap(ctx, pixmap);
        }
        fz_catch(ctx) { std::fprintf(stderr, "Trelvex: page %d left out: %s\n", page + 1, fz_caught_message(ctx)); }
    }
}

// A worker beside the first: a context and a document of its own, as MuPDF
// shares neither between threads.
void DrawPagesApart(Drawing& run, mendarix::PageWatchdog& watchdog, int worker, std::size_t store)
{
    fz_context* ctx = fz_new_context(nullptr, nullptr, store);
    if (!ctx)
        return;
    // What opening the file had to say, the first worker said already.
    fz_set_error_callback(ctx, [](void*, const char*) {}, nullptr);
    fz_set_warning_callback(ctx, [](void*, const char*) {}, nullptr);
    int pages = 0;
    if (fz_document* doc = mendarix::OpenDocument(ctx, run.input.c_str(), pages)) {
        DrawPages(run, watchdog, worker, ctx, doc);
        fz_drop_document(ctx, doc);
    }
    fz_drop_context(ctx);
}

// What a run ended on a page that would not stop was writing: its pages' files
// are only ever written whole under a name of their own ("page-000001.png.part")
// and then renamed. Only such files of this user's are removed, never a link.
void RemoveUnfinishedPages(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    constexpr std::string_view kPrefix = "page-", kSuffix = ".png.part";
    const int fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        struct stat info {};
        if (name.size() > kPrefix.size() + kSuffix.size() && name.substr(0, kPrefix.size()) == kPrefix &&
            name.substr(name.size() - kSuffix.size()) == kSuffix &&
            ::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
            info.st_uid == ::geteuid())
            ::unlinkat(fd, entry->d_name, 0);
    }
    ::closedir(dir);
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
    Say(mendarix::ProtocolLine(mendarix::kRendererTool));

    const int threads = std::min(mendarix::ThreadsFromEnvironment(), mendarix::kMostPagesSideBySide);
    // The store MuPDF keeps decoded fonts and images in, shared out among the workers.
    const std::size_t store = std::max<std::size_t>(FZ_STORE_DEFAULT / static_cast<std::size_t>(threads), 32u << 20);
    fz_context* ctx = fz_new_context(nullptr, nullptr, store);
    if (!ctx)
        return 1;
    int pages = 0;
    fz_document* doc = mendarix::OpenDocument(ctx, input.c_str(), pages);
    if (!doc) {
        std::fprintf(stderr, "Trelvex: cannot open %s: %s\n", input.c_str(), fz_caught_message(ctx));
        fz_drop_context(ctx);
        return 1;
    }
    Say(mendarix::PagesLine(pages));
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

    Drawing run;
    run.input = input;
    run.folder = folder;
    run.pictures = std::getenv(mendarix::kPicturesFolderVariable);
    if (run.pictures && *run.pictures)
        run.pictured = mendarix::AssessedPages(pages);
    run.skipped = mendarix::SkippedPagesFromEnvironment();
    run.stuckObjects = mendarix::NumbersFromEnvironment(mendarix::kSkipObjectsVariable);
    if (first > 1)
        RemoveUnfinishedPages(folder);
    mendarix::PageWatchdog watchdog(mendarix::PageLimitFromEnvironment(), threads,
                                    [](int page, const std::vector<int>& holders) {
                                        Say(mendarix::StuckLine(page, holders));
                                    });
    watchdog.SetPages(first - 1, pages);
    std::vector<std::thread> workers;
    for (int worker = 1; worker < std::min(threads, pages - first + 1); ++worker)
        workers.emplace_back(DrawPagesApart, std::ref(run), std::ref(watchdog), worker, store);
    DrawPages(run, watchdog, 0, ctx, doc);
    for (std::thread& worker : workers)
        worker.join();
    const int rendered = run.rendered;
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
