// mendarix-assess FILE [RENDERS-FOLDER] [FILE RENDERS-FOLDER]...: how
// candidates look in MuPDF. Opens each file and, for each page looked at (all of up to kMostAssessedPages, else that many spread evenly) records the page
// once and from that record renders it in gray at a low resolution and counts
// the characters of its text, as AssessOutput.h describes; the warnings MuPDF
// gave while reading the file close its lines. A page over the per-page time
// limit (MENDARIX_PAGE_SECONDS) is left without a render. A separate process,
// like the sibling tools: a damaged candidate must not take the job down.
// Pages are found by MuPDF's walk of the tree: with at most a dozen looked at, that
// stays cheap even in a flat tree of many thousand pages (and loading the tree's
// map leaks in the MuPDF Debian ships).
#include <cstdio>
#include <string>

#include <mupdf/fitz.h>

#include "tools/AssessOutput.h"
#include "tools/PageRender.h"
#include "tools/PageWatchdog.h"

namespace {

constexpr long long kMostRenderPixels = 16ll << 20;

void CountWarning(void* user, const char*)
{
    ++*static_cast<int*>(user);
}

long long TextCharacters(fz_context* ctx, fz_display_list* list, fz_cookie* cookie)
{
    long long characters = 0;
    fz_stext_page* text = nullptr;
    fz_device* device = nullptr;
    fz_var(characters);
    fz_var(text);
    fz_var(device);
    fz_try(ctx)
    {
        text = fz_new_stext_page(ctx, fz_bound_display_list(ctx, list));
        device = fz_new_stext_device(ctx, text, nullptr);
        fz_run_display_list(ctx, list, device, fz_identity, fz_infinite_rect, cookie);
        fz_close_device(ctx, device);
        for (fz_stext_block* block = text->first_block; block; block = block->next)
            if (block->type == FZ_STEXT_BLOCK_TEXT)
                for (fz_stext_line* line = block->u.t.first_line; line; line = line->next)
                    for (fz_stext_char* c = line->first_char; c; c = c->next)
                        characters += mendarix::CountsAsText(static_cast<unsigned>(c->c)) ? 1 : 0;
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, device);
        fz_drop_stext_page(ctx, text);
    }
    fz_catch(ctx) { fz_rethrow(ctx); }
    return characters;
}

void RenderGray(fz_context* ctx, fz_display_list* list, const std::string& path, fz_cookie* cookie)
{
    const fz_matrix scale = fz_scale(mendarix::kAssessDpi / 72.0f, mendarix::kAssessDpi / 72.0f);
    fz_pixmap* pixmap = mendarix::RenderListToPixmap(ctx, list, scale, fz_device_gray(ctx), kMostRenderPixels, cookie);
    fz_try(ctx)
    {
        mendarix::WriteGrayPgm(path, fz_pixmap_samples(ctx, pixmap), fz_pixmap_width(ctx, pixmap),
                               fz_pixmap_height(ctx, pixmap), fz_pixmap_stride(ctx, pixmap));
    }
    fz_always(ctx) { fz_drop_pixmap(ctx, pixmap); }
    fz_catch(ctx) { fz_rethrow(ctx); }
}

// The page is interpreted once, into a display list that both the render and
// the text extraction replay.
void AssessPage(fz_context* ctx, fz_document* doc, int candidate, int number, const std::string& renders,
                mendarix::PageWatchdog& watchdog, int& warnings)
{
    fz_flush_warnings(ctx);
    const int warningsBefore = warnings;
    fz_page* page = nullptr;
    fz_display_list* list = nullptr;
    fz_device* recorder = nullptr;
    fz_var(page);
    fz_var(list);
    fz_var(recorder);
    fz_cookie cookie {};
    watchdog.Arm(&cookie, number);
    fz_try(ctx)
    {
        page = fz_load_page(ctx, doc, number);
        list = fz_new_display_list(ctx, fz_bound_page(ctx, page));
        recorder = fz_new_list_device(ctx, list);
        fz_run_page(ctx, page, recorder, fz_identity, &cookie);
        fz_close_device(ctx, recorder);
        if (cookie.abort)
            fz_throw(ctx, FZ_ERROR_GENERIC, "over the time limit of a page");
        if (!renders.empty())
            RenderGray(ctx, list, mendarix::RenderPath(renders, number), &cookie);
        const long long characters = TextCharacters(ctx, list, &cookie);
        fz_flush_warnings(ctx);
        if (!cookie.abort)
            mendarix::PrintPage(candidate, number, characters, warnings - warningsBefore);
    }
    fz_always(ctx)
    {
        watchdog.Disarm();
        fz_drop_device(ctx, recorder);
        fz_drop_display_list(ctx, list);
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx) {}
}

// One candidate, start to end: its lines printed, its warnings counted.
void AssessCandidate(fz_context* ctx, int candidate, const mendarix::AssessTarget& target,
                     mendarix::PageWatchdog& watchdog, int& warnings)
{
    const mendarix::CandidateClock clock;
    warnings = 0;
    fz_document* doc = nullptr;
    int pages = 0;
    bool opens = false;
    fz_var(doc);
    fz_var(pages);
    fz_var(opens);
    fz_try(ctx)
    {
        doc = fz_open_document(ctx, target.file.c_str());
        pages = fz_count_pages(ctx, doc);
        opens = true;
    }
    fz_catch(ctx) {}
    const std::vector<int> assessed = mendarix::AssessedPages(pages);
    // Pages that would not stop in a renderer before are not looked at: they show nothing.
    const std::vector<int> looked = mendarix::WithoutSkippedPages(assessed);
    mendarix::PrintOpened(candidate, opens, pages, assessed.size() < static_cast<std::size_t>(pages));
    for (int page : looked) {
        if (clock.Over())
            break;
        AssessPage(ctx, doc, candidate, page, target.renders, watchdog, warnings);
    }
    fz_flush_warnings(ctx);
    mendarix::PrintDone(candidate, warnings);
    fz_drop_document(ctx, doc);
    // What this candidate decoded is no use to the next one.
    fz_empty_store(ctx);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<mendarix::AssessTarget> targets;
    if (!mendarix::ReadAssessArguments(argc, argv, "mendarix-assess", targets))
        return 2;
    mendarix::PageWatchdog watchdog(mendarix::PageLimitFromEnvironment());
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx)
        return 1;
    fz_try(ctx) { fz_register_document_handlers(ctx); }
    fz_catch(ctx)
    {
        fz_drop_context(ctx);
        return 1;
    }
    int warnings = 0;
    // Errors MuPDF recovers from (a stream that stops decoding) count as warnings do.
    fz_set_warning_callback(ctx, CountWarning, &warnings);
    fz_set_error_callback(ctx, CountWarning, &warnings);
    for (std::size_t i = 0; i < targets.size(); ++i)
        AssessCandidate(ctx, static_cast<int>(i), targets[i], watchdog, warnings);
    fz_drop_context(ctx);
    return 0;
}
