/*
 * Lists, empties and deletes folders, and takes paths apart. DeleteFolderTree goes through
 * EmptyFolder, and both it and DeleteOpenFolder hand an open descriptor to EmptyFolderAt, which
 * does the removing. Failure comes back as false or as a shorter or empty list, not as an
 * exception of the file system.
 */
#include "jobs/FolderHelpers.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mendarix {
namespace {

// Calls visit(name, lstat info) for every entry of folder except "." and "..".
template <typename Visit>
void ForEachEntry(const std::string& folder, Visit visit)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const std::string prefix = WithTrailingSlash(folder);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // lstat describes a link itself, so a link to a folder is not taken for a folder. An entry
        // gone since readdir is skipped.
        struct stat info {};
        if (::lstat((prefix + name).c_str(), &info) == 0)
            visit(name, info);
    }
    ::closedir(dir);
}

int OpenFolderNoFollow(int at, const char* name)
{
    return ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Removes everything inside the open folder. Entries are removed by name
// relative to the folder's descriptor, and a subfolder is only entered through
// openat with O_NOFOLLOW, so a link anywhere (or one swapped in meanwhile) is
// removed itself and what it points to is never touched.
void EmptyFolderAt(int folder)
{
    // closedir closes the descriptor it was given, and the caller's is still needed for unlinkat
    // below. The duplicate shares its read position, so the folder must come in freshly opened.
    const int listing = ::dup(folder);
    if (listing < 0)
        return;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    // Names are collected first, because removing entries while readdir runs may change what it
    // still returns.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : names) {
        // Without a flag unlinkat removes files and links but refuses a folder, with EISDIR on
        // Linux and EPERM under POSIX. After another error the entry stays and the loop goes on.
        if (::unlinkat(folder, name.c_str(), 0) == 0 || (errno != EISDIR && errno != EPERM))
            continue;
        const int sub = OpenFolderNoFollow(folder, name.c_str());
        if (sub < 0)
            continue;
        // The subfolder must be emptied first, as AT_REMOVEDIR takes only an empty one.
        EmptyFolderAt(sub);
        ::close(sub);
        ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
    }
}

}  // namespace

void ListFilesInFolder(std::vector<std::string>& names, const std::string& folder)
{
    std::vector<std::string> found;
    ForEachEntry(folder, [&](const std::string& name, const struct stat& info) {
        if (!S_ISDIR(info.st_mode))
            found.push_back(name);
    });
    // Only the new names are sorted; those already in the caller's list keep their place in front.
    std::sort(found.begin(), found.end());
    names.insert(names.end(), found.begin(), found.end());
}

bool EmptyFolder(const std::string& folder)
{
    if (folder.empty())
        return false;
    const int fd = OpenFolderNoFollow(AT_FDCWD, WithoutTrailingSlashes(folder).c_str());
    if (fd < 0)
        return false;
    EmptyFolderAt(fd);
    ::close(fd);
    // True means the folder could be opened, not that each entry went.
    return true;
}

bool DeleteFolderTree(const std::string& folder)
{
    const std::string path = WithoutTrailingSlashes(folder);
    if (!EmptyFolder(path))
        return false;
    // rmdir refuses a folder that still holds something, so this result also covers entries that
    // could not be removed.
    return ::rmdir(path.c_str()) == 0;
}

bool DeleteOpenFolder(int fd, const std::string& path)
{
    struct stat opened {}, named {};
    if (fd < 0 || ::fstat(fd, &opened) != 0)
        return false;
    EmptyFolderAt(fd);
    const std::string name = WithoutTrailingSlashes(path);
    // Device and inode together identify the folder, and the open descriptor keeps its inode from
    // being reused. A link put in its place has an inode of its own and does not match.
    return ::lstat(name.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino &&
           ::rmdir(name.c_str()) == 0;
}

bool PathExists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool CreateFolder(const std::string& folder)
{
    // The process's umask narrows this mode.
    return ::mkdir(folder.c_str(), 0777) == 0;
}

std::string FileNameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // With "./" the folder and FileNameOf's part still join to a path of the same file.
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string UpperCaseAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool IsListablePdfPath(const std::string& path)
{
    return UpperCaseAscii(path).find(".PDF") != std::string::npos;
}

bool NamesAFile(const std::string& path)
{
    const std::string name = FileNameOf(path);
    return !name.empty() && name != "." && name != "..";
}

std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string WithTrailingSlash(std::string folder)
{
    // An empty folder becomes "/", the root, so a caller that means "none" by it must test first,
    // as MakeJobFolders does.
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

std::vector<std::string> PdfFilesUnder(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code error;
    // Links to folders are not descended into by default. An error while stepping ends the walk,
    // and the files found so far are returned.
    for (auto it = std::filesystem::recursive_directory_iterator(
             folder, std::filesystem::directory_options::skip_permission_denied, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        const std::string upper = UpperCaseAscii(it->path().filename().string());
        // More than 4 characters are needed, so a file named just ".pdf" is left out.
        if (upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".PDF") == 0 && it->is_regular_file(error))
            files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace mendarix

namespace mendarix {

std::string AbsolutePathAsOpened(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error)
        return path;
    // With link pointing to /data/docs, "/home/link/../x.pdf" opens /data/x.pdf, while normalizing
    // the letters would give /home/x.pdf. Only a path without ".." may therefore be normalized as
    // text.
    bool goesUp = false;
    for (const std::filesystem::path& part : absolute)
        goesUp = goesUp || part == "..";
    if (!goesUp)
        return absolute.lexically_normal().string();
    // The folder the name is in, as the system resolves it; the name kept.
    const std::filesystem::path folder = std::filesystem::weakly_canonical(absolute.parent_path(), error);
    // If the folder cannot be resolved, the absolute path keeps its ".." for the system to follow.
    return error ? absolute.string() : (folder / absolute.filename()).string();
}

}  // namespace mendarix
