/*
 * Collects the numbers of the PDF objects a page refers to and answers questions about them.
 * ObjectsDrawnBy reads the page's content streams, then AddXObjects walks its resources and those
 * of nested forms, both filling one PageObjects. LikelyHolders and FirstDrawnOf work on that
 * result alone, without MuPDF.
 */
#include "tools/PageDrawing.h"

#include <algorithm>

#include <mupdf/pdf.h>

namespace mendarix {
namespace {

// The page's own resources are depth 0; a form found at depth 16 is still recorded, but its
// resources are not opened.
constexpr int kDeepestForm = 16;

void AddXObjects(fz_context* ctx, pdf_obj* resources, PageObjects& found, std::set<int>& seen, int depth)
{
    pdf_obj* xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
    for (int i = 0, n = pdf_dict_len(ctx, xobjects); i < n; ++i) {
        pdf_obj* xobject = pdf_dict_get_val(ctx, xobjects, i);
        const int number = pdf_to_num(ctx, xobject);
        // A number of 0 means the entry is no indirect reference, so there is nothing to name it
        // by. seen is shared by the whole walk: an object named twice is recorded once, and a form
        // that names itself does not recurse again.
        if (number <= 0 || !seen.insert(number).second)
            continue;
        pdf_obj* subtype = pdf_dict_get(ctx, xobject, PDF_NAME(Subtype));
        if (pdf_name_eq(ctx, subtype, PDF_NAME(Image))) {
            const std::int64_t width = std::max<std::int64_t>(0, pdf_to_int64(ctx, pdf_dict_get(ctx, xobject, PDF_NAME(Width))));
            const std::int64_t height = std::max<std::int64_t>(0, pdf_to_int64(ctx, pdf_dict_get(ctx, xobject, PDF_NAME(Height))));
            // Dividing first shows whether the product would overflow, in which case the count
            // stays at INT64_MAX; width > 0 keeps the division from being by zero.
            found.images.emplace_back(number, width > 0 && height > INT64_MAX / width ? INT64_MAX : width * height);
        } else if (pdf_name_eq(ctx, subtype, PDF_NAME(Form))) {
            found.forms.push_back(number);
            if (depth < kDeepestForm)
                AddXObjects(ctx, pdf_dict_get(ctx, xobject, PDF_NAME(Resources)), found, seen, depth + 1);
        }
    }
}

}  // namespace

std::vector<int> PageObjects::LikelyHolders() const
{
    std::vector<int> holders = contents;
    const auto largest = std::max_element(images.begin(), images.end(),
                                          [](const auto& a, const auto& b) { return a.second < b.second; });
    // Of images equally large, max_element gives the one found first; it gives end() only when
    // there are no images.
    if (largest != images.end())
        holders.push_back(largest->first);
    else
        holders.insert(holders.end(), forms.begin(), forms.end());
    return holders;
}

int PageObjects::FirstDrawnOf(const std::set<int>& objects) const
{
    // Goes through content streams, then forms, then images, each in the order found, so a match
    // among the contents wins over one among the images.
    for (const std::vector<int>* numbers : {&contents, &forms})
        for (int number : *numbers)
            if (objects.count(number))
                return number;
    for (const auto& [number, pixels] : images)
        if (objects.count(number))
            return number;
    return 0;
}

PageObjects ObjectsDrawnBy(fz_context* ctx, fz_document* doc, int page)
{
    PageObjects found;
    pdf_document* pdf = pdf_specifics(ctx, doc);
    if (!pdf)
        return found;
    std::set<int> seen;   // outside the try: a longjmp out of it runs no destructor
    fz_try(ctx)
    {
        pdf_obj* pageObject = pdf_lookup_page_obj(ctx, pdf, page);
        pdf_obj* contents = pdf_dict_get(ctx, pageObject, PDF_NAME(Contents));
        if (pdf_is_array(ctx, contents)) {
            // Contents may be one stream or an array of streams; each stream in an array has a
            // number of its own.
            for (int i = 0, n = pdf_array_len(ctx, contents); i < n; ++i)
                if (const int number = pdf_to_num(ctx, pdf_array_get(ctx, contents, i)); number > 0)
                    found.contents.push_back(number);
        } else if (const int number = pdf_to_num(ctx, contents); number > 0) {
            found.contents.push_back(number);
        }
        AddXObjects(ctx, pdf_dict_get_inheritable(ctx, pageObject, PDF_NAME(Resources)), found, seen, 0);
    }
    // An error partway drops what was gathered so far, so the caller gets a full list or an empty
    // one.
    fz_catch(ctx) { found = PageObjects(); }
    return found;
}

}  // namespace mendarix
