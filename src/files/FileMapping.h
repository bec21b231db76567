#pragma once

#include <cstddef>
#include <cstdint>

namespace mendarix {

class BinaryFile;

// A range of a file mapped read-only into memory, so that its bytes are read
// where the kernel keeps them rather than copied out first. The file must not
// shrink while it is mapped: reading bytes it no longer has ends the process
// (SIGBUS). Only what a run wrote itself is mapped (the rebuilds the engine
// reads back), and only in the engine's own process, where such an end costs
// that one file's salvage.
class FileMapping {
public:
    FileMapping() = default;
    // Nothing is mapped when the system refuses (no address space left, a
    // file system without mappings): read the file instead.
    FileMapping(const BinaryFile& file, std::uint64_t offset, std::size_t length);
    ~FileMapping();
    FileMapping(FileMapping&& other) noexcept;
    FileMapping& operator=(FileMapping&& other) noexcept;
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    bool IsMapped() const { return m_bytes != nullptr; }
    const char* Bytes() const { return m_bytes; }   // the range's first byte
    std::size_t Length() const { return m_length; }

private:
    void Unmap();

    void* m_address = nullptr;   // where the mapping starts, at a page boundary
    std::size_t m_mapped = 0;
    const char* m_bytes = nullptr;
    std::size_t m_length = 0;
};

}  // namespace mendarix
