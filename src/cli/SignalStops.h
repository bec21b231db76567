#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "base/StopToken.h"

namespace mendarix {

// Turns the terminal's signals into stop requests, from a thread of its own:
// the handlers only note the signal and write a byte to a pipe, and the thread
// reads it and asks for the stop outside any handler. The first Ctrl+C asks
// for StopKind::FinishCurrent (the files under way finish); a second, a
// SIGTERM or a SIGHUP for StopKind::EndNow. One at a time in a process.
class SignalStops {
public:
    explicit SignalStops(std::function<void(StopKind)> stop);
    ~SignalStops();
    SignalStops(const SignalStops&) = delete;
    SignalStops& operator=(const SignalStops&) = delete;

    // SIGTERM's or SIGHUP's number once one came; 0 before.
    int TerminatingSignal() const;
    // The one rule of the exit status, for every command: 128 and the
    // signal's number after a SIGTERM or a SIGHUP (as shells report it), 130
    // after a second Ctrl+C, else the run's own status (a first Ctrl+C leaves
    // files undone, which the run's status says).
    int ExitStatus(int runStatus) const;

private:
    void Watch();

    std::function<void(StopKind)> m_stop;
    std::atomic<int> m_interrupts = 0;
    std::atomic<bool> m_quit = false;
    std::thread m_thread;
};

}  // namespace mendarix
