#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <optional>
#include <string>
#include <vector>

#include "jobs/Assessment.h"
#include "jobs/FileProgress.h"
#include "engine/Diagnostics.h"
#include "jobs/Outcome.h"
#include "jobs/FileRow.h"
#include "jobs/JobFolders.h"
#include "jobs/OutputFolder.h"
#include "jobs/ToolRoutes.h"

namespace mendarix {

class LiveRow;

// What a run leaves to say of one file, for a machine-readable report.
struct FileReport {
    std::string source;
    std::uint64_t sourceSize = 0;
    Outcome outcome = Outcome::Pending;
    Message status;                               // the outcome as the row shows it, each front end in its language
    std::string outputFolder;                     // empty when the file failed
    // The source opened cleanly: its own cross-reference sections hold, and
    // the rebuild and the salvage met no damage in it.
    bool sourceSound = false;
    std::vector<CandidateAssessment> candidates;  // best first: the first is the recommended one
    long long assessingMilliseconds = 0;          // the time telling which candidate to recommend took
    std::vector<Diagnostic> diagnostics;          // what the repair met, in the order met
};

// A run that could not go on (the machine refused it a worker thread).
struct RunFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A file's row changed (called by the worker on that file): its index in the list, and the row whole.
using RowChanged = std::function<void(int rowIndex, const FileRow& row)>;

// The batch: walks a list of files, rebuilds each into its own output folder,
// hands it to the tool routes and says how its row stands. Knows no window:
// the front end gives it the files and the hooks below, and renders the rows
// and reports the hooks receive.
//
// With several workers, files are worked on side by side, each worker with a
// work folder of its own; output folder names still come out exactly as one
// worker going down the list would choose them.
class RepairJob {
public:
    struct Hooks {
        RowChanged rowChanged;
        // A worker took the file of this row, before any work on it (called by that worker).
        std::function<void(int rowIndex)> fileTaken;
        // A file's row has its outcome (called by the worker that had the file).
        std::function<void(int rowIndex)> fileFinished;
        // What the run found for a file it worked on, just before fileFinished.
        std::function<void(int rowIndex, const FileReport& report)> fileReported;
        // The end of a run (busy already cleared): buttons, completion dialog, hint.
        std::function<void()> runFinished;
        // Runs after each structural rebuild; empty for none.
        ToolRoutesFn toolRoutes = RunToolRoutes;
        // Asked (by the worker on that file) for the password of an encrypted
        // file that neither the empty password nor the run's opens; wrongBefore
        // when the one given last did not open it either. Nothing: go on
        // without, its objects locked. Empty: never asked.
        std::function<std::optional<std::string>(int rowIndex, bool wrongBefore)> askPassword;
    };

    RepairJob(JobFolders folders, Hooks hooks);

    // The destination folder chosen for the run; a trailing '/' is added.
    void SetDestination(const std::string& folder);
    const std::string& Destination() const { return m_destination; }
    void SetToolLimits(const ToolLimits& limits) { m_limits = limits; }
    // Files worked on at once (1 by default: one after another, on the calling
    // thread); a run never starts more than it has files, nor more than MaxWorkers().
    void SetWorkers(int workers) { m_workers = workers < 1 ? 1 : workers; }
    // Four workers per online core: tools wait on disk as much as on the processor.
    static int MaxWorkers();
    // Leaves alone a file whose output folder a run before finished (its
    // completion record says so), and finishes one it left unfinished.
    void SetSkipExisting(bool skip) { m_skipExisting = skip; }
    // Keeps only the recommended candidate of each file.
    void SetKeepBest(bool keepBest) { m_keepBest = keepBest; }
    // The password tried on every encrypted file the empty password does not
    // open (the command line's --password-file). A file it does not open fails
    // ("The password does not open it") unless askPassword gives another.
    // Kept in memory only: never written to a report, a record or a log.
    void SetPassword(std::string password);

    // Repairs files[0..] until the list runs out or a stop is asked for; an
    // empty entry is passed over, its row left waiting. Returns 1. A job makes one run: a stop asked for before it starts holds (a Ctrl+C
    // or a Stop while the run is being set up is never lost).
    int RunRepairJob(const std::vector<std::string>& files);

    // Destination + the upper-cased file name, "(1)", "(2)" ... in front when
    // taken, claimed: the folder is made by the same mkdir that finds the name
    // free, so no other run can take it in between.
    // Numbers below firstNumber are known to be taken; number receives the one chosen.
    std::string MakeUniqueTargetPath(const std::string& sourcePath, int firstNumber = 0, int* number = nullptr) const;

    // FinishCurrent ends the run after the files being worked on. EndNow
    // stops at once: running tools are ended and their output removed, the
    // rebuild being written is dropped, no further route starts.
    void RequestStop(StopKind kind) { m_stops.Request(kind); }
    bool IsBusy() const { return m_busy; }
    bool StopRequested() const { return m_stops.noMoreWork.Requested(); }
    bool AbortRequested() const { return m_stops.endNow.Requested(); }

private:
    struct RunState;
    struct FileTurn;

    void RunWorkers(const std::vector<std::string>& files);
    // The cores one file's engine and tools may use: the worker's share.
    int ThreadsPerFile() const;
    void Work(const std::vector<std::string>& files, RunState& run, const std::string& workFolder);
    void ProcessFile(LiveRow& row, const FileTurn& turn, RunState& run, const std::string& workFolder);
    // What the engine's child process left of a file: whether its rebuild is
    // there, and why the rebuild failed when it did.
    struct EngineWork {
        bool repaired = false;
        RebuildFailure failure = RebuildFailure::None;
        bool salvageCutShort = false;   // the engine went down after publishing the rebuild
        std::uint64_t pages = 0;        // the rebuild's, as it read back
        std::string password;           // what opened the source, for its tools; empty: none was needed
        std::optional<ImagePdfSeal> seal;   // with it, what its image-only candidates are encrypted with
    };
    EngineWork RunEngineOnFile(LiveRow& row, int rowIndex, FileProgress& bar, const ToolWait& wait,
                               const std::string& sourcePath, const std::string& structuralTarget, bool resumed,
                               std::vector<Message>& notes, Diagnostics& diagnostics);
    std::optional<std::string> FolderThatRepaired(const std::string& name, const std::string& sourcePath) const;
    std::string ChooseOutputFolder(const FileTurn& turn, RunState& run, const std::string& earlierFolder,
                                   OutputFolderLock& lock, bool& resumed);
    // Written through the folder's locked descriptor.
    void RecordCompletion(int folder, const SourceIdentity& source, const std::string& structuralTarget,
                          bool repaired, const std::vector<CandidateAssessment>& ranked);
    void MarkRow(LiveRow& row, bool repaired, const std::string& error, const std::string& outputFolder,
                 const std::vector<Message>& notes);
    // Assesses the candidates made and ranks them (the recommended one first);
    // with keep-best, removes all but that one from the locked folder.
    std::vector<CandidateAssessment> RecommendCandidate(const RouteContext& context, bool sourceSound,
                                                        const std::string& structuralTarget, int folder);
    // A folder under the destination as the run reaches it: through the
    // destination opened once at the run's start, never by its name again.
    std::string Reached(const std::string& shownFolder) const;

    JobFolders m_folders;
    Hooks m_hooks;
    std::string m_destination;
    std::string m_destinationReached;   // the destination's path through its open descriptor, during a run
    ToolLimits m_limits;
    int m_workers = 1;
    int m_runWorkers = 1;   // the workers of the run going on
    bool m_skipExisting = false;
    bool m_keepBest = false;
    std::mutex m_passwordLock;
    std::string m_password;   // the run's, or the one given "for the rest of the batch"
    std::atomic<bool> m_busy = false;
    // noMoreWork: no file starts after it; endNow: the work under way ends
    // too (the rebuild, the tools, the assessment).
    RunStops m_stops;
};

}  // namespace mendarix
