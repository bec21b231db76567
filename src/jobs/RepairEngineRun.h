#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/RepairProgress.h"
#include "enginechild/EngineLines.h"
#include "launch/ChildProcess.h"

namespace mendarix {

// One run of the engine's child process on a file.
struct RepairEngineRun {
    ChildEnd end;
    std::optional<EngineResult> result;   // the child's last word; none when it never gave one
    std::size_t unreadLines = 0;          // lines it printed the job does not read (another protocol, unknown, too long)
};

// Starts the engine child from programFolder under wait's limits (its memory
// share, the tool limit, the file's budget, the abort), tells progress what it
// says as it goes (salvageStarted when the salvage begins), and returns how it ended.
RepairEngineRun RunRepairEngine(const std::string& programFolder, const EngineRequest& request, const ToolWait& wait,
                    RepairProgress* progress, const std::function<void()>& salvageStarted = nullptr);

// Why a run gave no result, as a diagnostic code ("engine-crashed",
// "engine-timed-out", "engine-out-of-memory", ...) and an English sentence;
// nothing when it gave one.
struct EngineFailure {
    DiagnosticCode code;
    std::string message;
};
std::optional<EngineFailure> FailureOf(const RepairEngineRun& run);

}  // namespace mendarix
