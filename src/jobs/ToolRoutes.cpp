#include "ToolRoutes.h"

namespace mendarix {

void RunToolRoutes(const JobFolders&, const std::string&, const std::string&) {}

}  // namespace mendarix
