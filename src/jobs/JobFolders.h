#pragma once

#include <string>

namespace mendarix {

// Where a run finds its tools and keeps its temporary files. Folders end with '/'.
struct JobFolders {
    std::string programFolder;   // where the executables and sibling tools lie
    std::string workBase;        // where a run makes its private work folder; empty: the fallbacks
    std::string workFolder;      // the running run's private folder; empty outside a run
};

// The folder of the running executable, with a trailing '/'.
std::string ProgramFolder();

// True when programFolder is a build tree's bin/ (its parent holds CMakeCache.txt).
bool IsBuildTree(const std::string& programFolder);

// The folders for this process: work folders go under the program folder when it
// is a writable build tree, else under the fallbacks of RunWorkFolder.
JobFolders ResolveJobFolders();

// The folders for a given program folder and work base.
JobFolders MakeJobFolders(const std::string& programFolder, const std::string& workBase);

// A work folder private to one run, for the life of this object. Made fresh
// (mkdtemp: mode 0700, a name no one else can guess or take), tried in order:
// under preferredBase when given, under the per-user cache folder
// ($XDG_CACHE_HOME/Mendarix/, a real folder of the user's with mode 0700),
// directly under $TMPDIR or /tmp. A base that is a symbolic link is never used.
// The folder stays locked (flock) while the run lasts and carries a marker file
// of ours, so that a later run can tell a folder left behind by a run that was
// killed (marked, unlocked, old) and remove it; nothing unmarked is ever removed.
class RunWorkFolder {
public:
    explicit RunWorkFolder(const std::string& preferredBase);
    ~RunWorkFolder();   // removes the folder and everything in it
    RunWorkFolder(const RunWorkFolder&) = delete;
    RunWorkFolder& operator=(const RunWorkFolder&) = delete;

    // The folder, with a trailing '/'; empty when none could be made.
    const std::string& Path() const { return m_path; }

    // Folders touched within the last minute are never taken for left behind:
    // one more guard, should a lock ever be lost on a file system without flock.
    static constexpr int kStaleSeconds = 60;

private:
    std::string m_path;
    int m_lock = -1;
};

}  // namespace mendarix
