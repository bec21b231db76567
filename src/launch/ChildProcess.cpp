#include "launch/ChildProcess.h"

#include "launch/LineSplitter.h"
#include "launch/ToolProtocol.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace mendarix {
namespace {

constexpr auto kWaitSlice = std::chrono::milliseconds(50);

// The environment of the tool: ours, with the renderer's page limit and the
// wait's own entries set in place of any of the same names.
std::vector<std::string> ToolEnvironment(const ToolWait& wait)
{
    std::vector<std::string> added = wait.environment;
    added.push_back(std::string(kPageSecondsVariable) + "=" + std::to_string(wait.limits.pageSeconds));
    added.push_back(std::string(kPasswordOnStdinVariable) + "=" + (wait.password.empty() ? "0" : "1"));
    auto replaced = [&](const char* entry) {
        for (const std::string& own : added)
            if (std::strncmp(entry, own.c_str(), own.find('=') + 1) == 0)
                return true;
        return false;
    };
    std::vector<std::string> variables;
    for (char** entry = environ; entry && *entry; ++entry)
        if (!replaced(*entry))
            variables.emplace_back(*entry);
    variables.insert(variables.end(), added.begin(), added.end());
    return variables;
}

std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Between fork and exec only async-signal-safe calls: the job may run threads.
[[noreturn]] void ExecTool(pid_t parent, const char* path, char* const* argv, char* const* envp,
                           std::uint64_t addressSpace, bool quiet, const char* outputFile, int linesPipe,
                           int errorLinesPipe, int sharedFolder, int passwordPipe)
{
    ::setpgid(0, 0);
    // The tool's limits live in the job: a tool must never outlive it (a kill -9
    // of the job). The parent may have died before this line: then go at once.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(127);
    if (addressSpace != 0) {
        const rlimit limit{addressSpace, addressSpace};
        ::setrlimit(RLIMIT_AS, &limit);
    }
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        if (quiet) {
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
    }
    if (passwordPipe >= 0)
        ::dup2(passwordPipe, STDIN_FILENO);
    if (*outputFile) {
        const int out = ::open(outputFile, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
        if (out >= 0)
            ::dup2(out, STDOUT_FILENO);
    }
    if (linesPipe >= 0)
        ::dup2(linesPipe, STDOUT_FILENO);   // dup2 clears close-on-exec on the copy
    if (errorLinesPipe >= 0)
        ::dup2(errorLinesPipe, STDERR_FILENO);
    if (sharedFolder > STDERR_FILENO)
        ::fcntl(sharedFolder, F_SETFD, 0);   // the child's copy alone: its paths through /proc/self/fd hold
    ::execve(path, argv, envp);
    ::_exit(127);
}

// The read end of the pipe a child's lines come through, and what reads them.
struct LinesPipe {
    int fd = -1;
    std::optional<LineSplitter> splitter;

    LinesPipe() = default;
    LinesPipe(const LinesPipe&) = delete;
    LinesPipe& operator=(const LinesPipe&) = delete;
    ~LinesPipe()
    {
        if (fd >= 0)
            ::close(fd);
    }

    // A pipe for onLine, when it is set; writer receives its write end for the child.
    bool Open(const std::function<void(const std::string&)>& onLine, int& writer)
    {
        if (!onLine)
            return true;
        int ends[2] = {-1, -1};
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return false;
        fd = ends[0];
        writer = ends[1];
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        splitter.emplace(onLine);
        return true;
    }

    // Reads what the child wrote so far, without waiting.
    void Drain()
    {
        if (fd < 0)
            return;
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0) {
                splitter->Feed(buffer, static_cast<std::size_t>(got));
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            if (got == 0) {   // every writer is gone
                splitter->Finish();
                ::close(fd);
                fd = -1;
            }
            return;
        }
    }
};

// The read end of a pipe that holds the password whole, its write end closed;
// -1 when there is none to give, or when it cannot be made.
int PasswordPipe(const std::string& password, bool& failed)
{
    failed = false;
    if (password.empty())
        return -1;
    int ends[2] = {-1, -1};
    // A pipe holds at least a page before a write would wait; a password longer
    // than that is no password a reader takes either.
    failed = password.size() > kLongestPassword || ::pipe2(ends, O_CLOEXEC) != 0;
    if (failed)
        return -1;
    const bool written = ::write(ends[1], password.data(), password.size()) == static_cast<ssize_t>(password.size());
    ::close(ends[1]);
    if (!written) {
        ::close(ends[0]);
        failed = true;
        return -1;
    }
    return ends[0];
}

// Waits up to one slice for the child to end or to write: on its pidfd, so a
// tool that ends is seen at once rather than at the end of a sleep, which in a
// batch of small files adds up; a plain sleep where pidfds are missing.
void WaitOneSlice(int pidfd, const LinesPipe& lines, const LinesPipe& errorLines)
{
    pollfd ready[3] = {{pidfd, POLLIN, 0}, {lines.fd, POLLIN, 0}, {errorLines.fd, POLLIN, 0}};
    if (pidfd >= 0 || lines.fd >= 0 || errorLines.fd >= 0)
        ::poll(ready, 3, static_cast<int>(kWaitSlice.count()));
    else
        std::this_thread::sleep_for(kWaitSlice);
}

// Ends the child's whole group as the job asked (a stop, a limit): SIGTERM
// first, so that a child that polls its stop (the engine) ends by itself and
// leaves nothing half-written, then SIGKILL once the grace is over or the
// child is gone, for whatever of its group is left. The child is reaped
// last: until then its number, which names the group, cannot be reused.
ChildEnd EndGroupAndReap(pid_t child, int pidfd, const ToolWait& wait, ToolEnd end, LinesPipe& lines,
                         LinesPipe& errorLines)
{
    ::kill(-child, SIGTERM);
    const auto graceOver = std::chrono::steady_clock::now() + wait.stopGrace;
    int signal = SIGKILL;
    for (;;) {
        siginfo_t info {};
        const int looked = ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT);
        if (looked != 0 || info.si_pid == child) {
            signal = SIGTERM;   // gone within its grace
            break;
        }
        if (std::chrono::steady_clock::now() >= graceOver)
            break;
        lines.Drain();   // a child ending by itself may still be saying so
        errorLines.Drain();
        WaitOneSlice(pidfd, lines, errorLines);
    }
    ::kill(-child, SIGKILL);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return {end, -1, signal};
}

ChildEnd WaitForTool(pid_t child, int pidfd, const ToolWait& wait, LinesPipe& lines, LinesPipe& errorLines)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(wait.limits.wallSeconds);
    for (;;) {
        if (wait.everySlice)
            wait.everySlice();
        lines.Drain();
        errorLines.Drain();
        // An abort asked for before the end was seen wins, also over a child
        // that has just ended: what the caller asked for is what it gets.
        if (StopRequested(wait.stop))
            return EndGroupAndReap(child, pidfd, wait, ToolEnd::Aborted, lines, errorLines);
        // Seen ended but not yet reaped: while the tool is a zombie its number,
        // which names its group, cannot go to another process.
        siginfo_t info {};
        const int looked = ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT);
        if (looked < 0 && errno == ECHILD)
            return {ToolEnd::Lost, -1, 0};   // reaped elsewhere: nothing to wait for, and nothing it did is known
        if (looked == 0 && info.si_pid == child) {
            ::kill(-child, SIGKILL);   // anything the tool left running in its group
            while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
            }
            lines.Drain();   // what it wrote before it ended
            errorLines.Drain();
            if (info.si_code == CLD_EXITED)
                return {info.si_status == 127 ? ToolEnd::NotStarted : ToolEnd::Finished, info.si_status, 0};
            return {ToolEnd::Crashed, -1, info.si_status};
        }
        const auto now = std::chrono::steady_clock::now();
        if (wait.limits.wallSeconds > 0 && now >= deadline)
            return EndGroupAndReap(child, pidfd, wait, ToolEnd::TimedOut, lines, errorLines);
        if (wait.fileDeadline && now >= *wait.fileDeadline)
            return EndGroupAndReap(child, pidfd, wait, ToolEnd::OverBudget, lines, errorLines);
        WaitOneSlice(pidfd, lines, errorLines);
    }
}

}  // namespace

ChildEnd RunChild(const std::string& toolPath, const std::vector<std::string>& arguments, const ToolWait& wait)
{
    if (::access(toolPath.c_str(), X_OK) != 0)
        return {};
    if (wait.BudgetSpent())
        return {ToolEnd::OverBudget};
    std::vector<std::string> argvTexts{toolPath};
    argvTexts.insert(argvTexts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envTexts = ToolEnvironment(wait);
    const std::vector<char*> argv = Pointers(argvTexts);
    const std::vector<char*> envp = Pointers(envTexts);
    const bool quiet = !std::getenv("MENDARIX_TOOL_OUTPUT");

    // Close-on-exec, so that a tool another worker starts meanwhile never holds
    // these pipes open (their end would then never be seen).
    LinesPipe lines, errorLines;
    int linesWriter = -1, errorLinesWriter = -1;
    bool passwordFailed = false;
    const int passwordReader = PasswordPipe(wait.password, passwordFailed);
    const bool piped = !passwordFailed && lines.Open(wait.onLine, linesWriter) &&
                       errorLines.Open(wait.onErrorLine, errorLinesWriter);
    const pid_t parent = ::getpid();
    const pid_t child = piped ? ::fork() : -1;
    if (child == 0)
        ExecTool(parent, toolPath.c_str(), argv.data(), envp.data(), wait.limits.addressSpaceBytes, quiet,
                 wait.outputFile.c_str(), linesWriter, errorLinesWriter, wait.sharedFolder, passwordReader);
    for (int end : {linesWriter, errorLinesWriter, passwordReader})
        if (end >= 0)
            ::close(end);
    if (child < 0)
        return {};
    ::setpgid(child, child);   // also here, so the group exists before any kill
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    ChildEnd end = WaitForTool(child, pidfd, wait, lines, errorLines);
    if (pidfd >= 0)
        ::close(pidfd);
    end.droppedLines = lines.splitter ? lines.splitter->Dropped() : 0;
    return end;
}

}  // namespace mendarix
