// Writes the hostile PDF the benchmarks time a whole run on:
//   make_hostile_pdf stuck-page OUT.pdf        one page deaf to its abort, one page of text
//   make_hostile_pdf stuck-pages N OUT.pdf     the same, and N more pages drawing the deaf page's image
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "PdfFixtures.h"

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "stuck-page") == 0) {
        std::ofstream(argv[2], std::ios::binary) << mendarix::test::StuckPagePdf();
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "stuck-pages") == 0) {
        std::ofstream(argv[3], std::ios::binary) << mendarix::test::StuckPagePdf(std::atoi(argv[2]));
        return 0;
    }
    std::fprintf(stderr, "usage: make_hostile_pdf stuck-page OUT.pdf | stuck-pages N OUT.pdf\n");
    return 2;
}
