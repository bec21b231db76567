#include "FolderHelpers.h"

#include <algorithm>
#include <dirent.h>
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
        struct stat info {};
        if (::lstat((prefix + name).c_str(), &info) == 0)
            visit(name, info);
    }
    ::closedir(dir);
}

}  // namespace

void ListFilesInFolder(std::vector<std::string>& names, const std::string& folder)
{
    std::vector<std::string> found;
    ForEachEntry(folder, [&](const std::string& name, const struct stat& info) {
        if (!S_ISDIR(info.st_mode))
            found.push_back(name);
    });
    std::sort(found.begin(), found.end());
    names.insert(names.end(), found.begin(), found.end());
}

bool DeleteFolderTree(const std::string& folder)
{
    if (folder.empty())
        return false;
    const std::string prefix = WithTrailingSlash(folder);
    ForEachEntry(folder, [&](const std::string& name, const struct stat& info) {
        const std::string path = prefix + name;
        if (S_ISDIR(info.st_mode))
            DeleteFolderTree(path);
        else
            ::unlink(path.c_str());
    });
    return ::rmdir(folder.c_str()) == 0;
}

bool PathExists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool CreateFolder(const std::string& folder)
{
    return ::mkdir(folder.c_str(), 0777) == 0;
}

std::string FileNameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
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

std::string WithTrailingSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

}  // namespace mendarix
