// Trelvex varnokposter IN OUT: renders every page of the PDF IN that MuPDF can
// open (it repairs damaged files as it opens them) into folder OUT, one PNG per
// page at 72 dpi (one pixel per PDF unit), named so that name order is page
// order. A page that fails to render is left out. Exit 1, leaving no folder,
// when no page could be rendered.
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <mupdf/fitz.h>

#include "FolderHelpers.h"
#include "PngPageWriter.h"

int main(int argc, char** argv)
{
    if (argc != 4 || std::strcmp(argv[1], "varnokposter") != 0) {
        std::fprintf(stderr, "usage: Trelvex varnokposter IN.pdf OUT-FOLDER\n");
        return 2;
    }
    const std::string input = argv[2];
    const std::string folder = argv[3];

    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx)
        return 1;
    fz_document* doc = nullptr;
    int pages = 0;
    fz_var(doc);
    fz_var(pages);
    fz_try(ctx)
    {
        fz_register_document_handlers(ctx);
        doc = fz_open_document(ctx, input.c_str());
        pages = fz_count_pages(ctx, doc);
    }
    fz_catch(ctx)
    {
        std::fprintf(stderr, "Trelvex: cannot open %s: %s\n", input.c_str(), fz_caught_message(ctx));
        fz_drop_document(ctx, doc);
        fz_drop_context(ctx);
        return 1;
    }
    if (::mkdir(folder.c_str(), 0777) != 0) {
        std::fprintf(stderr, "Trelvex: cannot create %s\n", folder.c_str());
        fz_drop_document(ctx, doc);
        fz_drop_context(ctx);
        return 1;
    }

    int rendered = 0;
    fz_var(rendered);
    for (int page = 0; page < pages; ++page) {
        char name[32];
        std::snprintf(name, sizeof name, "/page-%06d.png", page + 1);
        fz_pixmap* pixmap = nullptr;
        fz_var(pixmap);
        fz_var(page);
        fz_try(ctx)
        {
            pixmap = fz_new_pixmap_from_page_number(ctx, doc, page, fz_identity, fz_device_rgb(ctx), 0);
            if (mendarix::WritePngPage(folder + name, fz_pixmap_samples(ctx, pixmap), fz_pixmap_width(ctx, pixmap),
                             fz_pixmap_height(ctx, pixmap), fz_pixmap_components(ctx, pixmap),
                             fz_pixmap_stride(ctx, pixmap)))
                ++rendered;
        }
        fz_always(ctx) { fz_drop_pixmap(ctx, pixmap); }
        fz_catch(ctx) { std::fprintf(stderr, "Trelvex: page %d left out: %s\n", page + 1, fz_caught_message(ctx)); }
    }
    fz_drop_document(ctx, doc);
    fz_drop_context(ctx);
    if (rendered == 0) {
        mendarix::DeleteFolderTree(folder);
        return 1;
    }
    return 0;
}
