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
// is writable, else under the fallbacks of MakeRunWorkFolder.
JobFolders ResolveJobFolders();

// The folders for a given program folder and work base.
JobFolders MakeJobFolders(const std::string& programFolder, const std::string& workBase);

// Makes a fresh folder, private to one run (mkdtemp: mode 0700, a name no one
// else can guess or take), and returns it with a trailing '/'. Tried in order:
// under preferredBase when given, under the per-user cache folder
// ($XDG_CACHE_HOME/Mendarix/, a real folder of the user's with mode 0700),
// directly under $TMPDIR or /tmp. A base that is a symbolic link is never
// used. Empty when no folder could be made.
std::string MakeRunWorkFolder(const std::string& preferredBase);

// The per-user cache folder named above, made when missing; empty when it is
// missing and cannot be made, or is not a real folder of this user's with mode 0700.
std::string PerUserCacheFolder();

}  // namespace mendarix
