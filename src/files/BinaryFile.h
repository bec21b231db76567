#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace mendarix {

// A read, seek or write failure of a BinaryFile.
class FileException : public std::runtime_error {
public:
    FileException(const std::string& what, int error);
    int m_error;
};

// A binary file on a POSIX descriptor: positional reads, buffered sequential
// writes. Opening reports failure by result; later I/O errors throw FileException.
class BinaryFile {
public:
    BinaryFile() = default;
    ~BinaryFile();   // closes without throwing; call Close() to see write errors
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;

    // Regular files only (a FIFO, device, socket or folder is refused).
    bool OpenForReading(const std::string& path);
    // Why path cannot be opened for reading, in English: the system's reason,
    // or what it is instead of a regular file.
    static std::string WhyNotReadable(const std::string& path);
    // Opens or creates the file for reading and writing, keeping its contents;
    // call Truncate() to empty it.
    bool OpenForWriting(const std::string& path);
    bool IsOpen() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }
    void Close();

    std::uint64_t Length() const;
    void Truncate() { TruncateTo(0); }
    // Cuts the file back to length bytes; writing goes on from there.
    void TruncateTo(std::uint64_t length);

    // Reads up to count bytes at offset; fewer only at the end of the file.
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const;

    void Write(const void* data, std::size_t count);
    void Write(const std::string& text) { Write(text.data(), text.size()); }
    std::uint64_t Position() const { return m_written + m_writeBuffer.size(); }
    void Flush();

private:
    void WriteThrough(const char* bytes, std::size_t count);

    int m_fd = -1;
    std::string m_path;
    std::uint64_t m_written = 0;   // bytes already handed to the kernel
    bool m_writeFailed = false;
    std::vector<char> m_writeBuffer;
};

}  // namespace mendarix
