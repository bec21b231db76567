#include "JobFolders.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "FolderHelpers.h"

namespace mendarix {
namespace {

std::string PerUserCacheFolder()
{
    std::string base;
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/')
        base = cache;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.cache";
    else
        base = "/tmp";
    ::mkdir(base.c_str(), 0700);
    const std::string folder = WithTrailingSlash(base) + "Mendarix/";
    ::mkdir(folder.c_str(), 0700);
    ::chmod(folder.c_str(), 0700);   // temporary copies of the user's documents stay private
    return folder;
}

}  // namespace

std::string ProgramFolder()
{
    char path[PATH_MAX] = {};
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return "./";
    std::string folder(path, static_cast<std::size_t>(length));
    folder.erase(folder.rfind('/') + 1);
    return folder;
}

JobFolders MakeJobFolders(const std::string& programFolder, const std::string& privateFolder)
{
    JobFolders folders;
    folders.programFolder = WithTrailingSlash(programFolder);
    folders.privateFolder = WithTrailingSlash(privateFolder);
    folders.workFolder = folders.privateFolder + "Temp/";
    return folders;
}

JobFolders ResolveJobFolders()
{
    const std::string program = ProgramFolder();
    const bool writable = ::access(program.c_str(), W_OK) == 0;
    return MakeJobFolders(program, writable ? program : PerUserCacheFolder());
}

}  // namespace mendarix
