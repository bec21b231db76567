// mendarix-assess-poppler FILE [RENDERS-FOLDER]: how a candidate looks in
// poppler, the engine of most Linux desktop viewers and of pdftoppm: the same
// output as mendarix-assess (AssessOutput.h), from poppler's renders and text.
// One output device draws every page, so the fonts are loaded once per file
// rather than once per page (which poppler's C++ wrapper does). A page past the
// per-page limit is left without a render or text, as in mendarix-assess, and
// one that will not stop ends the tool (see PageGuard).
// Poppler gives no count of its repairs here: warnings are 0.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include <poppler/Error.h>
#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/SplashOutputDev.h>
#include <poppler/TextOutputDev.h>
#include <poppler/goo/GooString.h>
#include <poppler/splash/SplashBitmap.h>

#include "AssessOutput.h"
#include "SiblingTool.h"

namespace {

void Quiet(ErrorCategory, Goffset, const char*) {}

// A page's deadline: poppler asks between the operators it draws.
struct PageDeadline {
    std::chrono::steady_clock::time_point at;
    bool none = true;
};

bool PastDeadline(void* data)
{
    const auto* deadline = static_cast<const PageDeadline*>(data);
    return !deadline->none && std::chrono::steady_clock::now() >= deadline->at;
}

// Poppler asks its abort check only between the page's own operators, never
// inside the forms they draw: a page of nested forms would run for hours. A
// page still running a second past its limit ends the tool; what it printed
// for the pages before stands, as after any tool that ends early.
class PageGuard {
public:
    explicit PageGuard(long seconds) : m_seconds(seconds)
    {
        if (m_seconds > 0)
            m_thread = std::thread([this] { Watch(); });
    }
    ~PageGuard()
    {
        m_quit = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    void Start() { m_start = std::chrono::steady_clock::now().time_since_epoch().count(); }

private:
    void Watch()
    {
        const auto limit = std::chrono::seconds(m_seconds + 1);
        while (!m_quit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const auto start = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(m_start.load()));
            if (m_start.load() != 0 && std::chrono::steady_clock::now() - start > limit) {
                std::fflush(stdout);
                std::_Exit(3);
            }
        }
    }

    long m_seconds;
    std::atomic<std::chrono::steady_clock::rep> m_start{0};
    std::atomic<bool> m_quit{false};
    std::thread m_thread;
};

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
    std::string file, renders;
    if (!mendarix::ReadAssessArguments(argc, argv, "mendarix-assess-poppler", file, renders))
        return 2;
    globalParams = std::make_unique<GlobalParams>();
    setErrorCallback(Quiet);
    PDFDoc doc(std::make_unique<GooString>(file));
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
    // The per-page limit the job gives: a page past it is given up.
    const long pageSeconds = static_cast<long>(mendarix::PageLimitFromEnvironment().count());
    PageGuard guard(pageSeconds);
    for (int number : looked) {
        guard.Start();
        PageDeadline deadline{std::chrono::steady_clock::now() + std::chrono::seconds(pageSeconds), pageSeconds <= 0};
        if (!renders.empty()) {
            doc.displayPage(&splash, number + 1, mendarix::kAssessDpi, mendarix::kAssessDpi, 0, false, false, false,
                            PastDeadline, &deadline);
            if (PastDeadline(&deadline))
                continue;
            if (const SplashBitmap* bitmap = splash.getBitmap())
                mendarix::WriteGrayPgm(mendarix::RenderPath(renders, number), bitmap->getDataPtr(), bitmap->getWidth(),
                                       bitmap->getHeight(), bitmap->getRowSize());
        }
        long long characters = 0;
        TextOutputDev text(CountCharacters, &characters, false, 0, false);
        doc.displayPage(&text, number + 1, 72, 72, 0, false, false, false, PastDeadline, &deadline);
        if (PastDeadline(&deadline))
            continue;
        mendarix::PrintPage(number, characters);
    }
    mendarix::PrintDone(0);
    return 0;
}
