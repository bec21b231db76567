/*
 * Runs the repair engine as a child process and turns what it prints and how it ends into a result
 * or a reason for having none. RunRepairEngine reads each line as it comes, passing steps and
 * percentages on and keeping the result; FailureOf then judges the finished run.
 */
#include "jobs/RepairEngineRun.h"

#include <cstring>

#include "launch/ToolProtocol.h"

namespace mendarix {

RepairEngineRun RunRepairEngine(const std::string& programFolder, const EngineRequest& request, const ToolWait& wait,
                    RepairProgress* progress, const std::function<void()>& salvageStarted)
{
    RepairEngineRun run;
    ToolWait engineWait = wait;
    engineWait.outputFile.clear();
    engineWait.password = request.password;
    engineWait.onLine = [&](const std::string& text) {
        if (const std::optional<long> protocol = ProtocolOf(text)) {
            // Adds one when the child names another protocol than ours; the line itself is
            // otherwise not used.
            run.unreadLines += *protocol != kToolProtocol;
            return;
        }
        EngineLine line = ParseEngineLine(text);
        run.unreadLines += !line.step && !line.percent && !line.salvageStarted && !line.result;
        if (line.step && progress)
            progress->Step(*line.step);
        if (line.percent && progress)
            progress->Percent(*line.percent);
        if (line.salvageStarted && salvageStarted)
            salvageStarted();
        // A later result replaces an earlier one.
        if (line.result)
            run.result = std::move(line.result);
    };
    run.end = RunChild(programFolder + kEngineProgram, EngineArguments(request), engineWait);
    run.unreadLines += run.end.droppedLines;
    // A result is only believed from a child that ended by itself.
    if (run.end.end != ToolEnd::Finished)
        run.result.reset();
    return run;
}

std::optional<EngineFailure> FailureOf(const RepairEngineRun& run)
{
    switch (run.end.end) {
    case ToolEnd::Finished:
        // RunEngineOnFile dereferences the result once this returns nothing, so return nothing
        // only when there is one. The exit status is not looked at then.
        if (run.result)
            return std::nullopt;
        if (run.end.exitCode == kEngineOutOfMemoryExit)
            return EngineFailure{DiagnosticCode::EngineOutOfMemory, "the repair engine ran out of memory"};
        return EngineFailure{DiagnosticCode::EngineCrashed, "the repair engine ended without a result (exit status " +
                                                   std::to_string(run.end.exitCode) + ")"};
    case ToolEnd::Crashed:
        return EngineFailure{DiagnosticCode::EngineCrashed, "the repair engine ended on signal " + std::to_string(run.end.signal) +
                                                   " (" + strsignal(run.end.signal) + ")"};
    // RunEngineOnFile sets the tool's own limit to 0, so both endings are told as the file's
    // budget.
    case ToolEnd::TimedOut:
    case ToolEnd::OverBudget:
        return EngineFailure{DiagnosticCode::EngineTimedOut, "the repair engine ran past the file's time budget"};
    case ToolEnd::Aborted:
        return EngineFailure{DiagnosticCode::EngineStopped, "the repair engine was stopped"};
    case ToolEnd::Lost:
        return EngineFailure{DiagnosticCode::EngineCrashed,
                             "the repair engine's end was not seen: another wait of the process took it"};
    case ToolEnd::NotStarted:
        break;
    }
    // NotStarted comes here, as would a value that is no enumerator.
    return EngineFailure{DiagnosticCode::EngineNotStarted, "the repair engine could not be started"};
}

}  // namespace mendarix
