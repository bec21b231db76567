// mendarix-assess FILE [RENDERS-FOLDER]: how a candidate looks in MuPDF. Opens
// the file, loads its page tree once, and for each page looked at (all of up to
// 24, else 24 spread evenly) renders it in gray at a low resolution and
// counts the characters of its text, as AssessOutput.h describes; the warnings
// MuPDF gave while reading the file close the output. A page over the per-page
// time limit (MENDARIX_PAGE_SECONDS) is left without a render. A separate
// process, like the sibling tools: a damaged candidate must not take the job down.
#include <cstdio>
#include <string>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include "AssessOutput.h"
#include "PageRender.h"
#include "PageWatchdog.h"

namespace {

constexpr long long kMostRenderPixels = 16ll << 20;

void CountWarning(void* user, const char*)
{
    ++*static_cast<int*>(user);
}

long long TextCharacters(fz_context* ctx, fz_page* page, fz_cookie* cookie)
{
    long long characters = 0;
    fz_stext_page* text = nullptr;
    fz_device* device = nullptr;
    fz_var(characters);
    fz_var(text);
    fz_var(device);
    fz_try(ctx)
    {
        text = fz_new_stext_page(ctx, fz_bound_page(ctx, page));
        device = fz_new_stext_device(ctx, text, nullptr);
        fz_run_page(ctx, page, device, fz_identity, cookie);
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

void RenderGray(fz_context* ctx, fz_page* page, const std::string& path, fz_cookie* cookie)
{
    const fz_matrix scale = fz_scale(mendarix::kAssessDpi / 72.0f, mendarix::kAssessDpi / 72.0f);
    fz_pixmap* pixmap = mendarix::RenderPageToPixmap(ctx, page, scale, fz_device_gray(ctx), kMostRenderPixels, cookie);
    fz_try(ctx)
    {
        mendarix::WriteGrayPgm(path, fz_pixmap_samples(ctx, pixmap), fz_pixmap_width(ctx, pixmap),
                               fz_pixmap_height(ctx, pixmap), fz_pixmap_stride(ctx, pixmap));
    }
    fz_always(ctx) { fz_drop_pixmap(ctx, pixmap); }
    fz_catch(ctx) { fz_rethrow(ctx); }
}

void AssessPage(fz_context* ctx, fz_document* doc, int number, const std::string& renders,
                mendarix::PageWatchdog& watchdog)
{
    fz_page* page = nullptr;
    fz_var(page);
    fz_cookie cookie {};
    watchdog.Arm(&cookie);
    fz_try(ctx)
    {
        page = fz_load_page(ctx, doc, number);
        if (!renders.empty())
            RenderGray(ctx, page, mendarix::RenderPath(renders, number), &cookie);
        mendarix::PrintPage(number, TextCharacters(ctx, page, &cookie));
    }
    fz_always(ctx)
    {
        watchdog.Disarm();
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx) {}
}

}  // namespace

int main(int argc, char** argv)
{
    std::string file, renders;
    if (!mendarix::ReadAssessArguments(argc, argv, "mendarix-assess", file, renders))
        return 2;
    mendarix::PageWatchdog watchdog(mendarix::PageLimitFromEnvironment());
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx)
        return 1;
    int warnings = 0;
    fz_set_warning_callback(ctx, CountWarning, &warnings);
    fz_document* doc = nullptr;
    int pages = 0;
    bool opens = false;
    fz_var(doc);
    fz_var(pages);
    fz_var(opens);
    fz_try(ctx)
    {
        fz_register_document_handlers(ctx);
        doc = fz_open_document(ctx, file.c_str());
        pages = fz_count_pages(ctx, doc);
        opens = true;
    }
    fz_catch(ctx) {}
    // The page tree once, not a walk from the root for every page looked at;
    // a tree that cannot be loaded whole is still walked page by page.
    fz_try(ctx)
    {
        if (pdf_document* pdf = opens ? pdf_specifics(ctx, doc) : nullptr)
            pdf_load_page_tree(ctx, pdf);
    }
    fz_catch(ctx) {}
    const std::vector<int> looked = mendarix::AssessedPages(pages);
    mendarix::PrintOpened(opens, pages, looked.size() < static_cast<std::size_t>(pages));
    for (int page : looked)
        AssessPage(ctx, doc, page, renders, watchdog);
    mendarix::PrintDone(warnings);
    fz_drop_document(ctx, doc);
    fz_drop_context(ctx);
    return 0;
}
