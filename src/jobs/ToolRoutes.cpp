#include "jobs/ToolRoutes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include "jobs/Assessment.h"
#include "jobs/CandidateFiles.h"
#include "imaging/DClgAximage.h"
#include "jobs/FolderHelpers.h"
#include "imaging/GuidText.h"
#include "launch/RenderLines.h"

namespace mendarix {
namespace {

constexpr const char* kToolFailedNote = Key("not made: its tool failed");
constexpr const char* kUnsealableNote = Key("not written: it could not be encrypted as its source is");

// How a tool that ended by itself ended: its exit code and its last warning.
struct ToolExit {
    int code = 0;
    std::string lastWarning;
    std::size_t droppedLines = 0;   // lines of its standard output dropped for their length

    // "Trelvex1 exited with status 1: cannot open document", for a diagnostic.
    std::string Said(const std::string& tool) const
    {
        return FileNameOf(tool) + " exited with status " + std::to_string(code) +
               (lastWarning.empty() ? std::string() : ": " + lastWarning);
    }
};

// Runs a tool on input and output; true when it ended by itself, so that its
// output can be used. A tool ended at its limit names the candidate it was for.
bool RunTool(const RouteContext& context, const ToolWait& wait, const std::string& tool, const std::string& input,
             const std::string& output, const std::string& candidate, ToolExit* exit = nullptr)
{
    // What it said last of itself ("Trelvex: cannot open ..."), else MuPDF's
    // last error, else its last line: MuPDF flushes its warnings last.
    constexpr std::size_t kMostWarning = 300;
    std::string said[3];   // its own, an error, any line
    const std::string ownPrefix = FileNameOf(tool) + ":";
    ToolWait run = wait;
    // The tool works on copies in the run's work folder: a line naming one
    // says "its input" or "its output", never a path the user never gave.
    const auto withoutWorkPaths = [&](std::string line) {
        for (const auto& [path, name] : {std::pair{input, "its input"}, std::pair{output, "its output"}})
            for (std::size_t at; !path.empty() && (at = line.find(path)) != std::string::npos;)
                line.replace(at, path.size(), name);
        return line;
    };
    run.onErrorLine = [&](const std::string& line) {
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            return;
        const std::string kept = withoutWorkPaths(line).substr(0, kMostWarning);
        said[line.rfind(ownPrefix, 0) == 0 ? 0 : line.rfind("error:", 0) == 0 ? 1 : 2] = kept;
    };
    const ChildEnd end = RunChild(tool, {kToolToken, input, output}, run);
    if (exit)
        *exit = {end.exitCode, !said[0].empty() ? said[0] : !said[1].empty() ? said[1] : said[2], end.droppedLines};
    switch (end.end) {
    case ToolEnd::Finished:
        return true;
    case ToolEnd::TimedOut:
        context.Report(candidate, CandidateProblem::TimedOut);
        return false;
    case ToolEnd::Crashed:
        context.Report(candidate, CandidateProblem::Crashed);
        return false;
    case ToolEnd::Lost:
        context.Report(candidate, CandidateProblem::Crashed, "its end was not seen: another wait of the process took it");
        return false;
    case ToolEnd::OverBudget:
        context.Report(candidate, CandidateProblem::OverBudget);
        return false;
    case ToolEnd::NotStarted:
    case ToolEnd::Aborted:
        return false;
    }
    return false;
}

// "Image of the rebuild: 312 of 672 pages".
Message PagesText(FileStage stage, std::size_t done, long total)
{
    if (total > 0)
        return Message(StageLabel(stage)).Then("%1 of %2 pages", {std::to_string(done), std::to_string(total)});
    if (done == 1)
        return Message(StageLabel(stage)).Then("1 page");
    return Message(StageLabel(stage)).Then("%1 pages", {std::to_string(done)});
}

// What the renderer told of its runs on one input in its lines (RenderLines.h).
struct RendererTold {
    long pages = 0;                   // the input's page count; 0 while none was told
    std::set<long> written;           // the pages in the folder (1-based)
    long stuck = 0;                   // the page that ended its last run (1-based); 0: none
    std::vector<long> holders;        // what likely held that page up
    std::vector<std::pair<long, long>> leftOut;   // pages left out for an object that held one up, and the object
    std::size_t unread = 0;           // lines that are none of these, or of another protocol
    std::size_t dropped = 0;          // lines dropped for their length

    void Read(const std::string& text)
    {
        if (const std::optional<long> protocol = ProtocolOf(text)) {
            unread += *protocol != kToolProtocol;
            return;
        }
        const std::optional<RenderLine> line = ReadRenderLine(text);
        if (!line) {
            ++unread;
            return;
        }
        switch (line->kind) {
        case RenderLine::Kind::Pages:
            pages = line->pages;
            break;
        case RenderLine::Kind::Page:
            written.insert(line->page);
            break;
        case RenderLine::Kind::LeftOut:
            leftOut.emplace_back(line->page, line->object);
            break;
        case RenderLine::Kind::Stuck:
            stuck = line->page;
            holders = line->holders;
            break;
        }
    }
};

// The renderer's wait, telling how far it is from the lines it prints, a
// few times a second at most. The renderer also leaves the assessment's
// renders of its pages in pictures.
ToolWait RenderingWait(const RouteContext& context, FileStage stage, const std::string& pictures, RendererTold& told)
{
    ToolWait wait = context.wait;
    if (!pictures.empty())
        wait.environment.push_back(std::string(kPicturesFolderVariable) + "=" + pictures);
    wait.onLine = [&context, stage, &told, lastTold = std::chrono::steady_clock::time_point()](
                      const std::string& line) mutable {
        told.Read(line);
        const auto now = std::chrono::steady_clock::now();
        if (now - lastTold < std::chrono::milliseconds(250) || (told.pages == 0 && told.written.empty()))
            return;
        lastTold = now;
        const long done = static_cast<long>(told.written.size());
        const int percent = told.pages > 0 ? static_cast<int>(std::min<long>(100, 100 * done / told.pages)) : -1;
        context.Progress(stage, PagesText(stage, told.written.size(), told.pages), percent);
    };
    return wait;
}

// What an image-only candidate takes a page, about: a JPEG of a full page at
// the renderer's resolution (a 12.7 MB file's images came to 408 MB).
constexpr std::uint64_t kImageBytesPerPage = 512u << 10;

std::optional<std::uint64_t> FreeBytesIn(const RouteContext& context, const std::string& folder)
{
    if (context.freeBytes)
        return context.freeBytes(folder);
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

// True when the image-only candidate of `pages` pages (or one as large as
// the image made before it) would not fit where it is written: a disk is
// never filled by a candidate.
bool TooLittleRoom(const RouteContext& context, const std::string& imageTarget, const std::string& imageBefore,
                   std::string& detail)
{
    std::uint64_t needed = context.expectedPages * kImageBytesPerPage;
    struct stat made {};
    if (!imageBefore.empty() && ::stat(imageBefore.c_str(), &made) == 0)
        needed = std::max<std::uint64_t>(needed, static_cast<std::uint64_t>(made.st_size));
    const std::optional<std::uint64_t> free = FreeBytesIn(context, FolderOf(imageTarget));
    if (needed == 0 || !free || needed <= *free)
        return false;
    detail = "not tried: about " + std::to_string(needed >> 20) + " MB would be needed, " + std::to_string(*free >> 20) +
             " MB are free";
    return true;
}

// The routes on one input: its image-only PDF (imageKind) and, when it
// rendered, its rewrite (rewriteKind), beside the structural target.
void RunRoutesOn(const RouteContext& context, const std::string& input, const std::string& structuralTarget,
                 CandidateKind imageKind, CandidateKind rewriteKind)
{
    const std::string& work = context.folders.workFolder;
    const std::string rewriter = context.folders.programFolder + kRewriterTool;
    const std::string imageTarget = CandidatePath(structuralTarget, imageKind);
    const std::string rewriteTarget = CandidatePath(structuralTarget, rewriteKind);
    // A candidate already there was published whole by a run before (a resumed
    // folder): it is kept, and an image of the input shows the input renders.
    if (PathExists(rewriteTarget) && PathExists(imageTarget))
        return;
    // A route whose image would not fit where it is written is not tried,
    // and says so, rather than fill the user's disk.
    const std::string imageBefore = imageKind == CandidateKind::ImageOfRebuild
                                        ? CandidatePath(structuralTarget, CandidateKind::ImageOfSource)
                                        : std::string();
    if (std::string detail; !PathExists(imageTarget) && TooLittleRoom(context, imageTarget, imageBefore, detail)) {
        for (const std::string& target : {imageTarget, rewriteTarget})
            if (!PathExists(target))
                context.ReportUnmade(target, DiagnosticCode::NotTried,
                                     Key("not tried: too little free space where it would be written"), detail);
        return;
    }
    // Each tool works on its own copy of the input in the work folder.
    const std::string copy = NewGuidName() + ".pdf";
    const std::string rewrite = work + NewGuidName() + ".pdf";
    // Only a copy placed here is removed after: a name that was taken stays.
    const bool placed = PlaceToolInput(input, work + copy);
    const bool rendered = PathExists(imageTarget) ||
                          RunImageRoute(context, input, "_" + copy, "_" + FileNameOf(rewrite), imageTarget, imageKind);
    // An image route the file's budget ended says nothing of the input:
    // the rewrite was skipped for want of time.
    if (!rendered && !context.Aborting() && !PathExists(rewriteTarget)) {
        if (context.wait.BudgetSpent())
            context.Report(rewriteTarget, CandidateProblem::OverBudget);
        else
            context.ReportUnmade(rewriteTarget, DiagnosticCode::NotTried, Key("not tried: its input did not render"),
                                 "not tried: its input did not render");
    }
    if (rendered && !context.Aborting() && !PathExists(rewriteTarget)) {
        context.Progress(StageOf(rewriteKind), Message(StageLabel(StageOf(rewriteKind))), -1);
        ToolExit exit;
        if (RunTool(context, context.wait, rewriter, work + copy, rewrite, rewriteTarget, &exit)) {
            if (!PathExists(rewrite))
                context.ReportUnmade(rewriteTarget, DiagnosticCode::ToolFailed, kToolFailedNote, exit.Said(rewriter));
            else if (std::string why; !PublishCandidate(
                         rewriteTarget, [&](const std::string& path) { return CopyRegularFile(rewrite, path, true); },
                         &why))
                context.Report(rewriteTarget, CandidateProblem::NotWritten, why);
        }
        std::remove(rewrite.c_str());
        std::remove((rewrite + ".part").c_str());   // what a rewriter ended at its limit leaves
    }
    if (placed)
        std::remove((work + copy).c_str());
}

}  // namespace

std::string NewGuidName()
{
    return NewGuidText();
}

bool RunImageRoute(const RouteContext& context, const std::string& sourcePath, const std::string& copyName,
                   const std::string& pageFolderName, const std::string& outputPath, CandidateKind kind)
{
    const FileStage stage = StageOf(kind);
    const std::string tool = context.folders.programFolder + kRendererTool;
    if (!PathExists(tool))
        return false;
    const std::string copy = context.folders.workFolder + copyName;
    const std::string pageFolder = context.folders.workFolder + pageFolderName;
    const std::string pictures = pageFolder + ".pictures";
    const bool placed = PlaceToolInput(sourcePath, copy);
    // The renders are kept in a folder this run makes itself; when the name is
    // taken, none is asked for and nothing there is touched.
    const bool picturesMade = ::mkdir(pictures.c_str(), 0700) == 0;
    context.Progress(stage, Message(StageLabel(stage)), 0);
    // A page that would not stop ends the renderer: it is named and left out,
    // and the renderer starts again after it, leaving out without a wait every
    // later page that draws what held it up (an image they share).
    RendererTold told;
    const ToolWait wait = RenderingWait(context, stage, picturesMade ? pictures : std::string(), told);
    std::map<long, long> heldUp;                    // object -> the page it held up
    std::map<long, std::vector<long>> leftOutWith;  // a page that stuck -> the pages left out with it
    bool finished = false;
    ToolExit exit;
    for (long first = 1;;) {
        ToolWait run = context.RendererWait(wait);
        run.environment.push_back(std::string(kFirstPageVariable) + "=" + std::to_string(first));
        std::string objects;
        for (const auto& held : heldUp)
            objects += (objects.empty() ? "" : ",") + std::to_string(held.first);
        if (!objects.empty())
            run.environment.push_back(std::string(kSkipObjectsVariable) + "=" + objects);
        told.stuck = 0;
        told.leftOut.clear();
        finished = RunTool(context, run, tool, copy, pageFolder, outputPath, &exit);
        told.dropped += exit.droppedLines;
        // Workers drawing side by side tell the pages they leave out as they come.
        std::sort(told.leftOut.begin(), told.leftOut.end());
        for (const auto& [page, object] : told.leftOut)
            if (const auto held = heldUp.find(object); held != heldUp.end())
                leftOutWith[held->second].push_back(page);
        if (!finished || exit.code != kStuckPageExit || told.stuck < first)
            break;
        leftOutWith[told.stuck];
        for (long object : told.holders)
            heldUp.emplace(object, told.stuck);
        first = told.stuck + 1;
        if (first > told.pages) {
            finished = true;
            break;
        }
    }
    for (const auto& [page, sharing] : leftOutWith)
        context.ReportPageLeftOut(outputPath, page, sharing);
    if (told.unread > 0 || told.dropped > 0)
        context.Diagnose(DiagnosticCode::ToolLines, FileNameOf(tool) + " printed lines the job does not read: " +
                                                        std::to_string(told.unread + told.dropped) + " (" +
                                                        std::to_string(told.dropped) + " too long to read)");
    const long total = told.pages;
    if (placed)
        std::remove(copy.c_str());

    std::vector<std::string> pages;
    if (finished)
        ListFilesInFolder(pages, pageFolder);
    if (finished && pages.empty())
        context.ReportUnmade(outputPath, DiagnosticCode::ToolFailed, kToolFailedNote, exit.Said(tool));
    bool everyPage = false;
    // Pictures of pages a password opened are never written in the clear.
    const bool unsealable = !context.wait.password.empty() && !context.seal;
    if (!pages.empty() && unsealable)
        context.ReportUnmade(outputPath, DiagnosticCode::NotTried, kUnsealableNote,
                             "not written: it could not be encrypted as its source is");
    if (!pages.empty() && !unsealable) {
        DClgAximage writer(context.folders.workFolder);
        writer.m_seal = context.seal;
        writer.m_threads = std::min(context.threads, kMostPagesSideBySide);
        for (const std::string& name : pages)
            writer.m_pageImages.push_back(pageFolder + "/" + name);
        // A stop ends the writing between two pages: a long file's image is
        // minutes of work, and a half-written one is never published.
        writer.m_stopRequested = [&context] { return context.Aborting(); };
        // A file of no page is no candidate: it is named, not published.
        bool noPage = false;
        std::string why;
        if (!PublishCandidate(
                outputPath,
                [&](const std::string& path) {
                    noPage = writer.WriteImagePdf(path, "", "") && writer.PagesWritten() == 0;
                    return !noPage && writer.PagesWritten() > 0;
                },
                &why)) {
            if (!context.Aborting())
                context.Report(outputPath, noPage ? CandidateProblem::NoPage : CandidateProblem::NotWritten, why);
        } else
            everyPage = static_cast<long>(writer.PagesWritten()) == total;
    }
    // With every page there, page n of the candidate is page n of the input:
    // the renders made of the input's pages are the candidate's own.
    if (picturesMade && (!everyPage || !KeepPictures(pictures, context.folders.workFolder, kind, total)))
        DeleteFolderTree(pictures);
    DeleteFolderTree(pageFolder);
    return !pages.empty();
}

void RunToolRoutes(const RouteContext& context, const std::string& sourcePath, const std::string& structuralTarget)
{
    // Without a private folder for the tools (no writable cache or TMPDIR)
    // no route runs, and each candidate says why; without the rewriting tool
    // none runs either, and the structural result stays.
    if (context.folders.workFolder.empty()) {
        for (CandidateKind kind : {CandidateKind::ImageOfSource, CandidateKind::RewriteOfSource,
                                   CandidateKind::ImageOfRebuild, CandidateKind::RewriteOfRebuild})
            context.ReportUnmade(CandidatePath(structuralTarget, kind), DiagnosticCode::NotTried,
                                 Key("not tried: no private work folder could be made for its tool"),
                                 "not tried: no private work folder could be made for its tool");
        return;
    }
    if (!PathExists(context.folders.programFolder + kRewriterTool))
        return;
    RunRoutesOn(context, sourcePath, structuralTarget, CandidateKind::ImageOfSource, CandidateKind::RewriteOfSource);
    if (context.Aborting())
        return;
    // The rebuild's own routes run on its salvage when there is one: it holds
    // everything the rebuild holds, and more that a renderer can draw.
    const std::string salvage = CandidatePath(structuralTarget, CandidateKind::Salvage);
    if (!PathExists(salvage) && !PathExists(structuralTarget)) {
        for (CandidateKind kind : {CandidateKind::ImageOfRebuild, CandidateKind::RewriteOfRebuild})
            context.ReportUnmade(CandidatePath(structuralTarget, kind), DiagnosticCode::NotTried,
                                 Key("not tried: there is no rebuild to make it from"),
                                 "not tried: there is no rebuild to make it from");
        return;
    }
    RunRoutesOn(context, PathExists(salvage) ? salvage : structuralTarget, structuralTarget,
                CandidateKind::ImageOfRebuild, CandidateKind::RewriteOfRebuild);
}

}  // namespace mendarix
