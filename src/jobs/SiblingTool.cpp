#include "SiblingTool.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace mendarix {
namespace {

constexpr auto kWaitSlice = std::chrono::milliseconds(50);

// The environment of the tool: ours, with the renderer's page limit set.
std::vector<std::string> ToolEnvironment(const ToolLimits& limits)
{
    std::vector<std::string> variables;
    const std::string prefix = std::string(kPageSecondsVariable) + "=";
    for (char** entry = environ; entry && *entry; ++entry)
        if (std::strncmp(*entry, prefix.c_str(), prefix.size()) != 0)
            variables.emplace_back(*entry);
    variables.push_back(prefix + std::to_string(limits.pageSeconds));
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
[[noreturn]] void ExecTool(const char* path, char* const* argv, char* const* envp, std::uint64_t addressSpace,
                           bool quiet)
{
    ::setpgid(0, 0);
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
    ::execve(path, argv, envp);
    ::_exit(127);
}

void KillGroupAndReap(pid_t child)
{
    ::kill(-child, SIGKILL);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

ToolEnd RunSiblingTool(const std::string& toolPath, const std::vector<std::string>& arguments, const ToolWait& wait)
{
    if (::access(toolPath.c_str(), X_OK) != 0)
        return ToolEnd::NotStarted;
    std::vector<std::string> argvTexts{toolPath};
    argvTexts.insert(argvTexts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envTexts = ToolEnvironment(wait.limits);
    const std::vector<char*> argv = Pointers(argvTexts);
    const std::vector<char*> envp = Pointers(envTexts);
    const bool quiet = !std::getenv("MENDARIX_TOOL_OUTPUT");

    const pid_t child = ::fork();
    if (child < 0)
        return ToolEnd::NotStarted;
    if (child == 0)
        ExecTool(toolPath.c_str(), argv.data(), envp.data(), wait.limits.addressSpaceBytes, quiet);
    ::setpgid(child, child);   // also here, so the group exists before any kill

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(wait.limits.wallSeconds);
    for (;;) {
        if (wait.pumpEvents)
            wait.pumpEvents();
        int status = 0;
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) {
            ::kill(-child, SIGKILL);   // anything the tool left running in its group
            if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
                return ToolEnd::NotStarted;
            return WIFSIGNALED(status) ? ToolEnd::Crashed : ToolEnd::Finished;
        }
        if (done < 0 && errno != EINTR)
            return ToolEnd::Finished;
        if (wait.abortNow && wait.abortNow()) {
            KillGroupAndReap(child);
            return ToolEnd::Aborted;
        }
        if (wait.limits.wallSeconds > 0 && std::chrono::steady_clock::now() >= deadline) {
            KillGroupAndReap(child);
            return ToolEnd::TimedOut;
        }
        std::this_thread::sleep_for(kWaitSlice);
    }
}

}  // namespace mendarix
