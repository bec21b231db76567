#pragma once

#include <string>

namespace mendarix {

// Where a run keeps its files. All three end with '/'.
struct JobFolders {
    std::string programFolder;   // where the executables and sibling tools lie
    std::string privateFolder;   // temporary files: the program folder when writable
    std::string workFolder;      // privateFolder + "Temp/", emptied before every file
};

// The folder of the running executable, with a trailing '/'.
std::string ProgramFolder();

// The folders for this process: temporary files go to the program folder when it
// is writable, otherwise to $XDG_CACHE_HOME/Mendarix/ (created with mode 0700).
JobFolders ResolveJobFolders();

// The folders for a given program folder and private folder.
JobFolders MakeJobFolders(const std::string& programFolder, const std::string& privateFolder);

}  // namespace mendarix
