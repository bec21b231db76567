/*
 * Reads a file at explicit offsets with pread and writes it in sequence with pwrite through a
 * memory buffer. Write collects bytes, Flush hands them to WriteThrough, and m_written is both the
 * count already handed over and the offset of the next pwrite, so the descriptor's own position
 * plays no part. ReadAt and Length do not look in the buffer: they see written bytes only after a
 * Flush. A failed open is a false result; later errors throw through ThrowFileError.
 */
#include "files/BinaryFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mendarix {
namespace {

constexpr std::size_t kWriteBufferSize = 256 * 1024;

[[noreturn]] void ThrowFileError(const char* operation, const std::string& path)
{
    // Saved first, because building the message may itself change errno.
    const int error = errno;
    throw FileException(std::string(operation) + " failed on " + path + ": " + std::strerror(error), error);
}

}  // namespace

FileException::FileException(const std::string& what, int error) : std::runtime_error(what), m_error(error) {}

BinaryFile::~BinaryFile()
{
    try {
        Close();
    } catch (const FileException&) {
        // Destructors must not throw; a caller that cares closes explicitly.
    }
}

bool BinaryFile::OpenForReading(const std::string& path)
{
    Close();
    m_path = path;
    // Regular files only: opening a FIFO would wait for a writer forever, and a
    // device or socket is no document. O_NONBLOCK keeps the open itself from
    // waiting should the path be swapped for a FIFO after the check.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (m_fd >= 0 && (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(m_fd);
        m_fd = -1;
    }
    return m_fd >= 0;
}

std::string BinaryFile::WhyNotReadable(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::strerror(errno);
    if (S_ISDIR(info.st_mode))
        return "it is a folder";
    if (!S_ISREG(info.st_mode))
        return "it is no regular file (a pipe, a device or a socket)";
    // Opened with the same flags as in OpenForReading, only to learn the errno. If it succeeds
    // now, the obstacle has gone in the meantime, and the last return says so.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    ::close(fd);
    return "it changed while it was opened";
}

bool BinaryFile::OpenForWriting(const std::string& path)
{
    Close();
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    m_path = path;
    // Writing starts at offset 0 over the old contents. The buffer and the failure flag are reset
    // too, as a Flush that failed leaves both behind.
    m_written = 0;
    m_writeFailed = false;
    m_writeBuffer.clear();
    return m_fd >= 0;
}

void BinaryFile::Close()
{
    if (m_fd < 0)
        return;
    const int fd = m_fd;
    // A failed Flush must still release the descriptor. m_fd is cleared before the error goes on,
    // so that a later Close or the destructor cannot close the same number again, which may by
    // then belong to another file.
    try {
        Flush();
    } catch (...) {
        m_fd = -1;
        ::close(fd);
        throw;
    }
    m_fd = -1;
    if (::close(fd) != 0)
        ThrowFileError("close", m_path);
}

std::uint64_t BinaryFile::Length() const
{
    struct stat info {};
    if (::fstat(m_fd, &info) != 0)
        ThrowFileError("stat", m_path);
    return static_cast<std::uint64_t>(info.st_size);
}

void BinaryFile::TruncateTo(std::uint64_t length)
{
    // Buffered bytes go out first, so that they land before the cut and not after it. With 100
    // bytes written and 20 buffered, TruncateTo(50) writes up to 120, cuts to 50, and the next
    // write lands at 50.
    Flush();
    if (::ftruncate(m_fd, static_cast<off_t>(length)) != 0)
        ThrowFileError("truncate", m_path);
    m_written = length;
}

std::size_t BinaryFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const
{
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(m_fd, out + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ThrowFileError("read", m_path);
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

void BinaryFile::Write(const void* data, std::size_t count)
{
    const auto* bytes = static_cast<const char*>(data);
    // Earlier bytes leave before new ones, which keeps the order. With 200 KiB buffered, a write
    // of 100 KiB flushes and is then buffered; one of 256 KiB or more skips the buffer.
    if (m_writeBuffer.size() + count > kWriteBufferSize)
        Flush();
    if (count >= kWriteBufferSize)
        WriteThrough(bytes, count);
    else
        m_writeBuffer.insert(m_writeBuffer.end(), bytes, bytes + count);
}

void BinaryFile::Flush()
{
    WriteThrough(m_writeBuffer.data(), m_writeBuffer.size());
    m_writeBuffer.clear();
}

void BinaryFile::WriteThrough(const char* bytes, std::size_t count)
{
    // After one failed write the file's end is unknown (part of a buffer may be
    // on disk): every later write fails too, rather than write after a gap.
    if (m_writeFailed) {
        errno = EIO;
        ThrowFileError("write", m_path);
    }
    std::size_t done = 0;
    while (done < count) {
        const ssize_t put = ::pwrite(m_fd, bytes + done, count - done, static_cast<off_t>(m_written));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            m_writeFailed = true;
            ThrowFileError("write", m_path);
        }
        done += static_cast<std::size_t>(put);
        m_written += static_cast<std::size_t>(put);
    }
}

}  // namespace mendarix
