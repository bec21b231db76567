#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <mupdf/fitz.h>

#include "launch/ToolProtocol.h"

namespace mendarix {

// Ends a page's rendering that takes longer than its limit: a thread of its own
// sets the page's cookie to abort once the limit has passed, and MuPDF's
// interpreter, which looks at the cookie as it works, then gives up the page.
// Decoding inside one image never looks at the cookie: a page still drawing a
// grace period after its abort ends the whole tool (exit kStuckPageExit),
// having written its page number to MENDARIX_STUCK_PAGE_FILE, so the job can
// start the tool again after it.
class PageWatchdog {
public:
    static constexpr std::chrono::seconds kAbortGrace{5};

    explicit PageWatchdog(std::chrono::seconds limit, std::chrono::seconds grace = kAbortGrace);   // 0: no limit
    ~PageWatchdog();
    PageWatchdog(const PageWatchdog&) = delete;
    PageWatchdog& operator=(const PageWatchdog&) = delete;

    // Watches cookie from now on, until Disarm; page (0-based) names it, and
    // holders the objects likely to hold it up, should it have to end the tool.
    void Arm(fz_cookie* cookie, int page = 0, std::string holders = {});
    void Disarm();

private:
    void Watch();

    [[noreturn]] void EndStuckPage();

    std::chrono::seconds m_limit;
    std::chrono::seconds m_grace;
    int m_page = 0;
    std::string m_holders;
    bool m_aborted = false;   // the armed page was told to stop
    std::mutex m_mutex;
    std::condition_variable m_changed;
    fz_cookie* m_cookie = nullptr;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_quit = false;
    std::thread m_thread;
};

}  // namespace mendarix
