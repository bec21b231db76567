#include "tools/PageWatchdog.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace mendarix {

PageWatchdog::PageWatchdog(std::chrono::seconds limit, std::chrono::seconds grace) : m_limit(limit), m_grace(grace)
{
    if (m_limit.count() > 0)
        m_thread = std::thread([this] { Watch(); });
}

PageWatchdog::~PageWatchdog()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void PageWatchdog::Arm(fz_cookie* cookie, int page, std::string holders)
{
    {
        std::lock_guard lock(m_mutex);
        m_cookie = cookie;
        m_page = page;
        m_holders = std::move(holders);
        m_aborted = false;
        m_deadline = std::chrono::steady_clock::now() + m_limit;
    }
    m_changed.notify_all();
}

void PageWatchdog::Disarm()
{
    std::lock_guard lock(m_mutex);
    m_cookie = nullptr;
}

void PageWatchdog::Watch()
{
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        if (!m_cookie) {
            m_changed.wait(lock);
        } else if (m_changed.wait_until(lock, m_deadline) == std::cv_status::timeout && m_cookie &&
                   std::chrono::steady_clock::now() >= m_deadline) {
            if (m_aborted)
                EndStuckPage();
            m_cookie->abort = 1;   // MuPDF reads it unsynchronised, by design of the cookie
            m_aborted = true;
            m_deadline += m_grace;
        }
    }
}

void PageWatchdog::EndStuckPage()
{
    const int page = m_page + 1;
    if (const char* path = std::getenv(kStuckPageFileVariable); path && *path)
        if (FILE* out = std::fopen(path, "w")) {
            std::fprintf(out, "%d\n%s\n", page, m_holders.c_str());
            std::fclose(out);
        }
    std::fprintf(stderr, "page %d did not stop when its time was up: the tool ends\n", page);
    std::fflush(stderr);
    ::_exit(kStuckPageExit);
}

}  // namespace mendarix
