#include "JobFolders.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "FolderHelpers.h"

namespace mendarix {
namespace {

// A real folder (not a link to one), as its path names it.
bool IsRealFolder(const std::string& folder, struct stat& info)
{
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string MakeTemporaryFolder(const std::string& base, const char* prefix)
{
    struct stat info {};
    if (base.empty() || !IsRealFolder(base, info))
        return {};
    std::string pattern = WithTrailingSlash(base) + prefix + "XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return {};
    return pattern + "/";
}

}  // namespace

std::string PerUserCacheFolder()
{
    std::string cache;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/')
        cache = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home == '/')
        cache = std::string(home) + "/.cache";
    else
        return {};
    ::mkdir(cache.c_str(), 0700);
    const std::string folder = WithTrailingSlash(cache) + "Mendarix/";
    ::mkdir(folder.c_str(), 0700);
    // Temporary copies of the user's documents go here: the folder must be the
    // user's own and closed to everyone else, or another user could read them
    // or swap the folder for a link.
    struct stat info {};
    if (!IsRealFolder(folder, info) || info.st_uid != ::geteuid() || (info.st_mode & 07777) != 0700)
        return {};
    return folder;
}

std::string MakeRunWorkFolder(const std::string& preferredBase)
{
    if (std::string folder = MakeTemporaryFolder(preferredBase, "Temp."); !folder.empty())
        return folder;
    if (std::string folder = MakeTemporaryFolder(PerUserCacheFolder(), "Temp."); !folder.empty())
        return folder;
    const char* tmp = std::getenv("TMPDIR");
    return MakeTemporaryFolder(tmp && *tmp == '/' ? tmp : "/tmp", "Mendarix-");
}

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

JobFolders MakeJobFolders(const std::string& programFolder, const std::string& workBase)
{
    JobFolders folders;
    folders.programFolder = WithTrailingSlash(programFolder);
    folders.workBase = workBase.empty() ? std::string() : WithTrailingSlash(workBase);
    return folders;
}

JobFolders ResolveJobFolders()
{
    const std::string program = ProgramFolder();
    const bool writable = ::access(program.c_str(), W_OK) == 0;
    return MakeJobFolders(program, writable ? program : std::string());
}

}  // namespace mendarix
