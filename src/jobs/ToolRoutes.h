#pragma once

#include <functional>
#include <optional>
#include <memory>
#include <set>
#include <string>

#include "base/DiagnosticCode.h"
#include "imaging/DClgAximage.h"
#include "jobs/CandidateKind.h"
#include "jobs/FileProgress.h"
#include "jobs/JobFolders.h"
#include "launch/ChildProcess.h"
#include "launch/ToolProtocol.h"
#include "localization/Message.h"

namespace mendarix {

// Why a candidate the routes tried to make is missing.
enum class CandidateProblem {
    TimedOut,     // its tool ran past its time limit and was ended
    Crashed,      // its tool ended abnormally (a crash, or its memory limit)
    NotWritten,   // writing it failed (a full disk, say); nothing was kept
    OverBudget,   // its file's time budget was spent before it was done
    NoPage,       // an image-only candidate none of whose page images could be read
};

// What the routes of one file work with.
struct RouteContext {
    JobFolders folders;   // workFolder: the run's private folder, emptied before every file
    ToolWait wait;
    // Told of every candidate that is missing for one of the reasons above.
    // detail, when not empty, is what the failure said (a file error's reason).
    std::function<void(const std::string& candidatePath, CandidateProblem problem, const std::string& detail)> report;
    // Told of a candidate that was not made for another reason: its tool ended by
    // itself without it (ToolFailed), or it was not tried (NotTried); with
    // the English note the user sees (a catalog key) and what the diagnostic says.
    std::function<void(const std::string& candidatePath, DiagnosticCode code, const char* noteKey,
                       const std::string& detail)>
        unmade;
    // Told of a page left out of a candidate because its drawing would not
    // stop (1-based), with the later pages left out too because they draw
    // what held it up (an image they share), at no wait of their own.
    std::function<void(const std::string& candidatePath, long page, const std::vector<long>& sharing)> pageLeftOut;
    // Those pages, so far: every later renderer of the file leaves them out.
    std::shared_ptr<std::set<long>> stuckPages = std::make_shared<std::set<long>>();
    // The cores this file's renderer and image writer may use side by side:
    // the machine's share of one worker.
    int threads = 1;
    // The pages the rebuild found (0: not known), from which the room an
    // image-only candidate needs is told before it is made.
    std::uint64_t expectedPages = 0;
    // The bytes free to this user where a candidate is written; the file
    // system's word when not set (tests set it).
    std::function<std::optional<std::uint64_t>(const std::string& folder)> freeBytes;
    // Told which stage runs, what the row says of it (the candidate being
    // made, how far) and how far the stage is (a percentage, or -1 when unknown).
    std::function<void(FileStage stage, const Message& status, int percent)> progress;
    // Told of what the routes or the assessment met that is no candidate's
    // note (a fault of theirs, with what it said); may be empty.
    std::function<void(DiagnosticCode code, const std::string& message)> diagnose;
    // Of a source a given password opened (wait.password): its image-only
    // candidates are encrypted as it is, never written in the clear.
    std::optional<ImagePdfSeal> seal;

    bool Aborting() const { return StopRequested(wait.stop); }
    void Diagnose(DiagnosticCode code, const std::string& message) const
    {
        if (diagnose)
            diagnose(code, message);
    }
    void Report(const std::string& candidatePath, CandidateProblem problem, const std::string& detail = {}) const
    {
        if (report)
            report(candidatePath, problem, detail);
    }
    void ReportUnmade(const std::string& candidatePath, DiagnosticCode code, const char* noteKey,
                      const std::string& detail) const
    {
        if (unmade)
            unmade(candidatePath, code, noteKey, detail);
    }
    void ReportPageLeftOut(const std::string& candidatePath, long page, const std::vector<long>& sharing = {}) const
    {
        stuckPages->insert(page);
        stuckPages->insert(sharing.begin(), sharing.end());
        if (pageLeftOut)
            pageLeftOut(candidatePath, page, sharing);
    }
    // A renderer's wait: wait, telling it the pages to leave out and the cores it may draw on.
    ToolWait RendererWait(ToolWait wait) const
    {
        wait.environment.push_back(std::string(kThreadsVariable) + "=" + std::to_string(threads));
        std::string pages;
        for (long page : *stuckPages)
            pages += (pages.empty() ? "" : ",") + std::to_string(page);
        if (!pages.empty())
            wait.environment.push_back(std::string(kSkipPagesVariable) + "=" + pages);
        return wait;
    }
    void Progress(FileStage stage, const Message& status, int percent) const
    {
        if (progress)
            progress(stage, status, percent);
    }
};

// The routes that run after a file's structural rebuild and add candidate
// repairs to its output folder; they never change the row's outcome.
using ToolRoutesFn = std::function<void(const RouteContext& context, const std::string& sourcePath,
                                        const std::string& structuralTarget)>;

// Image-only PDF and rewrite of the source, then the same of the structural
// result: up to four files beside the structural target. Each is written under
// a temporary name and renamed when complete.
void RunToolRoutes(const RouteContext& context, const std::string& sourcePath, const std::string& structuralTarget);

// Renders sourcePath with Trelvex into page images in the work folder and packs
// them into the image-only PDF outputPath, a candidate of the kind (an image of
// the source or of the rebuild), telling the progress as the stage that makes
// it. True when the renderer left at least one page image.
bool RunImageRoute(const RouteContext& context, const std::string& sourcePath, const std::string& copyName,
                   const std::string& pageFolderName, const std::string& outputPath,
                   CandidateKind kind = CandidateKind::ImageOfSource);

// A fresh temporary name: a GUID text in registry form.
std::string NewGuidName();

}  // namespace mendarix
