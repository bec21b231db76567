#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "GridCell.h"
#include "JobFolders.h"
#include "ToolRoutes.h"

namespace mendarix {

// The batch: walks the rows of a run, rebuilds each source into its own output
// folder, hands it to the tool routes and marks the row. Knows no window: the
// front end gives it rows of cells and the hooks below.
class RepairJob {
public:
    struct Hooks {
        // Dispatches the front end's pending events; a Stop seen there calls RequestStop.
        std::function<void()> pumpEvents;
        // The end of a run (busy already cleared): buttons, completion dialog, hint.
        std::function<void()> runFinished;
        // Runs after each structural rebuild; empty for none.
        ToolRoutesFn toolRoutes = RunToolRoutes;
    };

    RepairJob(JobFolders folders, Hooks hooks);

    // The destination folder chosen for the run; a trailing '/' is added.
    void SetDestination(const std::string& folder);
    const std::string& Destination() const { return m_strDestination; }

    // Processes rows[0..] until the rows run out or a stop is asked for. Returns 1.
    int RunRepairJob(GridRows& rows);

    // Destination + the upper-cased file name, "(1)", "(2)" ... in front when taken.
    std::string MakeUniqueTargetPath(const std::string& sourcePath) const;

    void RequestStop() { m_bStopRequested = true; }
    bool IsBusy() const { return m_bBusy; }
    bool StopRequested() const { return m_bStopRequested; }

    // The engine's yield callback (context: the job). Pumps events at most every
    // ~10 ms, cheaply counting the calls in between, and returns the stop flag.
    static bool JobYield(void* context);


private:
    void ProcessFile(GridRow& row);
    void MarkRow(GridRow& row, bool repaired, const std::string& error, const std::string& outputFolder);
    void PumpEvents();
    [[gnu::noinline]] void PumpEventsWhenDue();

    JobFolders m_folders;
    Hooks m_hooks;
    std::string m_strDestination;
    bool m_bBusy = false;
    bool m_bStopRequested = false;
    unsigned m_nYieldCalls = 0;
    std::chrono::steady_clock::time_point m_lastPump;
};

}  // namespace mendarix
