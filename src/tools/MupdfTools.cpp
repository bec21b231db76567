// mendarix-mupdf: the tools built on MuPDF in one program, which runs the one
// whose name it was started by (the links beside it: Trelvex, Trelvex1,
// mendarix-assess, mendarix-thumbnails), or the one named first.
#include <cstdio>
#include <cstring>

#include "tools/MupdfTools.h"

namespace {

struct Tool {
    const char* name;
    int (*main)(int, char**);
};

constexpr Tool kTools[] = {
    {"Trelvex", TrelvexMain},
    {"Trelvex1", Trelvex1Main},
    {"mendarix-assess", AssessMain},
    {"mendarix-thumbnails", ThumbnailsMain},
};

const Tool* Named(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    for (const Tool& tool : kTools)
        if (std::strcmp(name, tool.name) == 0)
            return &tool;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 0)
        if (const Tool* tool = Named(argv[0]))
            return tool->main(argc, argv);
    // "mendarix-mupdf Trelvex varnokposter ...": the tool named first.
    if (argc > 1)
        if (const Tool* tool = Named(argv[1]))
            return tool->main(argc - 1, argv + 1);
    std::fprintf(stderr, "usage: mendarix-mupdf TOOL ARGUMENT..., or started as one of its links:");
    for (const Tool& tool : kTools)
        std::fprintf(stderr, " %s", tool.name);
    std::fprintf(stderr, "\n");
    return 2;
}
