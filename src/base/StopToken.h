#pragma once

#include <atomic>

namespace mendarix {

// A stop asked for, as plain data: one side requests it (another thread, or a
// signal handler: the flag is lock-free), long work polls it where stopping is
// cheap (the rebuild before each window of its scan and between objects, the
// salvage between pages, a tool's wait once a slice). Nothing is called back.
class StopToken {
public:
    void Request() noexcept { m_requested.store(true, std::memory_order_relaxed); }
    void Reset() noexcept { m_requested.store(false, std::memory_order_relaxed); }
    bool Requested() const noexcept { return m_requested.load(std::memory_order_relaxed); }

private:
    static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler may request a stop");
    std::atomic<bool> m_requested = false;
};

// The two ways a run is asked to stop, which every front end maps its
// controls onto: once the work under way is finished (the command line's first
// Ctrl+C), or now, the work under way ended too (a second Ctrl+C, SIGTERM or
// SIGHUP, the window's Stop and its closing).
enum class StopKind { FinishCurrent, EndNow };

// A run's two stops: no more work starts, and the work under way ends.
struct RunStops {
    StopToken noMoreWork;
    StopToken endNow;
    void Request(StopKind kind) noexcept
    {
        noMoreWork.Request();
        if (kind == StopKind::EndNow)
            endNow.Request();
    }
};

// True when stop is given and a stop was requested.
inline bool StopRequested(const StopToken* stop)
{
    return stop && stop->Requested();
}

}  // namespace mendarix
