#pragma once

#include <functional>
#include <string>
#include <vector>

#include "JobFolders.h"

namespace mendarix {

// The routes that run after a file's structural rebuild and add candidate
// repairs to its output folder; they never change the row's outcome.
// pumpEvents keeps the front end alive while a sibling tool runs.
using ToolRoutesFn = std::function<void(const JobFolders& folders, const std::string& sourcePath,
                                        const std::string& structuralTarget, const std::function<void()>& pumpEvents)>;

// Image-only PDF and rewrite of the source, then the same of the structural
// result: up to four files beside the structural target.
void RunToolRoutes(const JobFolders& folders, const std::string& sourcePath, const std::string& structuralTarget,
                   const std::function<void()>& pumpEvents);

// Renders sourcePath with Trelvex into page images and packs them into
// outputBase + "_Rep.pdf". True when the renderer left at least one page image.
bool RunImageRoute(const JobFolders& folders, const std::string& sourcePath, const std::string& copyName,
                   const std::string& pageFolderName, const std::string& outputBase,
                   const std::function<void()>& pumpEvents);

// Starts a sibling tool with an argument list (no shell), and waits for it in
// short slices, pumping events in between; the child is reaped. Output goes to
// /dev/null unless MENDARIX_TOOL_OUTPUT is set in the environment.
void RunSiblingTool(const std::string& toolPath, const std::vector<std::string>& arguments,
                    const std::function<void()>& pumpEvents);

// A fresh temporary name: a GUID text in registry form.
std::string NewGuidName();

}  // namespace mendarix
