#pragma once

#include <vector>

#include "jobs/Assessment.h"

namespace mendarix {

// The pages (0-based) to show of a file's candidates side by side: the first
// page, then up to most - 1 of the pages looked at where most candidates show
// something other than the recommended one (ranked.front()) does: a page one
// of them lost, left blank or drew unlike in the two renderers. Ties go to the
// earlier page. When no page tells them apart, the last page looked at closes
// the row, so a long file is seen at both ends. In page order.
std::vector<int> TellingPages(const std::vector<CandidateAssessment>& ranked, int most = 3);

}  // namespace mendarix
