#pragma once

#include <string>
#include <unistd.h>
#include <vector>

namespace mendarix {

// Keeps one of a file's candidates: removes the other candidates from its
// output folder and, when the folder's completion record is there, records the
// one kept as its only candidate.
// Nothing else is touched: only regular files of owner's (this user) lying directly
// in the folder, named exactly as one of `candidates` (the paths a run
// reported) and, when the folder has its completion record, as one the record
// lists, are removed, and only while this user's folder is locked against a
// run working in it. False
// when the folder could not be locked or a candidate could not be removed.
bool KeepOnlyCandidate(const std::string& outputFolder, const std::string& keep,
                       const std::vector<std::string>& candidates, uid_t owner = ::geteuid());

}  // namespace mendarix
