#include "jobs/KeepOnlyCandidate.h"

#include <cerrno>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "jobs/FolderHelpers.h"
#include "jobs/OutputFolder.h"

namespace mendarix {

bool KeepOnlyCandidate(const std::string& outputFolder, const std::string& keep,
                       const std::vector<std::string>& candidates)
{
    OutputFolderLock lock;
    if (!lock.TryLock(outputFolder))
        return false;
    const std::string folder = WithTrailingSlash(outputFolder);
    const std::string kept = FileNameOf(keep);
    bool removedAll = true;
    for (const std::string& candidate : candidates) {
        const std::string name = FileNameOf(candidate);
        if (name == kept || name.empty() || FolderOf(candidate) != folder)
            continue;
        // Reached through the locked folder: a folder swapped for a link
        // elsewhere in the meantime is never the one emptied.
        struct stat info {};
        if (::fstatat(lock.Descriptor(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            removedAll &= errno == ENOENT;
            continue;
        }
        if (!S_ISREG(info.st_mode) || ::unlinkat(lock.Descriptor(), name.c_str(), 0) != 0)
            removedAll = false;
    }
    // A finished folder's record names the one kept; a folder a run left
    // unfinished stays unfinished, for a resumed run to finish.
    if (std::optional<CompletionRecord> record = ReadCompletionRecord(folder)) {
        record->candidates = {kept};
        record->recommended = kept;
        removedAll &= WriteCompletionRecord(folder, *record);
    }
    return removedAll;
}

}  // namespace mendarix
