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

// The folders for this process: work folders go under the program folder when it
// is writable, else under the fallbacks of RunWorkFolder.
JobFolders ResolveJobFolders();

// The folders for a given program folder and work base.
JobFolders MakeJobFolders(const std::string& programFolder, const std::string& workBase);

// A work folder private to one run, for the life of this object. Made fresh
// (mkdtemp: mode 0700, a name no one else can guess or take), tried in order:
// under preferredBase when given, under the per-user cache folder
// ($XDG_CACHE_HOME/Mendarix/, a real folder of the user's with mode 0700),
// directly under $TMPDIR or /tmp. A base that is a symbolic link is never used.
// The folder stays locked (flock) while the run lasts, so that a later run can
// tell a folder left behind by a run that was killed and remove it.
class RunWorkFolder {
public:
    explicit RunWorkFolder(const std::string& preferredBase);
    ~RunWorkFolder();   // removes the folder and everything in it
    RunWorkFolder(const RunWorkFolder&) = delete;
    RunWorkFolder& operator=(const RunWorkFolder&) = delete;

    // The folder, with a trailing '/'; empty when none could be made.
    const std::string& Path() const { return m_strPath; }

    // Folders a run older than a minute is too young to be left behind:
    // between mkdtemp and flock a live run's folder is unlocked for an instant.
    static constexpr int kStaleSeconds = 60;

private:
    std::string m_strPath;
    int m_nLock = -1;
};

}  // namespace mendarix
