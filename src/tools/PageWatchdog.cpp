#include "tools/PageWatchdog.h"

namespace mendarix {

PageWatchdog::PageWatchdog(std::chrono::seconds limit) : m_limit(limit)
{
    if (m_limit.count() > 0)
        m_thread = std::thread([this] { Watch(); });
}

PageWatchdog::~PageWatchdog()
{
    {
        std::lock_guard lock(m_mutex);
        m_bQuit = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void PageWatchdog::Arm(fz_cookie* cookie)
{
    {
        std::lock_guard lock(m_mutex);
        m_pCookie = cookie;
        m_deadline = std::chrono::steady_clock::now() + m_limit;
    }
    m_changed.notify_all();
}

void PageWatchdog::Disarm()
{
    std::lock_guard lock(m_mutex);
    m_pCookie = nullptr;
}

void PageWatchdog::Watch()
{
    std::unique_lock lock(m_mutex);
    while (!m_bQuit) {
        if (!m_pCookie) {
            m_changed.wait(lock);
        } else if (m_changed.wait_until(lock, m_deadline) == std::cv_status::timeout && m_pCookie &&
                   std::chrono::steady_clock::now() >= m_deadline) {
            m_pCookie->abort = 1;   // MuPDF reads it unsynchronised, by design of the cookie
            m_pCookie = nullptr;
        }
    }
}

}  // namespace mendarix
