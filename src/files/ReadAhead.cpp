/*
 * Serves small reads from a window of file bytes and refills it at the requested offset when it
 * does not hold them all.
 */
#include "files/ReadAhead.h"

#include <algorithm>
#include <cstring>

#include "files/BinaryFile.h"

namespace mendarix {

std::size_t ReadAhead::ReadAt(std::uint64_t offset, void* out, std::size_t count)
{
    if (count == 0)
        return 0;
    if (count > kWindow / 2)
        return m_file->ReadAt(offset, out, count);
    // Before the first fill the window's size is 0, so neither test holds. With 262144 bytes held
    // from offset 0, 10 bytes at 262140 reload the window from 262140.
    const bool within = offset >= m_start && offset - m_start + count <= m_held;
    // Held short of count only because the file ends there: nothing more to read.
    const bool atEnd = offset >= m_start && offset - m_start <= m_held && m_held < m_window.size();
    if (!within && !atEnd) {
        m_window.resize(kWindow);
        m_start = offset;
        m_held = m_file->ReadAt(offset, m_window.data(), m_window.size());
    }
    const std::size_t from = static_cast<std::size_t>(offset - m_start);
    const std::size_t copied = std::min(count, m_held - from);
    std::memcpy(out, m_window.data() + from, copied);
    return copied;
}

}  // namespace mendarix
