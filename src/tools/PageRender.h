#pragma once

#include <mupdf/fitz.h>

namespace mendarix {

// Draws a loaded page into a new pixmap on white, scaled by `scale`, in
// `colorspace`; the caller drops it. Throws (fz_throw) when the pixmap would
// hold more than maxPixels, before allocating it, and when the cookie's
// watchdog ended the drawing.
fz_pixmap* RenderPageToPixmap(fz_context* ctx, fz_page* page, fz_matrix scale, fz_colorspace* colorspace,
                              long long maxPixels, fz_cookie* cookie);

// An encrypted document unlocked with the password the job gave the tool
// (PasswordFromJob), when it needs one; a document it does not open stays locked.
void UnlockWithJobPassword(fz_context* ctx, fz_document* doc);

// Opens path with every document handler registered, unlocks it with the
// job's password, and counts its pages.
// Null when it cannot (the reason stays in fz_caught_message until the next try).
fz_document* OpenDocument(fz_context* ctx, const char* path, int& pages);

// The same for a page recorded in a display list.
fz_pixmap* RenderListToPixmap(fz_context* ctx, fz_display_list* list, fz_matrix scale, fz_colorspace* colorspace,
                              long long maxPixels, fz_cookie* cookie);

}  // namespace mendarix
