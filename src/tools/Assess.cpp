// mendarix-assess FILE...: one JSON object per file, in the order given, on
// standard output: whether MuPDF opens it, its pages, the pages that draw
// something (a bounding-box device: nothing drawn, an empty page), the
// characters of text (the structured-text device), and the warnings MuPDF gave
// while loading it (a repaired table, broken objects). Nothing is rasterised.
// A page over the per-page time limit (MENDARIX_PAGE_SECONDS, default 20) counts
// as empty. A separate process, like the sibling tools: a damaged candidate
// must not take the job down.
#include <cstdio>
#include <string>

#include <mupdf/fitz.h>

#include "JsonText.h"
#include "PageWatchdog.h"

namespace {

struct Assessment {
    bool opens = false;
    int pages = 0;
    int pagesWithContent = 0;
    long long textCharacters = 0;
    int warnings = 0;
};

void CountWarning(void* user, const char*)
{
    ++*static_cast<int*>(user);
}

// Draws the page into a bounding-box device and a structured-text device.
void AssessPage(fz_context* ctx, fz_document* doc, int number, mendarix::PageWatchdog& watchdog, Assessment& result)
{
    fz_page* page = nullptr;
    fz_device* device = nullptr;
    fz_stext_page* text = nullptr;
    fz_var(page);
    fz_var(device);
    fz_var(text);
    fz_cookie cookie {};
    watchdog.Arm(&cookie);
    fz_try(ctx)
    {
        page = fz_load_page(ctx, doc, number);
        fz_rect drawn = fz_empty_rect;
        device = fz_new_bbox_device(ctx, &drawn);
        fz_run_page(ctx, page, device, fz_identity, &cookie);
        fz_close_device(ctx, device);
        fz_drop_device(ctx, device);
        device = nullptr;
        if (cookie.abort)
            fz_throw(ctx, FZ_ERROR_GENERIC, "over the time limit of a page");
        if (!fz_is_empty_rect(drawn))
            ++result.pagesWithContent;
        text = fz_new_stext_page(ctx, fz_bound_page(ctx, page));
        device = fz_new_stext_device(ctx, text, nullptr);
        fz_run_page(ctx, page, device, fz_identity, &cookie);
        fz_close_device(ctx, device);
        for (fz_stext_block* block = text->first_block; block; block = block->next)
            if (block->type == FZ_STEXT_BLOCK_TEXT)
                for (fz_stext_line* line = block->u.t.first_line; line; line = line->next)
                    for (fz_stext_char* c = line->first_char; c; c = c->next)
                        result.textCharacters += c->c > ' ' ? 1 : 0;
    }
    fz_always(ctx)
    {
        watchdog.Disarm();
        fz_drop_device(ctx, device);
        fz_drop_stext_page(ctx, text);
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx) {}
}

Assessment AssessFile(const char* path, mendarix::PageWatchdog& watchdog)
{
    Assessment result;
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx)
        return result;
    fz_set_warning_callback(ctx, CountWarning, &result.warnings);
    fz_document* doc = nullptr;
    fz_var(doc);
    fz_try(ctx)
    {
        fz_register_document_handlers(ctx);
        doc = fz_open_document(ctx, path);
        result.pages = fz_count_pages(ctx, doc);
        result.opens = true;
    }
    fz_catch(ctx) {}
    for (int page = 0; result.opens && page < result.pages; ++page)
        AssessPage(ctx, doc, page, watchdog, result);
    fz_drop_document(ctx, doc);
    fz_drop_context(ctx);
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: mendarix-assess FILE...\n");
        return 2;
    }
    mendarix::PageWatchdog watchdog(mendarix::PageLimitFromEnvironment());
    for (int i = 1; i < argc; ++i) {
        const Assessment a = AssessFile(argv[i], watchdog);
        std::printf("{\"file\":%s,\"opens\":%s,\"pages\":%d,\"pagesWithContent\":%d,\"textCharacters\":%lld,"
                    "\"warnings\":%d}\n",
                    mendarix::JsonString(argv[i]).c_str(), a.opens ? "true" : "false", a.pages, a.pagesWithContent,
                    a.textCharacters, a.warnings);
        std::fflush(stdout);
    }
    return 0;
}
