#include "jobs/SiblingTool.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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
                           std::uint64_t addressSpace, bool quiet, const char* outputFile)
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
    if (*outputFile) {
        const int out = ::open(outputFile, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
        if (out >= 0)
            ::dup2(out, STDOUT_FILENO);
    }
    ::execve(path, argv, envp);
    ::_exit(127);
}

// Waits up to one slice for the child to end: on its pidfd, so a tool that ends
// is seen at once rather than at the end of a sleep, which in a batch of small
// files adds up; a plain sleep where pidfds are missing.
void WaitOneSlice(int pidfd)
{
    if (pidfd >= 0) {
        pollfd ready{pidfd, POLLIN, 0};
        ::poll(&ready, 1, static_cast<int>(kWaitSlice.count()));
    } else {
        std::this_thread::sleep_for(kWaitSlice);
    }
}

void KillGroupAndReap(pid_t child)
{
    ::kill(-child, SIGKILL);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

ToolEnd WaitForTool(pid_t child, int pidfd, const ToolWait& wait)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(wait.limits.wallSeconds);
    for (;;) {
        if (wait.pumpEvents)
            wait.pumpEvents();
        // Seen ended but not yet reaped: while the tool is a zombie its number,
        // which names its group, cannot go to another process.
        siginfo_t info {};
        const int looked = ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT);
        if (looked < 0 && errno == ECHILD)
            return ToolEnd::Finished;   // reaped elsewhere: nothing left to wait for
        if (looked == 0 && info.si_pid == child) {
            ::kill(-child, SIGKILL);   // anything the tool left running in its group
            while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
            }
            if (info.si_code == CLD_EXITED)
                return info.si_status == 127 ? ToolEnd::NotStarted : ToolEnd::Finished;
            return ToolEnd::Crashed;
        }
        if (wait.abortNow && wait.abortNow()) {
            KillGroupAndReap(child);
            return ToolEnd::Aborted;
        }
        const auto now = std::chrono::steady_clock::now();
        if (wait.limits.wallSeconds > 0 && now >= deadline) {
            KillGroupAndReap(child);
            return ToolEnd::TimedOut;
        }
        if (wait.fileDeadline && now >= *wait.fileDeadline) {
            KillGroupAndReap(child);
            return ToolEnd::OverBudget;
        }
        WaitOneSlice(pidfd);
    }
}

}  // namespace

std::chrono::seconds PageLimitFromEnvironment()
{
    const char* text = std::getenv(kPageSecondsVariable);
    const long seconds = text && *text ? std::strtol(text, nullptr, 10) : 20;
    return std::chrono::seconds(seconds > 0 ? seconds : 0);
}

std::uint64_t AddressSpacePerWorker(std::uint64_t total, int workers)
{
    constexpr std::uint64_t kLeast = 512ull << 20;
    if (total == 0 || workers <= 1)
        return total;
    return std::max(std::min(total, kLeast), total / static_cast<std::uint64_t>(workers));
}

ToolEnd RunSiblingTool(const std::string& toolPath, const std::vector<std::string>& arguments, const ToolWait& wait)
{
    if (::access(toolPath.c_str(), X_OK) != 0)
        return ToolEnd::NotStarted;
    if (wait.fileDeadline && std::chrono::steady_clock::now() >= *wait.fileDeadline)
        return ToolEnd::OverBudget;
    std::vector<std::string> argvTexts{toolPath};
    argvTexts.insert(argvTexts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envTexts = ToolEnvironment(wait);
    const std::vector<char*> argv = Pointers(argvTexts);
    const std::vector<char*> envp = Pointers(envTexts);
    const bool quiet = !std::getenv("MENDARIX_TOOL_OUTPUT");

    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0)
        return ToolEnd::NotStarted;
    if (child == 0)
        ExecTool(parent, toolPath.c_str(), argv.data(), envp.data(), wait.limits.addressSpaceBytes, quiet,
                 wait.outputFile.c_str());
    ::setpgid(child, child);   // also here, so the group exists before any kill
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    const ToolEnd end = WaitForTool(child, pidfd, wait);
    if (pidfd >= 0)
        ::close(pidfd);
    return end;
}

}  // namespace mendarix
