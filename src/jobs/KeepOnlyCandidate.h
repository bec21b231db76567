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
// run working in it.
enum class KeepOutcome {
    Kept,            // every other candidate removed
    FolderInUse,     // another process holds the folder (a run working in it): nothing removed
    NotAllRemoved,   // the folder is no real folder of this user's, or a candidate could not be removed
};
KeepOutcome KeepOnlyCandidate(const std::string& outputFolder, const std::string& keep,
                              const std::vector<std::string>& candidates, uid_t owner = ::geteuid());

}  // namespace mendarix
