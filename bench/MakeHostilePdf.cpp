// Writes the hostile fixtures the tests build, for the benchmarks to time a
// whole run on: make_hostile_pdf stuck-page OUT.pdf
#include <cstdio>
#include <cstring>
#include <fstream>

#include "PdfFixtures.h"

int main(int argc, char** argv)
{
    if (argc != 3 || std::strcmp(argv[1], "stuck-page") != 0) {
        std::fprintf(stderr, "usage: make_hostile_pdf stuck-page OUT.pdf\n");
        return 2;
    }
    std::ofstream(argv[2], std::ios::binary) << mendarix::test::StuckPagePdf();
    return 0;
}
