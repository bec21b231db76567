// mendarix-assess-poppler FILE [RENDERS-FOLDER]: how a candidate looks in
// poppler, the engine of most Linux desktop viewers and of pdftoppm: the same
// output as mendarix-assess (AssessOutput.h), from poppler's renders and text.
// One output device draws every page, so the fonts are loaded once per file
// rather than once per page (which poppler's C++ wrapper does). Poppler gives
// no count of its repairs here: warnings are 0.
#include <cstdio>
#include <memory>
#include <string>

#include <poppler/Error.h>
#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/SplashOutputDev.h>
#include <poppler/TextOutputDev.h>
#include <poppler/goo/GooString.h>
#include <poppler/splash/SplashBitmap.h>

#include "AssessOutput.h"

namespace {

void Quiet(ErrorCategory, Goffset, const char*) {}

// Counts the characters of the UTF-8 text poppler writes out, as pdftotext
// receives it: bytes that do not continue a sequence.
void CountCharacters(void* count, const char* text, int length)
{
    for (int at = 0; at < length; ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        *static_cast<long long*>(count) += (byte & 0xC0) != 0x80 && (byte >= 0x80 || mendarix::CountsAsText(byte));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: mendarix-assess-poppler FILE [RENDERS-FOLDER]\n");
        return 2;
    }
    const std::string renders = argc == 3 ? argv[2] : "";
    globalParams = std::make_unique<GlobalParams>();
    setErrorCallback(Quiet);
    PDFDoc doc(std::make_unique<GooString>(argv[1]));
    const int pages = doc.isOk() ? doc.getNumPages() : 0;
    const std::vector<int> looked = mendarix::AssessedPages(pages);
    mendarix::PrintOpened(pages > 0, pages, looked.size() < static_cast<std::size_t>(pages));
    SplashColor paper;
    paper[0] = 0xFF;
    SplashOutputDev splash(splashModeMono8, 1, false, paper);
    splash.setFontAntialias(true);
    splash.setVectorAntialias(true);
    if (pages > 0)
        splash.startDoc(&doc);
    for (int number : looked) {
        if (!renders.empty()) {
            doc.displayPage(&splash, number + 1, mendarix::kAssessDpi, mendarix::kAssessDpi, 0, false, false, false);
            if (const SplashBitmap* bitmap = splash.getBitmap())
                mendarix::WriteGrayPgm(mendarix::RenderPath(renders, number), bitmap->getDataPtr(), bitmap->getWidth(),
                                       bitmap->getHeight(), bitmap->getRowSize());
        }
        long long characters = 0;
        TextOutputDev text(CountCharacters, &characters, false, 0, false);
        doc.displayPage(&text, number + 1, 72, 72, 0, false, false, false);
        mendarix::PrintPage(number, characters);
    }
    mendarix::PrintDone(0);
    return 0;
}
