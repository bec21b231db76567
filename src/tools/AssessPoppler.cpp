// mendarix-assess-poppler FILE [RENDERS-FOLDER]: how a candidate looks in
// poppler, the engine of most Linux desktop viewers and of pdftoppm: the same
// output as mendarix-assess (AssessOutput.h), from poppler's renders and text.
// Poppler gives no warnings count of its own here: 0.
#include <cstdio>
#include <memory>
#include <string>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include "AssessOutput.h"

namespace {

void Quiet(const std::string&, void*) {}

long long TextCharacters(const poppler::page& page)
{
    long long characters = 0;
    // UTF-16: the second half of a surrogate pair is no character of its own.
    for (const unsigned short unit : page.text())
        characters += (unit < 0xDC00 || unit > 0xDFFF) && mendarix::CountsAsText(unit) ? 1 : 0;
    return characters;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: mendarix-assess-poppler FILE [RENDERS-FOLDER]\n");
        return 2;
    }
    const std::string renders = argc == 3 ? argv[2] : "";
    poppler::set_debug_error_function(Quiet, nullptr);
    const std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(argv[1]));
    const int pages = doc && !doc->is_locked() ? doc->pages() : 0;
    const std::vector<int> looked = mendarix::AssessedPages(pages);
    mendarix::PrintOpened(pages > 0, pages, looked.size() < static_cast<std::size_t>(pages));
    poppler::page_renderer renderer;
    renderer.set_image_format(poppler::image::format_gray8);
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    for (int number : looked) {
        const std::unique_ptr<poppler::page> page(doc->create_page(number));
        if (!page)
            continue;
        if (!renders.empty()) {
            const poppler::image image = renderer.render_page(page.get(), mendarix::kAssessDpi, mendarix::kAssessDpi);
            if (image.is_valid())
                mendarix::WriteGrayPgm(mendarix::RenderPath(renders, number),
                                       reinterpret_cast<const unsigned char*>(image.const_data()), image.width(),
                                       image.height(), image.bytes_per_row());
        }
        mendarix::PrintPage(number, TextCharacters(*page));
    }
    mendarix::PrintDone(0);
    return 0;
}
