/*
 * Maps a byte range of an open file and owns that mapping until it is destroyed or moved from. A
 * refused mapping throws nothing and leaves the object empty, so callers ask IsMapped first.
 */
#include "files/FileMapping.h"

#include <sys/mman.h>
#include <unistd.h>
#include <utility>

#include "files/BinaryFile.h"

namespace mendarix {

FileMapping::FileMapping(const BinaryFile& file, std::uint64_t offset, std::size_t length)
{
    if (!file.IsOpen() || length == 0)
        return;
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    // mmap takes only offsets on a page boundary. With 4096-byte pages, offset 10000 and length
    // 100 map 1908 bytes from 8192, and m_bytes points 1808 bytes in.
    const std::uint64_t start = offset - offset % page;
    const std::size_t mapped = static_cast<std::size_t>(offset - start) + length;
    void* address = ::mmap(nullptr, mapped, PROT_READ, MAP_SHARED, file.Descriptor(), static_cast<off_t>(start));
    if (address == MAP_FAILED)
        return;
    m_address = address;
    m_mapped = mapped;
    m_bytes = static_cast<const char*>(address) + (offset - start);
    m_length = length;
}

FileMapping::~FileMapping()
{
    Unmap();
}

FileMapping::FileMapping(FileMapping&& other) noexcept
    : m_address(std::exchange(other.m_address, nullptr)), m_mapped(std::exchange(other.m_mapped, 0)),
      m_bytes(std::exchange(other.m_bytes, nullptr)), m_length(std::exchange(other.m_length, 0))
{
}

FileMapping& FileMapping::operator=(FileMapping&& other) noexcept
{
    if (this != &other) {
        Unmap();
        m_address = std::exchange(other.m_address, nullptr);
        m_mapped = std::exchange(other.m_mapped, 0);
        m_bytes = std::exchange(other.m_bytes, nullptr);
        m_length = std::exchange(other.m_length, 0);
    }
    return *this;
}

void FileMapping::Unmap()
{
    // munmap needs the aligned start and the full mapped length, not m_bytes and m_length.
    if (m_address)
        ::munmap(m_address, m_mapped);
    m_address = nullptr;
    m_bytes = nullptr;
    m_mapped = m_length = 0;
}

}  // namespace mendarix
