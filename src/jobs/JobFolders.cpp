#include "JobFolders.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "FolderHelpers.h"

namespace mendarix {
namespace {

// A real folder (not a link to one), as its path names it.
bool IsRealFolder(const std::string& folder, struct stat& info)
{
    return ::lstat(WithoutTrailingSlashes(folder).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The per-user cache folder, made when missing; empty when it is missing and
// cannot be made, or is not a real folder of this user's with mode 0700.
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

constexpr const char* kPrefixes[] = {"Temp.", "Mendarix-"};

// Removes the work folders under base that runs killed before their end left
// behind: this user's, untouched for a while, and locked by no running run.
void RemoveLeftBehindFolders(const std::string& base)
{
    DIR* dir = ::opendir(base.c_str());
    if (!dir)
        return;
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        for (const char* prefix : kPrefixes)
            if (name.rfind(prefix, 0) == 0 && name.size() == std::strlen(prefix) + 6)
                found.push_back(WithTrailingSlash(base) + name);
    }
    ::closedir(dir);
    const std::time_t now = std::time(nullptr);
    for (const std::string& folder : found) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat info {};
        if (fd < 0)
            continue;
        if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() &&
            now - info.st_mtime > RunWorkFolder::kStaleSeconds && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            DeleteFolderTree(folder);
        ::close(fd);
    }
}

std::string MakeTemporaryFolder(const std::string& base, const char* prefix)
{
    struct stat info {};
    if (base.empty() || !IsRealFolder(base, info))
        return {};
    RemoveLeftBehindFolders(base);
    std::string pattern = WithTrailingSlash(base) + prefix + "XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return {};
    return pattern + "/";
}

}  // namespace

RunWorkFolder::RunWorkFolder(const std::string& preferredBase)
{
    m_strPath = MakeTemporaryFolder(preferredBase, kPrefixes[0]);
    if (m_strPath.empty())
        m_strPath = MakeTemporaryFolder(PerUserCacheFolder(), kPrefixes[0]);
    if (m_strPath.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        m_strPath = MakeTemporaryFolder(tmp && *tmp == '/' ? tmp : "/tmp", kPrefixes[1]);
    }
    if (!m_strPath.empty()) {
        m_nLock = ::open(m_strPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (m_nLock >= 0)
            ::flock(m_nLock, LOCK_EX);
    }
}

RunWorkFolder::~RunWorkFolder()
{
    if (!m_strPath.empty())
        DeleteFolderTree(m_strPath);
    if (m_nLock >= 0)
        ::close(m_nLock);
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
