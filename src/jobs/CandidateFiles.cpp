/*
 * Works out candidate names and puts files in place through POSIX calls, with failures reported as
 * a false return. The name calculation touches no disk. Tool inputs are linked where possible and
 * fall back to the byte copy, while finished candidates go through a staged file that is committed
 * only after its writer succeeds.
 */
#include "jobs/CandidateFiles.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "jobs/FolderHelpers.h"
#include "files/StagedFile.h"

namespace mendarix {
namespace {

// A single write may take only part of the buffer, so this advances until count reaches zero; a
// zero return counts as failure, which keeps the loop from spinning.
bool WriteAll(int fd, const char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t put = ::write(fd, bytes, count);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        bytes += put;
        count -= static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace

std::string CandidatePath(const std::string& structuralTarget, CandidateKind kind)
{
    if (kind == CandidateKind::Rebuild)
        return structuralTarget;
    std::string stem = FileNameOf(structuralTarget);
    // Every kind's name is cut alike, by the longest suffix, so that a file's
    // candidates keep one stem.
    if (const std::size_t longest = LongestSuffix(); stem.size() + longest > kMaxFileNameBytes) {
        // With "_image2_Rep.pdf" the longest suffix at 15 bytes, the stem keeps at most 255 - 15 =
        // 240. If a three-byte character starts at 239, stem[240] is a continuation byte, so cut
        // drops to 239 and the whole character goes.
        std::size_t cut = kMaxFileNameBytes - longest;
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80)
            --cut;   // never split a UTF-8 character
        stem.resize(cut);
    }
    return FolderOf(structuralTarget) + stem + SuffixOf(kind);
}

bool CopyRegularFile(const std::string& from, const std::string& to, bool toExists)
{
    struct stat info {};
    if (::stat(from.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // O_NONBLOCK keeps the open from hanging should the path have become a FIFO since the stat;
    // the fstat below checks the type again on the descriptor itself.
    const int in = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (in < 0)
        return false;
    const int flags = toExists ? O_WRONLY | O_TRUNC | O_NOFOLLOW : O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
    const int out = ::open(to.c_str(), flags | O_CLOEXEC, 0666);
    bool copied = out >= 0 && ::fstat(in, &info) == 0 && S_ISREG(info.st_mode);
    char buffer[1 << 16];
    while (copied) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // Zero means end of file and a complete copy; a negative count is a read error.
            copied = got == 0;
            break;
        }
        copied = WriteAll(out, buffer, static_cast<std::size_t>(got));
    }
    ::close(in);
    // Some file systems report a failed write only at close, so its result counts too.
    if (out >= 0 && ::close(out) != 0)
        copied = false;
    // Only a file created here is removed; with toExists a failed copy leaves the caller's file in
    // place, already truncated.
    if (!copied && out >= 0 && !toExists)
        ::unlink(to.c_str());
    return copied;
}

bool PlaceToolInput(const std::string& from, const std::string& to)
{
    struct stat info {};
    if (::stat(from.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // AT_SYMLINK_FOLLOW links the file a symbolic link points to, not the link itself.
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    // A relative target would be resolved from the link's own folder, hence the absolute path.
    char* full = ::realpath(from.c_str(), nullptr);
    const bool linked = full && ::symlink(full, to.c_str()) == 0;
    std::free(full);
    return linked || CopyRegularFile(from, to);
}

bool PublishCandidate(const std::string& finalPath, const std::function<bool(const std::string& path)>& write,
                      std::string* why)
{
    StagedFile staged(finalPath);
    if (!staged.Created())
        return false;
    // A full disk, or a failure of the writer: nothing is kept, and what it said is told.
    bool written = false;
    try {
        written = write(staged.TemporaryPath());
    } catch (const std::exception& failure) {
        if (why)
            *why = failure.what();
    } catch (...) {
        if (why)
            *why = "a failure that gave no reason";
    }
    // Commit is reached only when write returned true, so a false return or an exception never
    // gives the file its final name.
    return written && staged.Commit();
}

}  // namespace mendarix
