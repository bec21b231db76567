#include "ToolRoutes.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "DClgAximage.h"
#include "FolderHelpers.h"
#include "GuidText.h"

extern char** environ;

namespace mendarix {
namespace {

constexpr auto kWaitSlice = std::chrono::milliseconds(50);
constexpr const char* kToolToken = "varnokposter";

void CopyFileOver(const std::string& from, const std::string& to)
{
    std::error_code ignored;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ignored);
}

void RunTool(const std::string& tool, const std::string& input, const std::string& output,
             const std::function<void()>& pumpEvents)
{
    RunSiblingTool(tool, {kToolToken, input, output}, pumpEvents);
}

}  // namespace

std::string NewGuidName()
{
    return NewGuidText();
}

void RunSiblingTool(const std::string& toolPath, const std::vector<std::string>& arguments,
                    const std::function<void()>& pumpEvents)
{
    std::vector<char*> argv{const_cast<char*>(toolPath.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (!std::getenv("MENDARIX_TOOL_OUTPUT")) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    pid_t child = 0;
    const int started = posix_spawn(&child, toolPath.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return;   // the expected output is simply missing

    for (;;) {
        if (pumpEvents)
            pumpEvents();
        int status = 0;
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child || (done < 0 && errno != EINTR))
            return;
        std::this_thread::sleep_for(kWaitSlice);
    }
}

bool RunImageRoute(const JobFolders& folders, const std::string& sourcePath, const std::string& copyName,
                   const std::string& pageFolderName, const std::string& outputBase,
                   const std::function<void()>& pumpEvents)
{
    const std::string tool = folders.programFolder + "Trelvex";
    if (!PathExists(tool))
        return false;
    const std::string copy = folders.workFolder + copyName;
    const std::string pageFolder = folders.workFolder + pageFolderName;
    CopyFileOver(sourcePath, copy);
    RunTool(tool, copy, pageFolder, pumpEvents);
    std::remove(copy.c_str());

    std::vector<std::string> pages;
    ListFilesInFolder(pages, pageFolder);
    if (!pages.empty()) {
        DClgAximage writer(folders.privateFolder);
        for (const std::string& name : pages)
            writer.m_lstPageImages.push_back(pageFolder + "/" + name);
        writer.WriteImagePdf(outputBase + "_Rep.pdf", "", "");
    }
    DeleteFolderTree(pageFolder + "/");
    return !pages.empty();
}

namespace {

// The routes on one input: its image-only PDF and, when it rendered, its rewrite.
struct RouteNames {
    std::string copy;         // the rewriter's input, in the work folder
    std::string imageCopy;    // the renderer's input
    std::string pageFolder;   // the renderer's output
    std::string rewrite;      // the rewriter's output
    std::string imageBase;    // the image-only PDF is imageBase + "_Rep.pdf"
    std::string rewriteTarget;
};

void RunRoutesOn(const JobFolders& folders, const std::string& input, const RouteNames& names,
                 const std::function<void()>& pumpEvents)
{
    const std::string rewriter = folders.programFolder + "Trelvex1";
    CopyFileOver(input, folders.workFolder + names.copy);
    if (!RunImageRoute(folders, input, names.imageCopy, names.pageFolder, names.imageBase, pumpEvents))
        return;
    RunTool(rewriter, folders.workFolder + names.copy, folders.workFolder + names.rewrite, pumpEvents);
    CopyFileOver(folders.workFolder + names.rewrite, names.rewriteTarget);
    std::remove((folders.workFolder + names.copy).c_str());
    std::remove((folders.workFolder + names.rewrite).c_str());
}

}  // namespace

void RunToolRoutes(const JobFolders& folders, const std::string& sourcePath, const std::string& structuralTarget,
                   const std::function<void()>& pumpEvents)
{
    const std::string s = NewGuidName() + ".pdf";
    const std::string r = NewGuidName() + ".pdf";
    const std::string p = NewGuidName() + ".pdf";
    const std::string q = NewGuidName() + ".pdf";
    // Without the rewriting tool no route runs; the structural result stays.
    if (!PathExists(folders.programFolder + "Trelvex1"))
        return;
    RunRoutesOn(folders, sourcePath,
                {s, "_" + s, "_" + p, p, structuralTarget + "_image", structuralTarget + "_Rep1.pdf"}, pumpEvents);
    RunRoutesOn(folders, structuralTarget,
                {r, "_" + r, "_2" + q, q, structuralTarget + "_image2", structuralTarget + "_Rep2.pdf"}, pumpEvents);
}

}  // namespace mendarix
