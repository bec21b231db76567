/*
 * Opens documents and draws pages or display lists into pixmaps with MuPDF. Both public render
 * functions only supply bounds and a drawing lambda; RenderToPixmap does the size check, the
 * allocation, the drawing and the cleanup. Its errors go on to the caller by fz_rethrow, while
 * OpenDocument turns its own into null.
 */
#include "tools/PageRender.h"

#include <string>

#include "launch/ToolProtocol.h"

namespace mendarix {
namespace {

// Draws what `run` sends to a device over `bounds`, scaled, into a new pixmap.
template <typename Run>
fz_pixmap* RenderToPixmap(fz_context* ctx, fz_rect bounds, fz_matrix scale, fz_colorspace* colorspace,
                          long long maxPixels, fz_cookie* cookie, Run run)
{
    fz_pixmap* pixmap = nullptr;
    fz_device* device = nullptr;
    // fz_try is built on setjmp: without fz_var, the values assigned inside the try could be lost
    // by the time the cleanup below reads them.
    fz_var(pixmap);
    fz_var(device);
    fz_try(ctx)
    {
        const fz_irect box = fz_round_rect(fz_transform_rect(bounds, scale));
        const long long width = box.x1 - box.x0, height = box.y1 - box.y0;
        // Checked before the allocation, on the scaled size: a 612 x 792 page at scale 2 needs
        // 1224 x 1584 = 1,938,816 pixels.
        if (width * height > maxPixels)
            fz_throw(ctx, FZ_ERROR_GENERIC, "page too large to render (%lld x %lld pixels)", width, height);
        pixmap = fz_new_pixmap_with_bbox(ctx, colorspace, box, nullptr, 0);
        fz_clear_pixmap_with_value(ctx, pixmap, 0xFF);
        device = fz_new_draw_device(ctx, scale, pixmap);
        run(device);
        fz_close_device(ctx, device);
        // An aborted run returns as a finished one does, so without this test a half-drawn page
        // would be handed out as complete.
        if (cookie->abort)
            fz_throw(ctx, FZ_ERROR_GENERIC, "over the time limit of a page");
    }
    // The device goes on success and on failure alike; the pixmap is dropped only on failure,
    // since otherwise it belongs to the caller.
    fz_always(ctx) { fz_drop_device(ctx, device); }
    fz_catch(ctx)
    {
        fz_drop_pixmap(ctx, pixmap);
        fz_rethrow(ctx);
    }
    return pixmap;
}

}  // namespace

fz_pixmap* RenderPageToPixmap(fz_context* ctx, fz_page* page, fz_matrix scale, fz_colorspace* colorspace,
                              long long maxPixels, fz_cookie* cookie)
{
    // The page runs with fz_identity because the draw device already holds the scale; passing it
    // here too would apply it twice.
    return RenderToPixmap(ctx, fz_bound_page(ctx, page), scale, colorspace, maxPixels, cookie,
                          [&](fz_device* device) { fz_run_page(ctx, page, device, fz_identity, cookie); });
}

fz_pixmap* RenderListToPixmap(fz_context* ctx, fz_display_list* list, fz_matrix scale, fz_colorspace* colorspace,
                              long long maxPixels, fz_cookie* cookie)
{
    return RenderToPixmap(ctx, fz_bound_display_list(ctx, list), scale, colorspace, maxPixels, cookie,
                          [&](fz_device* device) {
                              fz_run_display_list(ctx, list, device, fz_identity, fz_infinite_rect, cookie);
                          });
}

void UnlockWithJobPassword(fz_context* ctx, fz_document* doc)
{
    const std::string& password = PasswordFromJob();
    if (!password.empty() && fz_needs_password(ctx, doc))
        fz_authenticate_password(ctx, doc, password.c_str());
}

fz_document* OpenDocument(fz_context* ctx, const char* path, int& pages)
{
    fz_document* doc = nullptr;
    fz_var(doc);
    fz_try(ctx)
    {
        fz_register_document_handlers(ctx);
        doc = fz_open_document(ctx, path);
        // The password comes before the page count, which an encrypted document may not give while
        // locked.
        UnlockWithJobPassword(ctx, doc);
        pages = fz_count_pages(ctx, doc);
    }
    fz_catch(ctx)
    {
        // Reached with doc still null when opening failed, or with an open document when a later
        // step did; MuPDF's drop functions accept null.
        fz_drop_document(ctx, doc);
        return nullptr;
    }
    return doc;
}

}  // namespace mendarix
