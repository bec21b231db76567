#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mendarix {

class BinaryFile;

// Reads a file through one window of its bytes, read ahead: a run of small
// reads in file order (the rebuild's copy makes one or two for every object)
// costs one system call a window, not one a read. A read larger than half the
// window goes to the file. The bytes handed out are the file's as the window
// read them.
class ReadAhead {
public:
    static constexpr std::size_t kWindow = 256 * 1024;

    explicit ReadAhead(const BinaryFile& file) : m_file(&file) {}

    // Up to count bytes at offset, copied to out; fewer only at the file's end.
    std::size_t ReadAt(std::uint64_t offset, void* out, std::size_t count);

private:
    const BinaryFile* m_file;
    std::vector<char> m_window;
    std::uint64_t m_start = 0;   // the file offset of the window's first byte
    std::size_t m_held = 0;      // how many bytes it holds: fewer at the file's end
};

}  // namespace mendarix
