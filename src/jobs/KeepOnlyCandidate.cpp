#include "jobs/KeepOnlyCandidate.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "jobs/FolderHelpers.h"
#include "jobs/OutputFolder.h"

namespace mendarix {

KeepOutcome KeepOnlyCandidate(const std::string& outputFolder, const std::string& keep,
                              const std::vector<std::string>& candidates, uid_t owner)
{
    OutputFolderLock lock;
    bool held = false;
    if (!lock.TryLock(outputFolder, &held))
        return held ? KeepOutcome::FolderInUse : KeepOutcome::NotAllRemoved;
    const std::string folder = WithTrailingSlash(outputFolder);
    const std::string kept = FileNameOf(keep);
    // A finished folder's record names what its run made: nothing else there is ours to remove.
    std::optional<CompletionRecord> record = ReadCompletionRecordAt(lock.Descriptor());
    const auto madeByTheRun = [&](const std::string& name) {
        return !record || std::find(record->candidates.begin(), record->candidates.end(), name) !=
                              record->candidates.end();
    };
    bool removedAll = true;
    for (const std::string& candidate : candidates) {
        const std::string name = FileNameOf(candidate);
        if (name == kept || name.empty() || FolderOf(candidate) != folder || !madeByTheRun(name))
            continue;
        // Reached through the locked folder: a folder swapped for a link
        // elsewhere in the meantime is never the one emptied.
        struct stat info {};
        if (::fstatat(lock.Descriptor(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            removedAll &= errno == ENOENT;
            continue;
        }
        // A regular file of this user's: a link, or a file someone else put in its place, stays.
        if (!S_ISREG(info.st_mode) || info.st_uid != owner ||
            ::unlinkat(lock.Descriptor(), name.c_str(), 0) != 0)
            removedAll = false;
    }
    // A finished folder's record names the one kept; a folder a run left
    // unfinished stays unfinished, for a resumed run to finish.
    if (record) {
        record->candidates = {kept};
        record->recommended = kept;
        removedAll &= WriteCompletionRecordAt(lock.Descriptor(), *record);
    }
    return removedAll ? KeepOutcome::Kept : KeepOutcome::NotAllRemoved;
}

}  // namespace mendarix
