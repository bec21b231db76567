#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <mupdf/fitz.h>

#include "launch/ToolProtocol.h"

namespace mendarix {

// Ends a page's rendering that takes longer than its limit: a thread of its own
// sets the page's cookie to abort once the limit has passed, and MuPDF's
// interpreter, which looks at the cookie as it works, then gives up the page.
// Decoding inside one image never looks at the cookie: a page still drawing a
// grace period after its abort ends the whole tool (exit kStuckPageExit),
// having told onStuck its page and what likely held it up, so the job can
// start the tool again after it.
//
// Several workers may draw side by side, each in a slot of its own, taking the
// pages in order from the watchdog (Take). A stuck page then ends the tool only
// once every other page taken is done or stuck as well: every page before the
// lowest stuck one is then in the folder, as the job's start after it expects.
class PageWatchdog {
public:
    static constexpr std::chrono::seconds kAbortGrace{5};

    // Told, on the watchdog's thread, of the page (0-based) that ends the tool
    // and of the objects likely to hold it up, right before the tool ends.
    using StuckFn = std::function<void(int page, const std::vector<int>& holders)>;

    // limit 0: no limit. workers: the slots.
    explicit PageWatchdog(std::chrono::seconds limit, int workers = 1, StuckFn onStuck = nullptr,
                          std::chrono::seconds grace = kAbortGrace);
    ~PageWatchdog();
    PageWatchdog(const PageWatchdog&) = delete;
    PageWatchdog& operator=(const PageWatchdog&) = delete;

    // The pages Take hands out: first to end (0-based, end excluded), in order.
    void SetPages(int first, int end);
    // The next page for worker's slot, held as taken until Disarm; false when
    // none is left or a stuck page is ending the tool.
    bool Take(int worker, int& page);
    // Watches cookie from now on, until Disarm; page (0-based) names it, and
    // holders the objects likely to hold it up, should it have to end the tool.
    void Arm(fz_cookie* cookie, int page = 0, std::vector<int> holders = {}, int worker = 0);
    void Disarm(int worker = 0);

private:
    struct Slot {
        bool busy = false;      // taken or armed, not yet disarmed
        fz_cookie* cookie = nullptr;
        int page = 0;
        std::vector<int> holders;
        bool aborted = false;   // told to stop
        bool stuck = false;     // still drawing a grace period after that
        std::chrono::steady_clock::time_point deadline;
    };

    void Watch();
    // Aborts or declares stuck every armed page past its deadline.
    void LookAtDeadlines(std::chrono::steady_clock::time_point now);
    bool OthersStillDrawing() const;

    [[noreturn]] void EndStuckPage();

    std::chrono::seconds m_limit;
    std::chrono::seconds m_grace;
    std::vector<Slot> m_slots;
    StuckFn m_onStuck;
    std::map<int, std::vector<int>> m_stuck;   // page -> its holders
    int m_next = 0;
    int m_end = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_quit = false;
    std::thread m_thread;
};

}  // namespace mendarix
