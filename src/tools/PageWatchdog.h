#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <mupdf/fitz.h>

#include "launch/ChildProcess.h"

namespace mendarix {

// Ends a page's rendering that takes longer than its limit: a thread of its own
// sets the page's cookie to abort once the limit has passed, and MuPDF's
// interpreter, which looks at the cookie as it works, then gives up the page.
class PageWatchdog {
public:
    explicit PageWatchdog(std::chrono::seconds limit);   // 0: no limit
    ~PageWatchdog();
    PageWatchdog(const PageWatchdog&) = delete;
    PageWatchdog& operator=(const PageWatchdog&) = delete;

    // Watches cookie from now on, until Disarm.
    void Arm(fz_cookie* cookie);
    void Disarm();

private:
    void Watch();

    std::chrono::seconds m_limit;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    fz_cookie* m_pCookie = nullptr;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_bQuit = false;
    std::thread m_thread;
};

}  // namespace mendarix
