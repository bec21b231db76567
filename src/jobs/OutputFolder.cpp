/*
 * Guards a file's output folder and keeps the record that says its work is complete. A run first
 * takes the lock, then works through the locked descriptor, and writes the record last, so a
 * folder without a readable record counts as unfinished. The functions that take a path open the
 * folder themselves and hand its descriptor to the ones ending in At, which accept a negative
 * descriptor and then do nothing or report no success. The record is text, one "key value" pair a
 * line, and the writer and the reader must agree on its keys and escapes.
 */
#include "jobs/OutputFolder.h"

#include "base/HexDigits.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/random.h>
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

// The reader wants this line exactly: change it, and folders finished before read as unfinished.
constexpr const char* kRecordHeader = "Mendarix completion record 1";
constexpr std::size_t kMaxRecordBytes = 1 << 20;

std::string RandomHex(std::size_t bytes)
{
    std::string random(bytes, '\0');
    if (::getrandom(random.data(), bytes, 0) != static_cast<ssize_t>(bytes))
        for (char& c : random)
            c = static_cast<char>(std::rand());
    return HexDigits(random);
}

// Gives a descriptor the caller must close, or -1. Trailing slashes go first because a path such
// as "link/" would be followed in spite of O_NOFOLLOW. The owner is checked on the opened folder,
// not on the path, so the answer holds for the very folder returned.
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

// Undoes EscapedName in one pass, so a decoded '%' is not read again: a file named "%0A" is stored
// as "%250A", and comes back as '%' followed by "0A", not as a newline. Any other '%' is kept as
// it is.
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

// The flock belongs to the open folder, so it ends when the last copy of this descriptor is
// closed. The -1 makes a second call, such as the destructor's after an early Unlock, do nothing.
void OutputFolderLock::Unlock()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool OutputFolderLock::TryLock(const std::string& folder, bool* held)
{
    if (held)
        *held = false;
    const int fd = OpenOwnFolder(folder);
    if (fd < 0)
        return false;
    // Each TryLock opens the folder anew, and flock sets separate opens against each other even
    // inside one process, so two workers of the same run exclude each other too.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (held)
            *held = errno == EWOULDBLOCK;
        ::close(fd);
        return false;
    }
    // Any descriptor held before is overwritten here, so call Unlock before locking with the same
    // object again.
    m_fd = fd;
    return true;
}

namespace {

// The process's umask, read where it can be without setting it (umask(2)
// would change it for every thread a moment); 022 where it cannot.
mode_t ProcessUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
    return 022;
}

}  // namespace

void OpenToOthersAsCreated(int folder)
{
    // With a umask of 022 the folder gets 0755; with 077 it stays 0700.
    if (folder >= 0)
        ::fchmod(folder, 0777 & ~ProcessUmask());
}

// Follows links, so it describes the file a link leads to. When stat fails only the path is set;
// the device then stays 0, and a comparison leaves out device and inode.
SourceIdentity IdentityOf(const std::string& sourcePath)
{
    SourceIdentity identity;
    identity.path = sourcePath;
    struct stat info {};
    if (::stat(sourcePath.c_str(), &info) == 0) {
        identity.size = static_cast<std::uint64_t>(info.st_size);
        identity.modifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        identity.device = static_cast<std::uint64_t>(info.st_dev);
        identity.inode = static_cast<std::uint64_t>(info.st_ino);
    }
    return identity;
}

bool WriteCompletionRecordAt(int folder, const CompletionRecord& record)
{
    std::string text = std::string(kRecordHeader) + "\noutcome " + (record.repaired ? "repaired" : "failed") + "\n";
    if (!record.source.path.empty())
        text += "source " + EscapedName(record.source.path) + "\nsize " + std::to_string(record.source.size) +
                "\nmodified " + std::to_string(record.source.modifiedNs) + "\ndevice " +
                std::to_string(record.source.device) + "\ninode " + std::to_string(record.source.inode) + "\n";
    for (const std::string& candidate : record.candidates)
        text += "candidate " + EscapedName(candidate) + "\n";
    // The line is left out when nothing was recommended, and the reader then leaves the field
    // empty.
    if (!record.recommended.empty())
        text += "recommended " + EscapedName(record.recommended) + "\n";
    if (folder < 0)
        return false;
    // Under a temporary name of the kind a killed run's leftovers are swept by, then renamed.
    std::string temporary;
    int out = -1;
    for (int attempt = 0; attempt < 16 && out < 0; ++attempt) {
        // Six bytes make the 12 hex digits RemoveLeftPartials looks for; with another length its
        // sweep would pass the file by. O_EXCL below refuses a name already taken, and the loop
        // draws another, 16 times at most.
        temporary = ".partial-" + RandomHex(6);
        out = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    }
    if (out < 0)
        return false;
    struct stat made {};
    // A short write counts as a failure, so a cut-off record is never renamed into place. The
    // fstat notes which file this is, for the check before the unlink below.
    const bool written = ::write(out, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                         ::fstat(out, &made) == 0;
    const bool closed = ::close(out) == 0;
    // An older record of ours goes (the folder's lock keeps every other run
    // out); a link or anyone else's file under its name stays, and then so does
    // the new record's temporary.
    if (ReadCompletionRecordAt(folder))
        RemoveOwnFilesAt(folder, {kCompletionRecordName});
    // RENAME_NOREPLACE makes the rename fail if anything still bears the record's name, rather
    // than overwrite it.
    if (written && closed &&
        ::renameat2(folder, temporary.c_str(), folder, kCompletionRecordName, RENAME_NOREPLACE) == 0)
        return true;
    // Only the very file made here: not one put in its place since.
    struct stat now {};
    // Tests written first, because made is filled in only when it is true.
    if (written && ::fstatat(folder, temporary.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_ino == made.st_ino &&
        now.st_dev == made.st_dev)
        ::unlinkat(folder, temporary.c_str(), 0);
    return false;
}

bool WriteCompletionRecord(const std::string& folder, const CompletionRecord& record)
{
    const int fd = OpenOwnFolder(folder);
    // A folder that could not be opened comes as -1, which gives false.
    const bool written = WriteCompletionRecordAt(fd, record);
    if (fd >= 0)
        ::close(fd);
    return written;
}

std::optional<CompletionRecord> ReadCompletionRecordAt(int folder)
{
    // O_NONBLOCK keeps the open from waiting if a pipe lies under the record's name; the
    // regular-file check below then turns it down.
    const int fd = folder < 0 ? -1 : ::openat(folder, kCompletionRecordName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    std::string text;
    // A file that fails one of these checks leaves text empty, so the header is not found and the
    // result is the same as for no record.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        static_cast<std::size_t>(info.st_size) <= kMaxRecordBytes) {
        text.resize(static_cast<std::size_t>(info.st_size));
        // Cuts the text to what was really read; a failed read gives -1, taken as 0.
        text.resize(static_cast<std::size_t>(std::max<ssize_t>(0, ::read(fd, text.data(), text.size()))));
    }
    ::close(fd);
    CompletionRecord record;
    bool ours = false, complete = false;
    for (std::size_t start = 0; start < text.size();) {
        // A last line without a newline ends at the text's end; start then lies past it and the
        // loop stops.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // The key must be followed by a space: for "size 1234", value("size") gives "1234" and
        // value("source") nothing.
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
        } else if (const auto source = value("source")) {
            record.source.path = *source;
        } else if (const auto size = value("size")) {
            record.source.size = std::strtoull(size->c_str(), nullptr, 10);
        } else if (const auto modified = value("modified")) {
            record.source.modifiedNs = std::strtoll(modified->c_str(), nullptr, 10);
        } else if (const auto device = value("device")) {
            record.source.device = std::strtoull(device->c_str(), nullptr, 10);
        } else if (const auto inode = value("inode")) {
            record.source.inode = std::strtoull(inode->c_str(), nullptr, 10);
        } else if (const auto candidate = value("candidate")) {
            record.candidates.push_back(*candidate);
        } else if (const auto recommended = value("recommended")) {
            record.recommended = *recommended;
        }
    }
    // Both the header and an outcome line are needed, in whatever order; lines with unknown keys
    // are passed over.
    if (!ours || !complete)
        return std::nullopt;
    return record;
}

std::optional<CompletionRecord> ReadCompletionRecord(const std::string& folder)
{
    const int fd = OpenOwnFolder(folder);
    std::optional<CompletionRecord> record = ReadCompletionRecordAt(fd);
    if (fd >= 0)
        ::close(fd);
    return record;
}

void RemoveOwnFilesAt(int folder, const std::vector<std::string>& names, uid_t owner)
{
    for (const std::string& name : names) {
        struct stat info {};
        // A name with a slash could lead out of the folder, so it is skipped. Failures are not
        // reported: a caller that must know has to look again.
        if (folder >= 0 && !name.empty() && name.find('/') == std::string::npos &&
            ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
            info.st_uid == owner)
            ::unlinkat(folder, name.c_str(), 0);
    }
}

void RemoveLeftPartials(const std::string& folder)
{
    const int fd = OpenOwnFolder(folder);
    if (fd < 0)
        return;
    std::vector<std::string> names;
    ListFilesInFolder(names, folder);
    // Exactly the names StagedFile gives: ".partial-" and 12 hex digits.
    constexpr std::string_view kPrefix = ".partial-";
    std::erase_if(names, [&](const std::string& name) {
        return name.size() != kPrefix.size() + 12 || name.rfind(kPrefix, 0) != 0 ||
               name.find_first_not_of("0123456789abcdef", kPrefix.size()) != std::string::npos;
    });
    // The names were listed by path but are removed through the descriptor, so a folder put at
    // that path meanwhile loses nothing.
    RemoveOwnFilesAt(fd, names);
    ::close(fd);
}

}  // namespace mendarix
