#include "ToolRoutes.h"

#include <cstdio>

#include "CandidateFiles.h"
#include "DClgAximage.h"
#include "FolderHelpers.h"
#include "GuidText.h"

namespace mendarix {
namespace {

constexpr const char* kToolToken = "varnokposter";

// Runs a tool on input and output; true when it ended by itself, so that its
// output can be used. A tool ended at its limit names the candidate it was for.
bool RunTool(const RouteContext& context, const std::string& tool, const std::string& input,
             const std::string& output, const std::string& candidate)
{
    switch (RunSiblingTool(tool, {kToolToken, input, output}, context.wait)) {
    case ToolEnd::Finished:
        return true;
    case ToolEnd::TimedOut:
        context.Report(candidate, CandidateProblem::TimedOut);
        return false;
    case ToolEnd::Crashed:
        context.Report(candidate, CandidateProblem::Crashed);
        return false;
    case ToolEnd::NotStarted:
    case ToolEnd::Aborted:
        return false;
    }
    return false;
}

// The routes on one input: its image-only PDF and, when it rendered, its rewrite.
struct RouteNames {
    std::string copy;         // the rewriter's input, in the work folder
    std::string imageCopy;    // the renderer's input
    std::string pageFolder;   // the renderer's output
    std::string rewrite;      // the rewriter's output
    std::string imageTarget;
    std::string rewriteTarget;
};

void RunRoutesOn(const RouteContext& context, const std::string& input, const RouteNames& names)
{
    const std::string& work = context.folders.workFolder;
    const std::string rewriter = context.folders.programFolder + "Trelvex1";
    CopyRegularFile(input, work + names.copy);
    if (RunImageRoute(context, input, names.imageCopy, names.pageFolder, names.imageTarget) && !context.Aborting()) {
        const std::string rewrite = work + names.rewrite;
        if (RunTool(context, rewriter, work + names.copy, rewrite, names.rewriteTarget) && PathExists(rewrite) &&
            !PublishCandidate(names.rewriteTarget,
                              [&](const std::string& path) { return CopyRegularFile(rewrite, path, true); }))
            context.Report(names.rewriteTarget, CandidateProblem::NotWritten);
        std::remove(rewrite.c_str());
        std::remove((rewrite + ".part").c_str());   // what a rewriter ended at its limit leaves
    }
    std::remove((work + names.copy).c_str());
}

}  // namespace

std::string NewGuidName()
{
    return NewGuidText();
}

bool RunImageRoute(const RouteContext& context, const std::string& sourcePath, const std::string& copyName,
                   const std::string& pageFolderName, const std::string& outputPath)
{
    const std::string tool = context.folders.programFolder + "Trelvex";
    if (!PathExists(tool))
        return false;
    const std::string copy = context.folders.workFolder + copyName;
    const std::string pageFolder = context.folders.workFolder + pageFolderName;
    CopyRegularFile(sourcePath, copy);
    const bool finished = RunTool(context, tool, copy, pageFolder, outputPath);
    std::remove(copy.c_str());

    std::vector<std::string> pages;
    if (finished)
        ListFilesInFolder(pages, pageFolder);
    if (!pages.empty()) {
        DClgAximage writer(context.folders.workFolder);
        for (const std::string& name : pages)
            writer.m_lstPageImages.push_back(pageFolder + "/" + name);
        if (!PublishCandidate(outputPath,
                              [&](const std::string& path) { return writer.WriteImagePdf(path, "", ""); }))
            context.Report(outputPath, CandidateProblem::NotWritten);
    }
    DeleteFolderTree(pageFolder);
    return !pages.empty();
}

void RunToolRoutes(const RouteContext& context, const std::string& sourcePath, const std::string& structuralTarget)
{
    const std::string s = NewGuidName() + ".pdf";
    const std::string r = NewGuidName() + ".pdf";
    const std::string p = NewGuidName() + ".pdf";
    const std::string q = NewGuidName() + ".pdf";
    // Without the rewriting tool no route runs; the structural result stays.
    if (context.folders.workFolder.empty() || !PathExists(context.folders.programFolder + "Trelvex1"))
        return;
    RunRoutesOn(context, sourcePath,
                {s, "_" + s, "_" + p, p, CandidatePath(structuralTarget, "_image_Rep.pdf"),
                 CandidatePath(structuralTarget, "_Rep1.pdf")});
    if (context.Aborting())
        return;
    RunRoutesOn(context, structuralTarget,
                {r, "_" + r, "_2" + q, q, CandidatePath(structuralTarget, "_image2_Rep.pdf"),
                 CandidatePath(structuralTarget, "_Rep2.pdf")});
}

}  // namespace mendarix
