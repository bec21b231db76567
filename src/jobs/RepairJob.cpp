#include "jobs/RepairJob.h"

#include "base/Cores.h"

#include "files/DescriptorPath.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <system_error>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <utility>

#include "engine/CrossReferenceCheck.h"
#include "engine/StandardSecurity.h"
#include "jobs/Assessment.h"
#include "files/BinaryFile.h"
#include "files/DescriptorPath.h"
#include "jobs/CandidateFiles.h"
#include "jobs/RepairEngineRun.h"
#include "jobs/FolderHelpers.h"
#include "jobs/OutputFolder.h"

namespace mendarix {

// A file's row as the worker on it keeps it: each change goes to the front
// end whole, and only a change does.
class LiveRow {
public:
    LiveRow(int index, const std::string& source, const RowChanged& changed) : m_index(index), m_changed(changed)
    {
        m_row.source = source;
    }
    const FileRow& Row() const { return m_row; }
    void Status(const Message& status) { Change([&](FileRow& row) { row.status = status; }); }
    void Percent(int percent) { Change([&](FileRow& row) { row.percent = percent; }); }
    void Start() { Change([](FileRow& row) { row.state = RowState::Working; }); }
    // How the file ended, what it says, its folder (a repaired file's) and its notes.
    void Finish(RowState state, const Message& status, const std::string& outputFolder, const std::vector<Message>& notes)
    {
        Change([&](FileRow& row) {
            row.state = state;
            row.status = status;
            row.outputFolder = outputFolder;
            row.notes = notes;
        });
    }

private:
    template <typename Edit>
    void Change(Edit edit)
    {
        FileRow changed = m_row;
        edit(changed);
        if (changed == m_row)
            return;
        m_row = std::move(changed);
        if (m_changed)
            m_changed(m_index, m_row);
    }

    int m_index;
    const RowChanged& m_changed;
    FileRow m_row;
};

namespace {

// A rebuild's steps as the row's status; how far it is, as the rebuild's
// share of the file's bar.
class RowProgress : public RepairProgress {
public:
    RowProgress(LiveRow& row, FileProgress& bar) : m_row(row), m_bar(bar) {}
    void Step(RebuildStep step) override { m_row.Status(Message(StepText(step))); }
    void Percent(int percent) override { m_row.Percent(m_bar.At(FileStage::Rebuild, percent)); }

private:
    LiveRow& m_row;
    FileProgress& m_bar;
};

bool HoldsNoFile(const std::string& folder)
{
    std::vector<std::string> names;
    ListFilesInFolder(names, folder);
    return names.empty();
}

// rmdir removes nothing but an empty folder.
bool RemoveFolderIfEmpty(const std::string& folder)
{
    return HoldsNoFile(folder) && ::rmdir(folder.c_str()) == 0;
}

// The name every output folder a file may get is built on: "(1)REPORT.PDF" and
// "(1)(1)REPORT.PDF" share "REPORT.PDF" with the file REPORT.PDF itself. Files
// whose roots differ can never compete for a folder name.
std::string NameRoot(std::string name)
{
    for (;;) {
        std::size_t close = 0;
        if (name.size() < 3 || name[0] != '(' || (close = name.find(')')) == std::string::npos || close < 2 ||
            name.find_first_not_of("0123456789", 1) != close)
            return name;
        name.erase(0, close + 1);
    }
}

std::string NumberedName(const std::string& name, int n)
{
    return n == 0 ? name : "(" + std::to_string(n) + ")" + name;
}

// What a missing candidate's note says, in English: the catalog's key.
const char* ProblemKey(CandidateProblem problem)
{
    switch (problem) {
    case CandidateProblem::TimedOut:
        return Key("skipped: its tool ran past the time limit");
    case CandidateProblem::Crashed:
        return Key("skipped: its tool ended abnormally");
    case CandidateProblem::OverBudget:
        return Key("skipped: the file's time budget was spent");
    case CandidateProblem::NoPage:
        return Key("not kept: none of its pages could be made into an image");
    case CandidateProblem::NotWritten:
        break;
    }
    return Key("could not be written");
}

// What a file's notes say of the engine child that gave no result, in English: the catalog's key.
const char* FailureKey(DiagnosticCode code)
{
    switch (code) {
    case DiagnosticCode::EngineTimedOut:
        return Key("not made: the repair engine ran past the file's time budget");
    case DiagnosticCode::EngineOutOfMemory:
        return Key("not written: the machine ran out of memory");
    case DiagnosticCode::EngineNotStarted:
        return Key("not made: the repair engine could not be started");
    default:
        return Key("not made: the repair engine ended abnormally");
    }
}

// The code a missing candidate's diagnostic carries.
DiagnosticCode ProblemCode(CandidateProblem problem)
{
    switch (problem) {
    case CandidateProblem::TimedOut:
        return DiagnosticCode::ToolTimeLimit;
    case CandidateProblem::Crashed:
        return DiagnosticCode::ToolCrashed;
    case CandidateProblem::OverBudget:
        return DiagnosticCode::FileTimeBudget;
    case CandidateProblem::NoPage:
        return DiagnosticCode::NoPageImage;
    case CandidateProblem::NotWritten:
        break;
    }
    return DiagnosticCode::NotWritten;
}

// "Report.pdf_Rep1.pdf: could not be written".
Message CandidateNote(const std::string& candidate, const std::string& englishKey, std::vector<std::string> args = {})
{
    return Message("%1", {FileNameOf(candidate)}).Then(englishKey, std::move(args));
}

// A candidate far larger than its source (the image-only one of a long file)
// is said, with its size: the user learns what the folder takes of the disk.
constexpr std::uint64_t kLargeCandidateBytes = 100ull << 20;
constexpr std::uint64_t kLargeCandidateRatio = 8;

void NoteLargeCandidates(const std::vector<Candidate>& candidates, std::uint64_t sourceBytes,
                         std::vector<Message>& notes, Diagnostics& diagnostics)
{
    for (const Candidate& candidate : candidates) {
        struct stat info {};
        if (::stat(candidate.path.c_str(), &info) != 0)
            continue;
        const auto bytes = static_cast<std::uint64_t>(info.st_size);
        if (bytes < kLargeCandidateBytes || bytes < kLargeCandidateRatio * std::max<std::uint64_t>(sourceBytes, 1))
            continue;
        const std::string megabytes = std::to_string(bytes >> 20);
        const std::string times = std::to_string(bytes / std::max<std::uint64_t>(sourceBytes, 1));
        notes.push_back(CandidateNote(candidate.path, "%1 MB, %2 times the size of the source", {megabytes, times}));
        diagnostics.Add(DiagnosticCode::CandidateLarge, 0, 0,
                        FileNameOf(candidate.path) + ": " + megabytes + " MB, " + times + " times the size of the source");
    }
}

// The candidates that lie, as regular files, in the open folder the run made
// and locked: a folder swapped for a link meanwhile lends it none of its files.
std::vector<Candidate> CandidatesIn(int folder, const std::string& structuralTarget)
{
    std::vector<Candidate> found;
    for (const Candidate& candidate : ExistingCandidates(structuralTarget)) {
        struct stat info {};
        if (::fstatat(folder, FileNameOf(candidate.path).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode))
            found.push_back(candidate);
    }
    return found;
}

bool IsRegularFile(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

// One file's turn.
struct RepairJob::FileTurn {
    int index = -1;
    std::string source;       // empty for an entry without a path: it is passed over
    std::string name;         // the upper-cased file name its folder is named after
    std::string nameRoot;
    int sameNameBefore = 0;   // earlier rows of the list with the same file name
};

// What the workers share: which row is next, and, per name root, the rows
// taken but not finished, so that a file can wait for its earlier namesakes.
struct RepairJob::RunState {
    std::mutex mutex;
    std::condition_variable rowFinished;
    int next = 0;
    std::unordered_map<std::string, int> namesTaken;            // upper-cased file name -> rows so far
    std::unordered_map<std::string, std::set<int>> unfinished;   // name root -> rows taken, not finished
    // Per name root and name, the first folder number worth trying: every lower
    // one is taken, so a list naming one file 100,000 times does not try them
    // all again for each. Forgotten when a folder of the root is removed.
    std::unordered_map<std::string, std::unordered_map<std::string, int>> firstFree;

    // The next file of the list; nothing when the list ran out.
    std::optional<FileTurn> Take(const std::vector<std::string>& files)
    {
        std::lock_guard lock(mutex);
        if (next >= static_cast<int>(files.size()))
            return std::nullopt;
        FileTurn turn;
        turn.index = next++;
        turn.source = files[static_cast<std::size_t>(turn.index)];
        if (!turn.source.empty()) {
            turn.name = UpperCaseAscii(FileNameOf(turn.source));
            turn.sameNameBefore = namesTaken[turn.name]++;
            turn.nameRoot = NameRoot(turn.name);
            unfinished[turn.nameRoot].insert(turn.index);
        }
        return turn;
    }

    // A file waits for every earlier file that could compete for its folder
    // name, so names never depend on how many workers there are.
    void WaitForEarlierNamesakes(const FileTurn& turn)
    {
        std::unique_lock lock(mutex);
        rowFinished.wait(lock, [&] { return *unfinished[turn.nameRoot].begin() == turn.index; });
    }

    int FirstFreeNumber(const FileTurn& turn)
    {
        std::lock_guard lock(mutex);
        const auto& numbers = firstFree[turn.nameRoot];
        const auto found = numbers.find(turn.name);
        return found == numbers.end() ? 0 : found->second;
    }

    void NumberTaken(const FileTurn& turn, int number)
    {
        std::lock_guard lock(mutex);
        firstFree[turn.nameRoot][turn.name] = number + 1;
    }

    void FolderRemoved(const FileTurn& turn)
    {
        std::lock_guard lock(mutex);
        firstFree[turn.nameRoot].clear();
    }

    void Finish(const FileTurn& turn)
    {
        std::lock_guard lock(mutex);
        if (!turn.source.empty())
            unfinished[turn.nameRoot].erase(turn.index);
        rowFinished.notify_all();
    }
};

RepairJob::RepairJob(JobFolders folders, Hooks hooks) : m_folders(std::move(folders)), m_hooks(std::move(hooks)) {}

void RepairJob::SetDestination(const std::string& folder)
{
    m_destination = WithTrailingSlash(folder);
}

int RepairJob::RunRepairJob(const std::vector<std::string>& files)
{
    m_busy = true;
    // Opened once: a destination renamed and replaced by a link mid-run (by
    // a user who can write into its parent) is not where later folders go.
    const int destination = ::open(m_destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    m_destinationReached = PathThroughDescriptor(destination);
    const auto finished = [&] {
        m_destinationReached.clear();
        if (destination >= 0)
            ::close(destination);
        m_busy = false;
    };
    try {
        RunWorkers(files);
    } catch (...) {
        finished();   // the front end must be able to close
        throw;
    }
    finished();
    if (m_hooks.runFinished)
        m_hooks.runFinished();
    return 1;
}

int RepairJob::ThreadsPerFile() const
{
    return std::max(1, UsableCores() / m_runWorkers);
}

int RepairJob::MaxWorkers()
{
    return 4 * UsableCores();
}

void RepairJob::RunWorkers(const std::vector<std::string>& files)
{
    const RunWorkFolder work(m_folders.workBase);   // removed when the workers are done
    auto workFolderOf = [&](int worker) {
        if (work.Path().empty())
            return std::string();   // no folder for the tools: the routes are left out
        const std::string folder = work.Path() + std::to_string(worker) + "/";
        ::mkdir(folder.c_str(), 0700);
        return folder;
    };
    // More workers than files, or than the machine can run, only cost processes.
    const auto most = static_cast<int>(std::min<std::size_t>(files.size(), static_cast<std::size_t>(MaxWorkers())));
    const int workers = std::max(1, std::min(m_workers, most));
    m_runWorkers = workers;
    RunState run;
    std::vector<std::thread> helpers;
    try {
        for (int worker = 2; worker <= workers; ++worker)
            helpers.emplace_back([&, worker] { Work(files, run, workFolderOf(worker)); });
    } catch (const std::system_error& failure) {
        // The machine refused a thread: the workers that started finish their
        // files and the run ends, its folders removed, the reason told.
        RequestStop(StopKind::FinishCurrent);
        for (std::thread& helper : helpers)
            helper.join();
        throw RunFailure(std::string("could not start a worker: ") + failure.what());
    }
    Work(files, run, workFolderOf(1));
    for (std::thread& helper : helpers)
        helper.join();
}

void RepairJob::Work(const std::vector<std::string>& files, RunState& run, const std::string& workFolder)
{
    for (;;) {
        EmptyFolder(workFolder);
        const std::optional<FileTurn> turn = run.Take(files);
        if (!turn)
            return;
        const bool listed = !turn->source.empty();
        if (listed && m_hooks.fileTaken)
            m_hooks.fileTaken(turn->index);
        // A stop leaves the row waiting.
        if (listed && !m_stops.noMoreWork.Requested()) {
            run.WaitForEarlierNamesakes(*turn);
            if (!m_stops.noMoreWork.Requested()) {
                LiveRow row(turn->index, turn->source, m_hooks.rowChanged);
                ProcessFile(row, *turn, run, workFolder);
                if (m_hooks.fileFinished)
                    m_hooks.fileFinished(turn->index);
            }
        }
        run.Finish(*turn);
        if (m_stops.noMoreWork.Requested())
            return;
    }
}

// The folder among the name's "(n)" folders whose record says this source
// was repaired there: whichever a run before chose for it, with whatever list
// (a cluster's shard, a resume with other files). The search ends a few
// numbers past the last folder there is.
std::optional<std::string> RepairJob::FolderThatRepaired(const std::string& name, const std::string& sourcePath) const
{
    constexpr int kGapsPassed = 16;
    const SourceIdentity source = IdentityOf(sourcePath);
    for (int n = 0, missing = 0; missing < kGapsPassed; ++n) {
        const std::string folder = m_destination + NumberedName(name, n);
        if (!PathExists(Reached(folder))) {
            ++missing;
            continue;
        }
        missing = 0;
        if (const auto record = ReadCompletionRecord(Reached(folder)); record && record->repaired && record->source == source)
            return folder;
    }
    return std::nullopt;
}

// The folder a file's candidates go to. With skip-existing, the folder a
// run before chose for it is taken up again when that run did not finish it
// (no completion record), so a resumed batch adds no new "(n)" folder.
std::string RepairJob::ChooseOutputFolder(const FileTurn& turn, RunState& run, const std::string& earlierFolder,
                                          OutputFolderLock& lock, bool& resumed)
{
    resumed = false;
    const std::string& sourcePath = turn.source;
    // A folder whose record names another source (a file of the same name
    // elsewhere, or this one changed since) is that file's: never taken up.
    if (m_skipExisting && lock.TryLock(Reached(earlierFolder))) {
        const std::optional<CompletionRecord> record = ReadCompletionRecordAt(lock.Descriptor());
        if (!record || record->source == IdentityOf(sourcePath)) {
            RemoveLeftPartials(Reached(earlierFolder));
            resumed = true;
            return earlierFolder;
        }
        lock.Unlock();
    }
    for (int first = run.FirstFreeNumber(turn);;) {
        int number = 0;
        const std::string folder = MakeUniqueTargetPath(sourcePath, first, &number);
        run.NumberTaken(turn, number);
        // The folder is made 0700: no other user can open it, so none can
        // hold its lock, and it is never waited for. Between the mkdir and the
        // lock a resuming run of this user's may have taken the new, empty
        // folder for one it left: then it is that run's, and the next is ours.
        if (!lock.TryLock(Reached(folder))) {
            if (!PathExists(Reached(folder)))
                return folder;   // not made: the rebuild says why
            first = number + 1;
            continue;
        }
        if (HoldsNoFile(Reached(folder))) {
            OpenToOthersAsCreated(lock.Descriptor());
            return folder;
        }
        lock.Unlock();
        first = number + 1;
    }
}

namespace {

// What check calls sound: the source's own sections hold (a few bounded
// reads) and the engine met no damage rebuilding and salvaging it.
bool SourceOpensCleanly(const std::string& sourcePath, const std::vector<Diagnostic>& met)
{
    BinaryFile source;
    return !AnyDamage(met) && source.OpenForReading(sourcePath) && CheckCrossReference(source).empty();
}

// What the image-only candidates of a source a given password opened are
// encrypted with: the rebuild's dictionary, /ID and key. Nothing when they
// do not give one.
std::optional<ImagePdfSeal> SealLike(const EngineResult& rebuilt, const std::string& password)
{
    const std::optional<StandardSecurity> security =
        StandardSecurity::Open(rebuilt.encryptionDictionary, FirstIdBytes(rebuilt.idEntry), password);
    if (!security || rebuilt.idEntry.empty())
        return std::nullopt;
    return ImagePdfSeal{[security = *security](std::uint32_t number, const std::string& bytes) {
                            return security.Encrypt(number, 0, bytes);
                        },
                        rebuilt.encryptionDictionary, rebuilt.idEntry};
}

// What the exception being handled said; called inside a catch block.
std::string WhatWasThrown()
{
    try {
        throw;
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return "a failure that gave no reason";
    }
}

}  // namespace

void RepairJob::ProcessFile(LiveRow& row, const FileTurn& turn, RunState& run, const std::string& workFolder)
{
    const std::string& sourcePath = turn.source;
    FileReport report;
    Diagnostics diagnostics;   // what the rebuild, the salvage and the routes met
    report.source = sourcePath;
    struct stat source {};
    report.sourceSize = ::stat(sourcePath.c_str(), &source) == 0 ? static_cast<std::uint64_t>(source.st_size) : 0;
    std::string folderKept;   // the folder that holds what the run made or found of the file
    const auto tell = [&](Outcome outcome) {
        report.outcome = outcome;
        report.status = row.Row().status;
        report.diagnostics = diagnostics.Entries();
        report.outputFolder = folderKept;
        if (m_hooks.fileReported)
            m_hooks.fileReported(turn.index, report);
    };
    // A path that names no file would make the destination itself the output folder.
    if (!NamesAFile(sourcePath)) {
        diagnostics.Add(DiagnosticCode::CannotOpen, 0, 0, "the file cannot be opened: the path names a folder, not a file");
        MarkRow(row, false, "Unable to open source file", std::string(), {});
        tell(Outcome::CannotOpen);
        return;
    }
    // The folder a one-worker run before would have given this file.
    const std::string earlierFolder = m_destination + NumberedName(turn.name, turn.sameNameBefore);
    if (m_skipExisting) {
        if (const std::optional<std::string> repairedIn = FolderThatRepaired(turn.name, sourcePath)) {
            row.Finish(RowState::Repaired, Message("Already repaired"), *repairedIn, {});
            folderKept = *repairedIn;
            tell(Outcome::AlreadyRepaired);
            return;
        }
    }
    // The file as it was when its work began: one put in its place or changed
    // meanwhile is not what the folder holds, and a resume repairs it again.
    const SourceIdentity repairedSource = IdentityOf(sourcePath);
    OutputFolderLock folderLock;
    bool resumed = false;
    const std::string outputFolder = ChooseOutputFolder(turn, run, earlierFolder, folderLock, resumed);
    // The folder's files are reached through its locked descriptor, by the job
    // and by every child it starts: a folder swapped for a link is never written through.
    const std::string throughLock = PathThroughDescriptor(folderLock.Descriptor());
    const std::string folderReached = throughLock.empty() ? Reached(outputFolder) + "/" : throughLock;
    const std::string structuralTarget = folderReached + FileNameOf(sourcePath);
    std::vector<Message> notes;
    Outcome outcome = Outcome::Failed;

    // Whatever else throws fails this file only; the batch goes on with the next.
    bool repaired = false;
    bool complete = true;   // false: a resume has work left in the folder
    FileProgress bar;
    try {
        row.Start();

        // The file's budget covers all of its work: the engine's, the routes' and the assessment's.
        RouteContext context;
        context.folders = m_folders;
        context.folders.workFolder = workFolder;
        context.wait.stop = &m_stops.endNow;
        context.wait.sharedFolder = throughLock.empty() ? -1 : folderLock.Descriptor();
        context.wait.limits = m_limits;
        context.wait.limits.addressSpaceBytes = AddressSpacePerWorker(m_limits.addressSpaceBytes, m_runWorkers);
        context.threads = ThreadsPerFile();
        if (m_limits.fileSeconds > 0)
            context.wait.fileDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(m_limits.fileSeconds);
        context.diagnose = [&](DiagnosticCode code, const std::string& message) { diagnostics.Add(code, 0, 0, message); };
        context.report = [&](const std::string& candidate, CandidateProblem problem, const std::string& detail) {
            notes.push_back(CandidateNote(candidate, ProblemKey(problem)));
            diagnostics.Add(ProblemCode(problem), 0, 0,
                            FileNameOf(candidate) + ": " + ProblemKey(problem) + (detail.empty() ? "" : " (" + detail + ")"));
        };
        context.unmade = [&](const std::string& candidate, DiagnosticCode code, const char* noteKey,
                             const std::string& detail) {
            notes.push_back(CandidateNote(candidate, noteKey));
            diagnostics.Add(code, 0, 0, FileNameOf(candidate) + ": " + detail);
        };
        context.pageLeftOut = [&](const std::string& candidate, long page, const std::vector<long>& sharing) {
            notes.push_back(CandidateNote(candidate, "page %1 left out: its drawing did not stop when its time was up",
                                          {std::to_string(page)}));
            diagnostics.Add(DiagnosticCode::PageStuck, 0, 0,
                            FileNameOf(candidate) + ": page " + std::to_string(page) +
                                " left out: its drawing did not stop when its time was up");
            if (sharing.empty())
                return;
            std::string pages;
            for (long other : sharing)
                pages += (pages.empty() ? "" : ", ") + std::to_string(other);
            const char* key = sharing.size() == 1 ? "page %1 left out too: it draws what did not stop on page %2"
                                                  : "pages %1 left out too: they draw what did not stop on page %2";
            notes.push_back(CandidateNote(candidate, key, {pages, std::to_string(page)}));
            diagnostics.Add(DiagnosticCode::PageStuck, 0, 0,
                            FileNameOf(candidate) + ": " + (sharing.size() == 1 ? "page " : "pages ") + pages +
                                " left out too: " + (sharing.size() == 1 ? "it draws" : "they draw") +
                                " what did not stop on page " + std::to_string(page));
        };
        context.progress = [&row, &bar](FileStage stage, const Message& status, int percent) {
            row.Status(status);
            row.Percent(bar.At(stage, percent));
        };

        EngineWork work = RunEngineOnFile(row, turn.index, bar, context.wait, sourcePath, structuralTarget, resumed,
                                          notes, diagnostics);
        context.wait.password = work.password;
        context.seal = work.seal;
        repaired = work.repaired;
        complete = !work.salvageCutShort;
        context.expectedPages = work.pages;
        report.sourceSound = repaired && SourceOpensCleanly(sourcePath, diagnostics.Entries());
        // A source the rebuild refused for its size is not worth the tools'
        // minutes, and one it could not open gives them nothing to read.
        const bool tooLarge = work.failure == RebuildFailure::TooLarge;
        const bool unreadable = work.failure == RebuildFailure::CannotOpen;
        // Nor does one the password given does not open: every tool would see it locked.
        const bool locked = work.failure == RebuildFailure::WrongPassword;
        if (tooLarge)
            diagnostics.Add(DiagnosticCode::NotTried, 0, 0, "no other candidate tried: the source is too large");
        if (locked)
            diagnostics.Add(DiagnosticCode::NotTried, 0, 0,
                            "no other candidate tried: the password given does not open the source");
        if (unreadable) {
            diagnostics.Add(DiagnosticCode::NotTried, 0, 0, "no other candidate tried: the source cannot be opened");
            notes.push_back(Message("The file cannot be opened: %1; no candidate was tried",
                                    {BinaryFile::WhyNotReadable(sourcePath)}));
        }
        if (m_hooks.toolRoutes && !m_stops.endNow.Requested() && !tooLarge && !unreadable && !locked) {
            row.Status(Message("Step 5 of 5 "));
            try {
                m_hooks.toolRoutes(context, sourcePath, structuralTarget);
            } catch (const std::exception& failure) {
                // The file's outcome is its rebuild's; what the routes had not made yet is missing.
                notes.push_back(Message("Some candidates could not be made"));
                diagnostics.Add(DiagnosticCode::RoutesFailed, 0, 0, std::string("candidates stopped: ") + failure.what());
            }
        }
        const auto assessing = std::chrono::steady_clock::now();
        report.candidates = RecommendCandidate(context, report.sourceSound, structuralTarget, folderLock.Descriptor());
        NoteLargeCandidates(CandidatesIn(folderLock.Descriptor(), structuralTarget), report.sourceSize, notes,
                            diagnostics);
        for (CandidateAssessment& candidate : report.candidates)   // as the user finds them
            candidate.path = outputFolder + "/" + FileNameOf(candidate.path);
        report.assessingMilliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - assessing).count();
        // Every candidate looked at and refused by both renderers: no reader
        // opens what the folder holds, and the file is not repaired.
        if (repaired && !report.candidates.empty() &&
            std::all_of(report.candidates.begin(), report.candidates.end(),
                        [](const CandidateAssessment& c) { return c.refused; })) {
            repaired = false;
            work.failure = RebuildFailure::DoesNotOpen;
            diagnostics.Add(DiagnosticCode::RebuildUnreadable, 0, 0, "no candidate opens in either renderer");
        }
        MarkRow(row, repaired, std::string(FailureText(work.failure)), outputFolder, notes);
        // A file whose work an abort cut short is stopped, whatever its rebuild
        // came to: its candidates and their assessment were not all made.
        outcome = m_stops.endNow.Requested() ? Outcome::Stopped : repaired ? Outcome::Repaired : OutcomeOf(work.failure);
    } catch (...) {
        // The file fails, and its report says what stopped it.
        outcome = m_stops.endNow.Requested() ? Outcome::Stopped : Outcome::Failed;
        try {
            diagnostics.Add(DiagnosticCode::FileFailed, 0, 0, "the file's work stopped: " + WhatWasThrown());
            MarkRow(row, false, std::string(), outputFolder, notes);
        } catch (...) {
            // Nothing more can be shown for this row.
        }
    }
    if (RemoveFolderIfEmpty(Reached(outputFolder))) {
        run.FolderRemoved(turn);
    } else {
        folderKept = outputFolder;   // a failed or stopped file's too, when it holds candidates
        // A folder whose salvage the engine's end cut short is left without
        // its record: a resume takes it up and makes what is missing.
        if (!m_stops.endNow.Requested() && complete)
            RecordCompletion(folderLock.Descriptor(), repairedSource, structuralTarget, repaired, report.candidates);
    }
    // Cut off by an abort: neither repaired nor failed, and shown as such; what
    // it finished (its rebuild, say) is reached from its row.
    if (outcome == Outcome::Stopped)
        row.Finish(RowState::Stopped, Message("Stopped"), folderKept, notes);
    tell(outcome);
}

void RepairJob::SetPassword(std::string password)
{
    const std::lock_guard<std::mutex> hold(m_passwordLock);
    m_password = std::move(password);
}

// The rebuild and the salvage, in the engine's own process: a crash, a spent
// budget or memory there fails this file and nothing else. A candidate a
// resumed folder already holds was published whole, so it is kept.
RepairJob::EngineWork RepairJob::RunEngineOnFile(LiveRow& row, int rowIndex, FileProgress& bar, const ToolWait& wait,
                                                 const std::string& sourcePath, const std::string& structuralTarget,
                                                 bool resumed, std::vector<Message>& notes,
                                                 Diagnostics& diagnostics)
{
    EngineWork work;
    EngineRequest request;
    request.source = sourcePath;
    request.target = structuralTarget;
    request.salvage = CandidatePath(structuralTarget, CandidateKind::Salvage);
    request.rebuild = !(resumed && IsRegularFile(structuralTarget));
    request.makeSalvage = !PathExists(request.salvage);
    work.repaired = !request.rebuild;
    if (m_stops.endNow.Requested() || (!request.rebuild && !request.makeSalvage))
        return work;
    // A source that cannot be read fails as the rebuild would fail it, with
    // the system's reason, and without the steps of a rebuild that never starts.
    if (BinaryFile readable; request.rebuild && !readable.OpenForReading(sourcePath)) {
        work.failure = RebuildFailure::CannotOpen;
        diagnostics.Add(DiagnosticCode::CannotOpen, 0, 0, "the file cannot be opened: " + BinaryFile::WhyNotReadable(sourcePath));
        return work;
    }

    // The engine answers to the file's budget, not to a tool's limit.
    ToolWait engineWait = wait;
    engineWait.limits.wallSeconds = 0;
    engineWait.environment.push_back(std::string(kThreadsVariable) + "=" + std::to_string(ThreadsPerFile()));
    RowProgress progress(row, bar);
    const auto salvageStarted = [&] { row.Percent(bar.At(FileStage::Salvage, 0)); };
    {
        const std::lock_guard<std::mutex> hold(m_passwordLock);
        request.password = m_password;
    }
    RepairEngineRun run = RunRepairEngine(m_folders.programFolder, request, engineWait, &progress, salvageStarted);
    // An encrypted file that needs a password the run does not have: the
    // user is asked, and the engine runs again with each one given, until one
    // opens it or none is given. What the run before made of it goes first:
    // its rebuild, still locked, was made by this run, in this file's folder.
    while (m_hooks.askPassword && request.rebuild && run.result && !m_stops.endNow.Requested()) {
        const bool wrong = run.result->failure == RebuildFailure::WrongPassword;
        if (!wrong && run.result->encryption != SourceEncryption::PasswordNeeded)
            break;   // opened, or never locked
        const std::optional<std::string> given = m_hooks.askPassword(rowIndex, wrong);
        if (!given && !wrong)
            break;   // locked as it is
        if (!wrong)
            ::unlink(structuralTarget.c_str());
        request.password = given.value_or(std::string());
        run = RunRepairEngine(m_folders.programFolder, request, engineWait, &progress, salvageStarted);
        if (!given)
            break;   // none given after a wrong one: the file as it is, locked
    }
    if (run.unreadLines > 0)
        diagnostics.Add(DiagnosticCode::ToolLines, 0, 0,
                        std::string(kEngineProgram) + " printed lines the job does not read: " +
                            std::to_string(run.unreadLines));
    if (run.result && run.result->encryption == SourceEncryption::PasswordGiven) {
        work.password = request.password;
        work.seal = SealLike(*run.result, work.password);
    }
    if (const std::optional<EngineFailure> failure = FailureOf(run)) {
        // Whatever the engine left half-written goes. A rebuild is published
        // whole once it read back: one there when the engine went down (or was
        // ended by an abort) during the salvage stands, and the salvage is what
        // is missing.
        RemoveLeftPartials(FolderOf(structuralTarget));
        if (request.rebuild && IsRegularFile(structuralTarget))
            work.repaired = true;
        work.salvageCutShort = work.repaired && request.makeSalvage;
        if (run.end.end == ToolEnd::Aborted)
            return work;
        diagnostics.Add(failure->code, 0, 0, failure->message);
        notes.push_back(CandidateNote(work.repaired ? request.salvage : structuralTarget, FailureKey(failure->code)));
        return work;
    }
    const EngineResult& result = *run.result;
    bar.SetPages(result.pages);
    work.pages = result.pages;
    for (const Diagnostic& diagnostic : result.diagnostics)
        diagnostics.Add(diagnostic.code, diagnostic.offset, diagnostic.object, diagnostic.message);
    if (request.rebuild) {
        work.repaired = result.rebuilt;
        work.failure = result.failure;
        if (result.writeErrno != 0)
            notes.push_back(CandidateNote(structuralTarget, ProblemKey(CandidateProblem::NotWritten))
                                .Then("(%1)", {std::strerror(result.writeErrno)}, " "));
        else if (result.outOfMemory && !result.rebuilt)
            notes.push_back(CandidateNote(structuralTarget, "not written: the machine ran out of memory"));
    }
    // No page object survived, so there is no rebuild; but the salvage made
    // the file's pages of the content streams that did (or a run before
    // did): the file is repaired by its salvage.
    const bool salvageMadeThePages = result.salvage.written ? result.salvage.madePages > 0
                                                            : !request.makeSalvage && IsRegularFile(request.salvage);
    if (request.rebuild && !result.rebuilt && result.failure == RebuildFailure::NoData && salvageMadeThePages) {
        work.repaired = true;
        work.failure = RebuildFailure::None;
        notes.push_back(CandidateNote(structuralTarget, "not made: no page object survived; the salvage's pages are "
                                                        "made of the content streams that did"));
    }
    if (result.salvage.overBudget)
        notes.push_back(CandidateNote(request.salvage, "not kept: it grew past its size limit"));
    if (result.salvage.written && result.salvage.madePages == 1)
        notes.push_back(CandidateNote(request.salvage, "1 page made of content streams whose page object was lost, where its page object stood"));
    else if (result.salvage.written && result.salvage.madePages > 0)
        notes.push_back(CandidateNote(request.salvage, "%1 pages made of content streams whose page objects were lost, each where its page object stood",
                                      {std::to_string(result.salvage.madePages)}));
    if (result.salvageNotWritten)
        notes.push_back(CandidateNote(request.salvage, ProblemKey(CandidateProblem::NotWritten)));
    return work;
}

// Written last: the folder is complete from here on.
void RepairJob::RecordCompletion(int folder, const SourceIdentity& source, const std::string& structuralTarget,
                                 bool repaired, const std::vector<CandidateAssessment>& ranked)
{
    CompletionRecord record;
    record.repaired = repaired;
    record.source = source;
    for (const Candidate& candidate : CandidatesIn(folder, structuralTarget))
        record.candidates.push_back(FileNameOf(candidate.path));
    if (!ranked.empty())
        record.recommended = FileNameOf(ranked.front().path);
    WriteCompletionRecordAt(folder, record);
}

std::vector<CandidateAssessment> RepairJob::RecommendCandidate(const RouteContext& context, bool sourceSound,
                                                               const std::string& structuralTarget, int folder)
{
    const std::vector<Candidate> candidates = CandidatesIn(folder, structuralTarget);
    if (candidates.empty() || m_stops.endNow.Requested())
        return {};
    // One candidate leaves nothing to choose: it is the recommendation, not assessed.
    if (candidates.size() == 1) {
        CandidateAssessment only;
        only.path = candidates.front().path;
        only.kind = candidates.front().kind;
        only.madeFrom = candidates.front().madeFrom;
        return {only};
    }
    if (!PathExists(context.folders.programFolder + kMupdfAssessTool))
        return {};
    context.Progress(FileStage::Assessment, Message(StageLabel(FileStage::Assessment)), -1);
    std::vector<CandidateAssessment> ranked = RankCandidates(AssessCandidates(context, candidates), sourceSound);
    if (m_keepBest) {
        // Through the locked folder: one swapped for a link meanwhile is never the one emptied.
        std::vector<std::string> others;
        for (std::size_t i = 1; i < ranked.size(); ++i)
            others.push_back(FileNameOf(ranked[i].path));
        RemoveOwnFilesAt(folder, others);
    }
    return ranked;
}

void RepairJob::MarkRow(LiveRow& row, bool repaired, const std::string& error, const std::string& outputFolder,
                        const std::vector<Message>& notes)
{
    if (repaired)
        row.Finish(RowState::Repaired, Message("Done"), outputFolder, notes);
    else
        row.Finish(RowState::Failed, Message(error.empty() ? std::string("Fail") : error), std::string(), notes);
}

std::string RepairJob::MakeUniqueTargetPath(const std::string& sourcePath, int firstNumber, int* number) const
{
    const std::string name = FileNameOf(UpperCaseAscii(sourcePath));
    if (name.empty())
        return m_destination;
    for (int n = firstNumber;; ++n) {
        const std::string folder = m_destination + NumberedName(name, n);
        // mkdir either makes the folder ours or fails: no other run can slip in
        // between a look and the making.
        if (::mkdir(Reached(folder).c_str(), 0700) == 0 || errno != EEXIST) {
            if (number)
                *number = n;
            return folder;   // on another failure the rebuild reports it cannot create its target
        }
    }
}

std::string RepairJob::Reached(const std::string& shownFolder) const
{
    if (m_destinationReached.empty() || shownFolder.compare(0, m_destination.size(), m_destination) != 0)
        return shownFolder;
    return m_destinationReached + shownFolder.substr(m_destination.size());
}

}  // namespace mendarix
