// mendarix-assess-poppler FILE [RENDERS-FOLDER] [FILE RENDERS-FOLDER]...: how
// candidates look in poppler, the engine of most Linux desktop viewers and of
// pdftoppm: the same output as mendarix-assess (AssessOutput.h), from poppler's
// renders and the text it draws. One output device draws every page of a file,
// so its fonts are loaded once per file rather than once per page (which
// poppler's C++ wrapper does). A page past the
// per-page limit is left without a render or text, as in mendarix-assess, and
// one that will not stop ends the tool (see PageGuard).
// What poppler complains of (syntax errors and warnings, read errors) while
// drawing a page is counted as that page's complaints, and all of them as the
// file's warnings.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <poppler/Error.h>
#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/SplashOutputDev.h>
#include <poppler/goo/GooString.h>
#include <poppler/splash/SplashBitmap.h>

#include "tools/AssessOutput.h"
#include "launch/ToolProtocol.h"

namespace {

int g_complaints = 0;

void CountComplaint(ErrorCategory category, Goffset, const char*)
{
    if (category == errSyntaxWarning || category == errSyntaxError || category == errIO)
        ++g_complaints;
}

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
    explicit PageGuard(long seconds) : m_limit(std::chrono::seconds(seconds + 1))
    {
        if (seconds > 0)
            m_thread = std::thread([this] { Watch(); });
    }
    ~PageGuard()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    void Start()
    {
        {
            std::lock_guard lock(m_mutex);
            m_deadline = std::chrono::steady_clock::now() + m_limit;
        }
        m_changed.notify_all();
    }
    // Between candidates: opening the next file is no page.
    void Stop()
    {
        std::lock_guard lock(m_mutex);
        m_deadline.reset();
    }

private:
    void Watch()
    {
        std::unique_lock lock(m_mutex);
        while (!m_quit) {
            if (!m_deadline) {
                m_changed.wait(lock);
            } else if (m_changed.wait_until(lock, *m_deadline) == std::cv_status::timeout &&
                       std::chrono::steady_clock::now() >= *m_deadline) {
                std::fflush(stdout);
                std::_Exit(3);
            }
        }
    }

    std::chrono::seconds m_limit;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    bool m_quit = false;
    std::thread m_thread;
};

// Poppler's render that also counts the characters of text it draws: those
// with a Unicode meaning that is neither blank nor a control character. One
// interpretation of the page gives both the picture and the text.
class CountingSplash : public SplashOutputDev {
public:
    CountingSplash(SplashColor paper) : SplashOutputDev(splashModeMono8, 1, false, paper) {}

    void drawChar(GfxState* state, double x, double y, double dx, double dy, double originX, double originY,
                  CharCode code, int nBytes, const Unicode* u, int uLen) override
    {
        Count(u, uLen);
        SplashOutputDev::drawChar(state, x, y, dx, dy, originX, originY, code, nBytes, u, uLen);
    }
    bool beginType3Char(GfxState* state, double x, double y, double dx, double dy, CharCode code, const Unicode* u,
                        int uLen) override
    {
        Count(u, uLen);
        return SplashOutputDev::beginType3Char(state, x, y, dx, dy, code, u, uLen);
    }

    long long characters = 0;

private:
    void Count(const Unicode* u, int uLen)
    {
        for (int i = 0; u && i < uLen; ++i)
            characters += mendarix::CountsAsText(u[i]) ? 1 : 0;
    }
};

void AssessCandidate(int candidate, const mendarix::AssessTarget& target, PageGuard& guard, long pageSeconds)
{
    const mendarix::CandidateClock clock;
    const int complaintsAtOpen = g_complaints;
    // The job's password, tried as the owner's and as the user's.
    const std::string& password = mendarix::PasswordFromJob();
    const std::optional<GooString> given = password.empty() ? std::nullopt : std::optional<GooString>(password);
    PDFDoc doc(std::make_unique<GooString>(target.file), given, given);
    const int pages = doc.isOk() ? doc.getNumPages() : 0;
    const std::vector<int> assessed = mendarix::AssessedPages(pages);
    // Pages that would not stop in a renderer before are not looked at: they show nothing.
    const std::vector<int> looked = mendarix::WithoutSkippedPages(assessed);
    mendarix::PrintOpened(candidate, pages > 0, pages, assessed.size() < static_cast<std::size_t>(pages));
    SplashColor paper;
    paper[0] = 0xFF;
    CountingSplash splash(paper);
    splash.setFontAntialias(true);
    splash.setVectorAntialias(true);
    if (pages > 0)
        splash.startDoc(&doc);
    for (int number : looked) {
        if (clock.Over())
            break;
        guard.Start();
        PageDeadline deadline{std::chrono::steady_clock::now() + std::chrono::seconds(pageSeconds), pageSeconds <= 0};
        splash.characters = 0;
        const int complaintsBefore = g_complaints;
        doc.displayPage(&splash, number + 1, mendarix::kAssessDpi, mendarix::kAssessDpi, 0, false, false, false,
                        PastDeadline, &deadline);
        if (PastDeadline(&deadline))
            continue;
        if (const SplashBitmap* bitmap = splash.getBitmap(); bitmap && !target.renders.empty())
            mendarix::WriteGrayPgm(mendarix::RenderPath(target.renders, number), bitmap->getDataPtr(),
                                   bitmap->getWidth(), bitmap->getHeight(), bitmap->getRowSize());
        mendarix::PrintPage(candidate, number, splash.characters, g_complaints - complaintsBefore);
    }
    guard.Stop();
    mendarix::PrintDone(candidate, g_complaints - complaintsAtOpen);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<mendarix::AssessTarget> targets;
    if (!mendarix::ReadAssessArguments(argc, argv, mendarix::kPopplerAssessTool, targets))
        return 2;
    mendarix::PrintProtocol(mendarix::kPopplerAssessTool);
    globalParams = std::make_unique<GlobalParams>();
    setErrorCallback(CountComplaint);
    // The per-page limit the job gives: a page past it is given up.
    const long pageSeconds = static_cast<long>(mendarix::PageLimitFromEnvironment().count());
    PageGuard guard(pageSeconds);
    for (std::size_t i = 0; i < targets.size(); ++i)
        AssessCandidate(static_cast<int>(i), targets[i], guard, pageSeconds);
    return 0;
}
