#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <functional>
#include <string>
#include <vector>

#include "base/StopToken.h"
#include "base/ToolLimits.h"

namespace mendarix {

// How a tool run ended.
enum class ToolEnd {
    Finished,     // the tool ended by itself (its exit code is not judged)
    NotStarted,
    TimedOut,     // ended by the job at the wall-clock limit
    Crashed,      // killed by a signal of its own (a crash, or its memory limit)
    Aborted,      // ended by the job on an abort request
    OverBudget,   // not started, or ended, because its file's time budget was spent
    Lost,         // reaped by another wait of the process (ECHILD): how it ended is not known
};

// How a child ended, in full: the end, and its exit code or the signal that ended it.
struct ChildEnd {
    ToolEnd end = ToolEnd::NotStarted;
    int exitCode = -1;   // when it exited by itself
    int signal = 0;      // when a signal ended it (Crashed, or ended by the job)
    std::size_t droppedLines = 0;   // lines of its standard output (onLine) dropped for their length
};

// What the job does while a tool runs.
struct ToolWait {
    const StopToken* stop = nullptr;    // requested: the tool is ended at once; may be null
    // Called once a slice while the tool runs, on the waiting thread (a
    // renderer's progress is told so); may be empty.
    std::function<void()> everySlice;
    ToolLimits limits;
    // The end of the file's time budget; none when unset.
    std::optional<std::chrono::steady_clock::time_point> fileDeadline;
    bool BudgetSpent() const { return fileDeadline && std::chrono::steady_clock::now() >= *fileDeadline; }
    std::vector<std::string> environment;   // "NAME=value" entries added to the tool's environment
    std::string outputFile;                 // where the tool's standard output goes; empty: nowhere
    // An open folder the tool inherits under the same number, so that the
    // paths through it (PathThroughDescriptor) reach it in the tool too; -1: none.
    int sharedFolder = -1;
    // When set, the tool's standard output comes here instead, one line at a
    // time without its newline, as it is written (a pipe read between slices).
    std::function<void(const std::string& line)> onLine;
    // The same for its standard error (a tool's warnings).
    std::function<void(const std::string& line)> onErrorLine;
    // A password the tool reads on its standard input (kPasswordOnStdinVariable
    // tells it so), through a pipe: never in its arguments or environment,
    // which other users of the machine can read. Empty: none, stdin /dev/null.
    std::string password;
    // How long the tool has, once the job ends it (a stop, a limit), between
    // SIGTERM and SIGKILL to end by itself.
    std::chrono::milliseconds stopGrace{500};
};

// Starts a sibling tool with an argument list (no shell can change the command),
// stdin from /dev/null (or the wait's password), in a process group of its own (a terminal's Ctrl+C
// reaches the job, never the tool behind its back), under an address-space
// limit, and waits for it in short slices (everySlice called in between). At the
// time limit or on abort the whole group is ended: SIGTERM, half a second's
// grace for the child to end by itself, then SIGKILL. The child is always reaped.
// Output goes to /dev/null unless MENDARIX_TOOL_OUTPUT is set in the environment.
ChildEnd RunChild(const std::string& toolPath, const std::vector<std::string>& arguments, const ToolWait& wait);

inline ToolEnd RunSiblingTool(const std::string& toolPath, const std::vector<std::string>& arguments,
                              const ToolWait& wait)
{
    return RunChild(toolPath, arguments, wait).end;
}

}  // namespace mendarix
