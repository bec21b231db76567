#pragma once

#include <string>
#include <vector>

namespace mendarix {

// Appends the names (without folder) of the plain files in folder, sorted by
// name, so that listings come in a useful and repeatable order. Subfolders are
// left out; a missing folder yields nothing.
void ListFilesInFolder(std::vector<std::string>& names, const std::string& folder);

// Removes everything inside folder. No symbolic link is ever followed, at any
// level: a link inside is removed itself, and a folder that is itself a link is
// left alone (false). A trailing '/' is accepted.
bool EmptyFolder(const std::string& folder);

// Empties folder as EmptyFolder does, then removes it. True when the folder
// itself was removed.
bool DeleteFolderTree(const std::string& folder);

// Deletes the folder open as `fd` (one opened with O_DIRECTORY | O_NOFOLLOW):
// empties it through the descriptor, so that only what that folder holds is
// removed, then removes `path` only while it still names that same folder. A
// folder swapped in under the path meanwhile (a look-alike, another user's)
// keeps everything. True when the folder itself was removed.
bool DeleteOpenFolder(int fd, const std::string& path);

// True when anything (file, folder, link, even a dangling one) has this path.
bool PathExists(const std::string& path);

// Creates one folder; failure (also "already there") is the caller's to judge.
bool CreateFolder(const std::string& folder);

// The part of path after its last '/'; the whole path when it has none.
std::string FileNameOf(const std::string& path);

// path made absolute, naming what the shell would open: "." and doubled
// slashes go by their letters, but a ".." goes up from where the folder
// before it really is (a symbolic link's target), never by the letters alone.
std::string AbsolutePathAsOpened(const std::string& path);

// The part of path up to and including its last '/'; "./" when it has none.
std::string FolderOf(const std::string& path);

// True when the last part of path names an entry: not empty (a path ending in
// '/'), not "." and not "..".
bool NamesAFile(const std::string& path);

// text with the letters a to z upper-cased; every other byte stays.
std::string UpperCaseAscii(std::string text);

// A path the lists accept: its upper-case form holds ".PDF".
bool IsListablePdfPath(const std::string& path);

// The PDF files under folder, at any depth (names ending in .pdf in any letter
// case), in name order; folders it may not read are passed over.
std::vector<std::string> PdfFilesUnder(const std::string& folder);

// path without its trailing slashes ("/" stays): "Temp/" would make the kernel
// follow a link named Temp even with O_NOFOLLOW.
std::string WithoutTrailingSlashes(std::string path);

// folder with a '/' appended unless it already ends with one.
std::string WithTrailingSlash(std::string folder);

}  // namespace mendarix
