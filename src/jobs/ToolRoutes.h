#pragma once

#include <functional>
#include <string>

#include "JobFolders.h"

namespace mendarix {

// The routes that run after a file's structural rebuild and add candidate
// repairs to its output folder; they never change the row's outcome.
using ToolRoutesFn = std::function<void(const JobFolders& folders, const std::string& sourcePath,
                                        const std::string& structuralTarget)>;

// The image and rewriting routes. The sibling tools are not built yet: nothing runs.
void RunToolRoutes(const JobFolders& folders, const std::string& sourcePath, const std::string& structuralTarget);

}  // namespace mendarix
