#pragma once

#include <string>
#include <vector>

namespace mendarix {

// Keeps one of a finished file's candidates: removes the other candidates from
// its output folder and records the one kept as the folder's only candidate.
// Nothing else is touched: only regular files lying directly in the folder,
// named as one of `candidates` (the paths a run reported), are removed, and
// only while this user's folder is locked against a run working in it. False
// when the folder could not be locked or a candidate could not be removed.
bool KeepOnlyCandidate(const std::string& outputFolder, const std::string& keep,
                       const std::vector<std::string>& candidates);

}  // namespace mendarix
