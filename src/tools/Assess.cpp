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

#include "tools/MupdfTools.h"
#include "tools/AssessOutput.h"
#include "tools/PageRender.h"
#include "tools/PageWatchdog.h"

namespace {

constexpr long long kMostRenderPixels = 16ll << 20;

void CountWarning(void* user, const char*)
{
    ++*static_cast<int*>(user);
}

// A device that only counts the characters of the text run through it: the
// page's text as its glyphs' Unicode values, whether filled, stroked, used as a
// clip or invisible, without laying it out in lines as text extraction does.
struct TextCounter {
    fz_device super;
    long long characters;
};

void CountText(fz_device* device, const fz_text* text)
{
    long long& characters = reinterpret_cast<TextCounter*>(device)->characters;
    for (const fz_text_span* span = text->head; span; span = span->next)
        for (int i = 0; i < span->len; ++i)
            // -1: a glyph that carries no character of its own (one character drawn by several)
            if (span->items[i].ucs >= 0)
                characters += mendarix::CountsAsText(static_cast<unsigned>(span->items[i].ucs)) ? 1 : 0;
}

void FillText(fz_context*, fz_device* device, const fz_text* text, fz_matrix, fz_colorspace*, const float*, float,
              fz_color_params)
{
    CountText(device, text);
}

void StrokeText(fz_context*, fz_device* device, const fz_text* text, const fz_stroke_state*, fz_matrix,
                fz_colorspace*, const float*, float, fz_color_params)
{
    CountText(device, text);
}

void ClipText(fz_context*, fz_device* device, const fz_text* text, fz_matrix, fz_rect)
{
    CountText(device, text);
}

void ClipStrokeText(fz_context*, fz_device* device, const fz_text* text, const fz_stroke_state*, fz_matrix, fz_rect)
{
    CountText(device, text);
}

void IgnoreText(fz_context*, fz_device* device, const fz_text* text, fz_matrix)
{
    CountText(device, text);
}

long long TextCharacters(fz_context* ctx, fz_display_list* list, fz_cookie* cookie)
{
    auto* counter = fz_new_derived_device(ctx, TextCounter);
    counter->characters = 0;
    counter->super.fill_text = FillText;
    counter->super.stroke_text = StrokeText;
    counter->super.clip_text = ClipText;
    counter->super.clip_stroke_text = ClipStrokeText;
    counter->super.ignore_text = IgnoreText;
    long long characters = 0;
    fz_var(characters);
    fz_try(ctx)
    {
        fz_run_display_list(ctx, list, &counter->super, fz_identity, fz_infinite_rect, cookie);
        fz_close_device(ctx, &counter->super);
        characters = counter->characters;
    }
    fz_always(ctx) { fz_drop_device(ctx, &counter->super); }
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
        mendarix::UnlockWithJobPassword(ctx, doc);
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

int AssessMain(int argc, char** argv)
{
    std::vector<mendarix::AssessTarget> targets;
    if (!mendarix::ReadAssessArguments(argc, argv, mendarix::kMupdfAssessTool, targets))
        return 2;
    mendarix::PrintProtocol(mendarix::kMupdfAssessTool);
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
