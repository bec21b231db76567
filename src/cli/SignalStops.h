#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace mendarix {

// Turns the terminal's signals into stop requests, from a thread of its own:
// the handlers only note the signal and write a byte to a pipe, and the thread
// reads it and asks for the stop outside any handler. The first Ctrl+C calls
// onStop (finish the files under way); a second, a SIGTERM or a SIGHUP calls
// onAbort (end the work under way). One at a time in a process.
class SignalStops {
public:
    SignalStops(std::function<void()> onStop, std::function<void()> onAbort);
    ~SignalStops();
    SignalStops(const SignalStops&) = delete;
    SignalStops& operator=(const SignalStops&) = delete;

    // SIGTERM's or SIGHUP's number once one came; 0 before.
    int TerminatingSignal() const;
    // A Ctrl+C came.
    bool Interrupted() const { return m_interrupts > 0; }

private:
    void Watch();

    std::function<void()> m_onStop;
    std::function<void()> m_onAbort;
    std::atomic<int> m_interrupts = 0;
    std::atomic<bool> m_quit = false;
    std::thread m_thread;
};

}  // namespace mendarix
