/*
 * Hands out pages to workers and stops those that draw too long, from a thread that sleeps until
 * the nearest deadline. After SetPages, a worker calls Take, Arm and Disarm for each page, all
 * changing its slot under m_mutex. Watch first aborts a late page through its cookie, then
 * declares it stuck after the grace period, and ends the process once no other slot is still busy.
 */
#include "tools/PageWatchdog.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace mendarix {

PageWatchdog::PageWatchdog(std::chrono::seconds limit, int workers, StuckFn onStuck, std::chrono::seconds grace)
    : m_limit(limit), m_grace(grace), m_slots(static_cast<std::size_t>(std::max(1, workers))),
      m_onStuck(std::move(onStuck))
{
    // Without a limit no thread starts, so armed slots are never examined and no page is aborted.
    if (m_limit.count() > 0)
        m_thread = std::thread([this] { Watch(); });
}

PageWatchdog::~PageWatchdog()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock, so that Watch cannot miss it between testing m_quit and starting to
        // wait.
        m_quit = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void PageWatchdog::SetPages(int first, int end)
{
    std::lock_guard lock(m_mutex);
    m_next = first;
    m_end = end;
}

bool PageWatchdog::Take(int worker, int& page)
{
    std::lock_guard lock(m_mutex);
    if (!m_stuck.empty() || m_next >= m_end)
        return false;
    Slot& slot = m_slots.at(static_cast<std::size_t>(worker));
    slot = Slot{};
    // Busy from here, before Arm: a page still being prepared also holds back the end of the tool.
    slot.busy = true;
    slot.page = page = m_next++;
    return true;
}

void PageWatchdog::Arm(fz_cookie* cookie, int page, std::vector<int> holders, int worker)
{
    {
        std::lock_guard lock(m_mutex);
        Slot& slot = m_slots.at(static_cast<std::size_t>(worker));
        slot.busy = true;
        slot.cookie = cookie;
        slot.page = page;
        slot.holders = std::move(holders);
        slot.aborted = slot.stuck = false;
        slot.deadline = std::chrono::steady_clock::now() + m_limit;
    }
    // Wakes Watch to work out its nearest deadline again, as it may be waiting with none at all.
    m_changed.notify_all();
}

void PageWatchdog::Disarm(int worker)
{
    {
        std::lock_guard lock(m_mutex);
        // Clearing the slot under the lock also drops the cookie pointer, so the watchdog no
        // longer touches the cookie once Disarm returns. It must therefore be called before the
        // cookie goes away.
        m_slots.at(static_cast<std::size_t>(worker)) = Slot{};
    }
    m_changed.notify_all();
}

void PageWatchdog::LookAtDeadlines(std::chrono::steady_clock::time_point now)
{
    for (Slot& slot : m_slots) {
        if (!slot.cookie || slot.stuck || now < slot.deadline)
            continue;
        if (slot.aborted) {
            slot.stuck = true;
            m_stuck.emplace(slot.page, slot.holders);
        } else {
            slot.cookie->abort = 1;   // MuPDF reads it unsynchronised, by design of the cookie
            slot.aborted = true;
            // The grace period counts from the old deadline: with a limit of 60 s and a grace of 5
            // s, the abort is due at 60 s and the page is stuck at 65 s.
            slot.deadline += m_grace;
        }
    }
}

bool PageWatchdog::OthersStillDrawing() const
{
    return std::any_of(m_slots.begin(), m_slots.end(), [](const Slot& slot) { return slot.busy && !slot.stuck; });
}

void PageWatchdog::Watch()
{
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        // EndStuckPage runs with m_mutex held, so onStuck must not call Take, Arm or Disarm, which
        // would wait for that lock forever.
        if (!m_stuck.empty() && !OthersStillDrawing())
            EndStuckPage();
        auto next = std::chrono::steady_clock::time_point::max();
        // Stuck slots are left out: their deadline has passed, and waiting for it would return at
        // once, over and over.
        for (const Slot& slot : m_slots)
            if (slot.cookie && !slot.stuck)
                next = std::min(next, slot.deadline);
        if (next == std::chrono::steady_clock::time_point::max())
            m_changed.wait(lock);
        else
            m_changed.wait_until(lock, next);
        LookAtDeadlines(std::chrono::steady_clock::now());
    }
}

void PageWatchdog::EndStuckPage()
{
    // The lowest page that stuck: the job starts the tool again after it.
    const auto& [page, holders] = *m_stuck.begin();
    if (m_onStuck)
        m_onStuck(page, holders);
    std::fprintf(stderr, "page %d did not stop when its time was up: the tool ends\n", page + 1);
    // _exit follows because a stuck worker cannot be joined; it flushes no streams, so the message
    // is flushed here.
    std::fflush(stderr);
    ::_exit(kStuckPageExit);
}

}  // namespace mendarix
