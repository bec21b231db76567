// bench_image_route PROGRAM_FOLDER PDF...: pages per second of the renderer
// alone (Trelvex) and of the image route's own work on the pages it left (PNG
// load, JPEG encode, writing the image-only PDF), for each PDF.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "imaging/DClgAximage.h"
#include "jobs/FolderHelpers.h"
#include "launch/ChildProcess.h"

using namespace mendarix;

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_image_route PROGRAM_FOLDER PDF...\n");
        return 2;
    }
    const std::string tool = WithTrailingSlash(argv[1]) + "Trelvex";
    std::printf("%-40s %6s %14s %14s %8s\n", "file", "pages", "render p/s", "image route p/s", "share");
    for (int i = 2; i < argc; ++i) {
        const std::string pdf = argv[i];
        const std::string pages = pdf + ".pages";
        DeleteFolderTree(pages);
        auto start = std::chrono::steady_clock::now();
        RunSiblingTool(tool, {"varnokposter", pdf, pages}, ToolWait{});
        const double render = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        std::vector<std::string> names;
        ListFilesInFolder(names, pages);
        DClgAximage writer(WithTrailingSlash(pages));
        for (const std::string& name : names)
            writer.m_pageImages.push_back(pages + "/" + name);
        start = std::chrono::steady_clock::now();
        writer.WriteImagePdf(pdf + ".image.pdf", "", "");
        const double route = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        DeleteFolderTree(pages);
        std::remove((pdf + ".image.pdf").c_str());

        const double count = static_cast<double>(names.size());
        std::printf("%-40s %6zu %14.1f %14.1f %7.0f%%\n", FileNameOf(pdf).c_str(), names.size(), count / render,
                    count / route, 100 * route / render);
    }
    std::printf("share: the image route's own time as a part of the renderer's, page for page\n");
    return 0;
}
