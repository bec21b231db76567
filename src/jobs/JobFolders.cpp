#include "jobs/JobFolders.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "jobs/FolderHelpers.h"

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

// Every work folder holds this file, written by the run that made it: the only
// proof a later run accepts that a folder is one of ours. A folder of the
// user's that merely looks like one ("Temp.photos") never carries it.
constexpr const char* kMarkerName = ".mendarix-work-folder";
constexpr std::string_view kMarkerText = "Mendarix work folder: removed when its run ends\n";

bool WriteMarker(int folder)
{
    const int fd = ::openat(folder, kMarkerName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, kMarkerText.data(), kMarkerText.size()) == static_cast<ssize_t>(kMarkerText.size());
    return ::close(fd) == 0 && written;
}

// The folder carries our marker: a regular file of this user's, not a link,
// holding exactly the marker's text.
bool HasMarker(int folder)
{
    const int fd = ::openat(folder, kMarkerName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    char text[128] = {};
    const bool ours = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
                      static_cast<std::size_t>(info.st_size) == kMarkerText.size() &&
                      ::read(fd, text, sizeof text) == static_cast<ssize_t>(kMarkerText.size()) &&
                      std::string_view(text, kMarkerText.size()) == kMarkerText;
    ::close(fd);
    return ours;
}

// Removes the work folders under base that runs killed before their end left
// behind: named with this base's own prefix, this user's, private (0700),
// carrying the marker its run wrote, untouched for a while, and locked by no
// running run. Whatever fails one of these tests is left alone.
void RemoveLeftBehindFolders(const std::string& base, const char* prefix)
{
    DIR* dir = ::opendir(base.c_str());
    if (!dir)
        return;
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.rfind(prefix, 0) == 0 && name.size() == std::strlen(prefix) + 6)
            found.push_back(WithTrailingSlash(base) + name);
    }
    ::closedir(dir);
    const std::time_t now = std::time(nullptr);
    for (const std::string& folder : found) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 07777) == 0700 &&
            now - info.st_mtime > RunWorkFolder::kStaleSeconds && HasMarker(fd) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            DeleteOpenFolder(fd, folder);
        ::close(fd);
    }
}

// A fresh folder under base, locked and marked as ours; fd receives the lock.
std::string MakeTemporaryFolder(const std::string& base, const char* prefix, int& fd)
{
    struct stat info {};
    if (base.empty() || !IsRealFolder(base, info))
        return {};
    RemoveLeftBehindFolders(base, prefix);
    std::string pattern = WithTrailingSlash(base) + prefix + "XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return {};
    // Locked before it is marked: a marked folder is never seen unlocked while its run lives.
    fd = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || !WriteMarker(fd)) {
        // Only what was just made goes: the marker, if written, and the empty folder.
        if (fd >= 0) {
            ::unlinkat(fd, kMarkerName, 0);
            ::close(fd);
        }
        fd = -1;
        ::rmdir(pattern.c_str());
        return {};
    }
    return pattern + "/";
}

}  // namespace

RunWorkFolder::RunWorkFolder(const std::string& preferredBase)
{
    m_path = MakeTemporaryFolder(preferredBase, kPrefixes[0], m_lock);
    if (m_path.empty())
        m_path = MakeTemporaryFolder(PerUserCacheFolder(), kPrefixes[0], m_lock);
    if (m_path.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        m_path = MakeTemporaryFolder(tmp && *tmp == '/' ? tmp : "/tmp", kPrefixes[1], m_lock);
    }
}

RunWorkFolder::~RunWorkFolder()
{
    // Through the descriptor the folder was made and locked with: what is
    // removed is what this run's folder holds, whatever its name now names.
    if (!m_path.empty())
        DeleteOpenFolder(m_lock, m_path);
    if (m_lock >= 0)
        ::close(m_lock);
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

bool IsBuildTree(const std::string& programFolder)
{
    return PathExists(programFolder + "../CMakeCache.txt");
}

JobFolders ResolveJobFolders()
{
    // An installed program folder may well be writable (installed as root, run
    // as root), but it is no place for the user's documents: only the build
    // tree keeps its work beside the executables.
    const std::string program = ProgramFolder();
    const bool workHere = IsBuildTree(program) && ::access(program.c_str(), W_OK) == 0;
    return MakeJobFolders(program, workHere ? program : std::string());
}

}  // namespace mendarix
