#include "jobs/OutputFolder.h"

#include <cstdio>
#include <string_view>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/BinaryFile.h"
#include "jobs/FolderHelpers.h"
#include "files/StagedFile.h"

namespace mendarix {
namespace {

constexpr const char* kRecordHeader = "Mendarix completion record 1";
constexpr std::size_t kMaxRecordBytes = 1 << 20;

int OpenOwnFolder(const std::string& folder)
{
    const int fd = ::open(WithoutTrailingSlashes(folder).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    if (fd >= 0 && (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid())) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A name on one line: newlines (legal in file names) and '%' written as %0A, %25.
std::string EscapedName(const std::string& name)
{
    std::string out;
    for (char c : name)
        out += c == '\n' ? std::string("%0A") : c == '%' ? std::string("%25") : std::string(1, c);
    return out;
}

std::string UnescapedName(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 3, "%0A") == 0) {
            out += '\n';
            i += 2;
        } else if (text.compare(i, 3, "%25") == 0) {
            out += '%';
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

OutputFolderLock::~OutputFolderLock()
{
    Unlock();
}

void OutputFolderLock::Unlock()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool OutputFolderLock::TryLock(const std::string& folder)
{
    const int fd = OpenOwnFolder(folder);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void OutputFolderLock::Lock(const std::string& folder)
{
    const int fd = OpenOwnFolder(folder);
    if (fd >= 0 && ::flock(fd, LOCK_EX) == 0)
        m_fd = fd;
    else if (fd >= 0)
        ::close(fd);
}

bool WriteCompletionRecord(const std::string& folder, const CompletionRecord& record)
{
    std::string text = std::string(kRecordHeader) + "\noutcome " + (record.repaired ? "repaired" : "failed") + "\n";
    for (const std::string& candidate : record.candidates)
        text += "candidate " + EscapedName(candidate) + "\n";
    if (!record.recommended.empty())
        text += "recommended " + EscapedName(record.recommended) + "\n";
    const std::string path = WithTrailingSlash(folder) + kCompletionRecordName;
    if (ReadCompletionRecord(folder))
        ::unlink(path.c_str());   // ours: the folder's lock keeps every other run out
    StagedFile staged(path);
    BinaryFile out;
    if (!staged.Created() || !out.OpenForWriting(staged.TemporaryPath()))
        return false;
    try {
        out.Write(text);
        out.Close();
    } catch (const FileException&) {
        return false;
    }
    return staged.Commit();
}

std::optional<CompletionRecord> ReadCompletionRecord(const std::string& folder)
{
    const std::string path = WithTrailingSlash(folder) + kCompletionRecordName;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    std::string text;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        static_cast<std::size_t>(info.st_size) <= kMaxRecordBytes) {
        text.resize(static_cast<std::size_t>(info.st_size));
        text.resize(static_cast<std::size_t>(std::max<ssize_t>(0, ::read(fd, text.data(), text.size()))));
    }
    ::close(fd);
    CompletionRecord record;
    bool ours = false, complete = false;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        auto value = [&](const char* key) -> std::optional<std::string> {
            const std::string prefix = std::string(key) + " ";
            if (line.rfind(prefix, 0) != 0)
                return std::nullopt;
            return UnescapedName(line.substr(prefix.size()));
        };
        if (line == kRecordHeader) {
            ours = true;
        } else if (const auto outcome = value("outcome")) {
            record.repaired = *outcome == "repaired";
            complete = true;
        } else if (const auto candidate = value("candidate")) {
            record.candidates.push_back(*candidate);
        } else if (const auto recommended = value("recommended")) {
            record.recommended = *recommended;
        }
    }
    if (!ours || !complete)
        return std::nullopt;
    return record;
}

void RemoveLeftPartials(const std::string& folder)
{
    const int fd = OpenOwnFolder(folder);
    if (fd < 0)
        return;
    std::vector<std::string> names;
    ListFilesInFolder(names, folder);
    for (const std::string& name : names) {
        // Exactly the names StagedFile gives: ".partial-" and 12 hex digits.
        constexpr std::string_view kPrefix = ".partial-";
        if (name.size() != kPrefix.size() + 12 || name.rfind(kPrefix, 0) != 0 ||
            name.find_first_not_of("0123456789abcdef", kPrefix.size()) != std::string::npos)
            continue;
        struct stat info {};
        if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
            info.st_uid == ::geteuid())
            ::unlinkat(fd, name.c_str(), 0);
    }
    ::close(fd);
}

}  // namespace mendarix
