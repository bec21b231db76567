#include "cli/SignalStops.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace mendarix {
namespace {

int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_terminating = 0;
constexpr unsigned char kQuit = 0;   // what the destructor writes: no signal has number 0

void OnSignal(int signal)
{
    const int saved = errno;
    if (signal != SIGINT)
        g_terminating = signal;
    const auto byte = static_cast<unsigned char>(signal);
    // Never blocks: a full pipe (nobody reading any more) loses the byte.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

SignalStops::SignalStops(std::function<void(StopKind)> stop) : m_stop(std::move(stop))
{
    if (::pipe2(g_pipe, O_CLOEXEC) != 0)
        return;   // without the pipe the signals keep their default: they end the program
    ::fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
    m_thread = std::thread([this] { Watch(); });
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = OnSignal;
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

SignalStops::~SignalStops()
{
    if (!m_thread.joinable())
        return;
    // The handlers stay: a signal while the report is written is noted, never
    // the end of the program half way through it.
    // The flag ends the thread even when the pipe is too full to take the byte:
    // the thread then still has bytes to wake up to.
    m_quit = true;
    const unsigned char quit = kQuit;
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &quit, 1);
    m_thread.join();
}

int SignalStops::TerminatingSignal() const
{
    return g_terminating;
}

int SignalStops::ExitStatus(int runStatus) const
{
    if (g_terminating)
        return 128 + g_terminating;
    return m_interrupts >= 2 ? 128 + SIGINT : runStatus;
}

void SignalStops::Watch()
{
    unsigned char byte = 0;
    for (;;) {
        const ssize_t got = ::read(g_pipe[0], &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != 1 || byte == kQuit || m_quit)
            return;
        const bool first = byte == SIGINT && ++m_interrupts == 1;
        if (m_stop)
            m_stop(first ? StopKind::FinishCurrent : StopKind::EndNow);
    }
}

}  // namespace mendarix
