/*
 * Joins pieces of output into lines across calls: what a piece leaves unfinished waits in m_line
 * until a later Feed brings the newline or Finish ends the output.
 */
#include "launch/LineSplitter.h"

#include <cstring>

namespace mendarix {

void LineSplitter::Feed(const char* bytes, std::size_t count)
{
    while (count > 0) {
        const char* newline = static_cast<const char*>(std::memchr(bytes, '\n', count));
        const std::size_t piece = newline ? static_cast<std::size_t>(newline - bytes) : count;
        // A line exactly at the cap still fits; with a cap of 4, "ab" then "cde" makes 5 and drops
        // the line.
        if (!m_overlong && m_line.size() + piece <= m_mostBytes)
            m_line.append(bytes, piece);
        else {
            m_overlong = true;
            m_line.clear();
        }
        if (!newline)
            return;
        if (!m_overlong)
            m_onLine(m_line);
        else
            ++m_dropped;
        m_line.clear();
        m_overlong = false;
        bytes = newline + 1;
        count -= piece + 1;
    }
}

void LineSplitter::Finish()
{
    if (!m_overlong && !m_line.empty())
        m_onLine(m_line);
    m_dropped += m_overlong ? 1 : 0;
    m_line.clear();
    m_overlong = false;
}

}  // namespace mendarix
