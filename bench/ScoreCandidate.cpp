// bench_score ORIGINAL CANDIDATE...: how well each candidate gives back the
// original, as a reader of it would judge: per page of the original, whether
// the candidate's page of the same number looks alike (gray renders at 16 dpi
// in poppler, compared as the assessment compares two engines) and whether its
// words come back (at least 80 % of the original page's words). Prints one line
// per candidate: the score from 0 to 1 (the mean of both shares), the share of
// pages whose words come back, then the file.
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include "jobs/PageRenders.h"

namespace {

struct PageLook {
    mendarix::GrayRender render;
    std::set<std::string> words;
};

void Quiet(const std::string&, void*) {}

std::vector<PageLook> Look(const char* path)
{
    std::vector<PageLook> pages;
    const std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(path));
    if (!doc || doc->is_locked())
        return pages;
    poppler::page_renderer renderer;
    renderer.set_image_format(poppler::image::format_gray8);
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    for (int number = 0; number < doc->pages(); ++number) {
        PageLook look;
        if (const std::unique_ptr<poppler::page> page(doc->create_page(number)); page) {
            const poppler::image image = renderer.render_page(page.get(), 16, 16);
            if (image.is_valid()) {
                look.render.width = image.width();
                look.render.height = image.height();
                for (int y = 0; y < image.height(); ++y) {
                    const auto* row = reinterpret_cast<const unsigned char*>(image.const_data()) + y * image.bytes_per_row();
                    look.render.pixels.insert(look.render.pixels.end(), row, row + image.width());
                }
            }
            const poppler::byte_array utf8 = page->text().to_utf8();
            std::istringstream text(std::string(utf8.begin(), utf8.end()));
            for (std::string word; text >> word;)
                look.words.insert(word);
        }
        pages.push_back(std::move(look));
    }
    return pages;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_score ORIGINAL CANDIDATE...\n");
        return 2;
    }
    poppler::set_debug_error_function(Quiet, nullptr);
    const std::vector<PageLook> original = Look(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const std::vector<PageLook> candidate = Look(argv[i]);
        double alike = 0, words = 0;
        for (std::size_t page = 0; page < original.size() && page < candidate.size(); ++page) {
            const PageLook& want = original[page];
            const PageLook& got = candidate[page];
            if (!want.render.pixels.empty() && !got.render.pixels.empty())
                alike += mendarix::DrawnAlike(want.render, got.render);
            std::size_t found = 0;
            for (const std::string& word : want.words)
                found += got.words.count(word);
            words += want.words.empty() ? 1.0 : found >= 0.8 * want.words.size();
        }
        const double pages = original.empty() ? 1.0 : static_cast<double>(original.size());
        std::printf("%.4f %.4f %s\n", (alike + words) / (2 * pages), words / pages, argv[i]);
    }
    return 0;
}
