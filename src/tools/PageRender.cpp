#include "PageRender.h"

namespace mendarix {

fz_pixmap* RenderPageToPixmap(fz_context* ctx, fz_page* page, fz_matrix scale, fz_colorspace* colorspace,
                              long long maxPixels, fz_cookie* cookie)
{
    fz_pixmap* pixmap = nullptr;
    fz_device* device = nullptr;
    fz_var(pixmap);
    fz_var(device);
    fz_try(ctx)
    {
        const fz_irect box = fz_round_rect(fz_transform_rect(fz_bound_page(ctx, page), scale));
        const long long width = box.x1 - box.x0, height = box.y1 - box.y0;
        if (width * height > maxPixels)
            fz_throw(ctx, FZ_ERROR_GENERIC, "page too large to render (%lld x %lld pixels)", width, height);
        pixmap = fz_new_pixmap_with_bbox(ctx, colorspace, box, nullptr, 0);
        fz_clear_pixmap_with_value(ctx, pixmap, 0xFF);
        device = fz_new_draw_device(ctx, scale, pixmap);
        fz_run_page(ctx, page, device, fz_identity, cookie);
        fz_close_device(ctx, device);
        if (cookie->abort)
            fz_throw(ctx, FZ_ERROR_GENERIC, "over the time limit of a page");
    }
    fz_always(ctx) { fz_drop_device(ctx, device); }
    fz_catch(ctx)
    {
        fz_drop_pixmap(ctx, pixmap);
        fz_rethrow(ctx);
    }
    return pixmap;
}

}  // namespace mendarix
