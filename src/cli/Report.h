#pragma once

#include <cstdio>
#include <string>

#include "RepairJob.h"

namespace mendarix {

// One line of the machine-readable report (JSON Lines): the source, its size,
// outcome and output folder, every candidate with its assessment, best first,
// and the recommended one (null when there is none).
std::string ReportLine(const FileReport& report);

}  // namespace mendarix
