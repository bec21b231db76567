// bench_image_route PROGRAM_FOLDER PDF...: for each PDF, the image route as the
// job runs it (the renderer Trelvex leaving a PNG per page, then the image-only
// PDF written from them: PNG load, JPEG encode, the file), once on one core and
// once on the cores a lone worker gets (at most the tools' most), against
// MuPDF's own renderer drawing the same pages at the same resolution to no
// output (mutool draw), in the same run. Target: the route within 3x of that.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/Cores.h"
#include "imaging/DClgAximage.h"
#include "jobs/FolderHelpers.h"
#include "launch/ChildProcess.h"
#include "launch/ToolProtocol.h"

using namespace mendarix;

namespace {

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Route {
    std::size_t pages = 0;
    double render = 0;   // the renderer, its PNGs written
    double write = 0;    // the image-only PDF made of them
};

Route RunRoute(const std::string& tool, const std::string& pdf, int threads)
{
    Route route;
    const std::string pages = pdf + ".pages";
    DeleteFolderTree(pages);
    ToolWait wait;
    wait.environment.push_back(std::string(kThreadsVariable) + "=" + std::to_string(threads));
    auto start = std::chrono::steady_clock::now();
    RunSiblingTool(tool, {kToolToken, pdf, pages}, wait);
    route.render = SecondsSince(start);

    std::vector<std::string> names;
    ListFilesInFolder(names, pages);
    DClgAximage writer(WithTrailingSlash(pages));
    writer.m_threads = threads;
    for (const std::string& name : names)
        writer.m_pageImages.push_back(pages + "/" + name);
    start = std::chrono::steady_clock::now();
    writer.WriteImagePdf(pdf + ".image.pdf", "", "");
    route.write = SecondsSince(start);
    route.pages = writer.PagesWritten();
    DeleteFolderTree(pages);
    std::remove((pdf + ".image.pdf").c_str());
    return route;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_image_route PROGRAM_FOLDER PDF...\n");
        return 2;
    }
    const std::string tool = WithTrailingSlash(argv[1]) + kRendererTool;
    const int cores = std::min(UsableCores(), kMostPagesSideBySide);
    std::printf("%-16s %5s %7s %11s %9s %9s %11s\n", "file", "pages", "threads", "mutool draw", "renderer",
                "writer", "route/draw");
    for (int i = 2; i < argc; ++i) {
        const std::string pdf = argv[i];
        auto start = std::chrono::steady_clock::now();
        const std::string draw = "mutool draw -q -r 72 '" + pdf + "' >/dev/null 2>&1";
        if (std::system(draw.c_str()) != 0)
            std::fprintf(stderr, "mutool draw failed on %s\n", pdf.c_str());
        const double alone = SecondsSince(start);
        for (int threads : {1, cores}) {
            const Route route = RunRoute(tool, pdf, threads);
            std::printf("%-16s %5zu %7d %10.3fs %8.3fs %8.3fs %10.2fx\n", FileNameOf(pdf).c_str(), route.pages,
                        threads, alone, route.render, route.write, (route.render + route.write) / alone);
            if (cores == 1)
                break;
        }
    }
    return 0;
}
