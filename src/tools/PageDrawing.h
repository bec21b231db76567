#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <mupdf/fitz.h>

namespace mendarix {

// The objects a page's drawing reads, by object number: its content streams,
// and the images and forms its resources name (forms followed into their own).
// What stuck on one page sticks on every page that draws it again.
struct PageObjects {
    std::vector<int> contents;
    std::vector<int> forms;
    std::vector<std::pair<int, std::int64_t>> images;   // with their pixels (width x height)

    // What likely held the page up, should it not stop: its content streams
    // and its largest image, or its forms when it draws no image.
    std::vector<int> LikelyHolders() const;
    // The first of objects the page draws; 0 when it draws none of them.
    int FirstDrawnOf(const std::set<int>& objects) const;
};

// Empty for a document that is no PDF, or a page whose objects do not read.
PageObjects ObjectsDrawnBy(fz_context* ctx, fz_document* doc, int page);

}  // namespace mendarix
