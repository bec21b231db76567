#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace mendarix {

// Cuts a child's output, read in pieces of any size, into lines. A line longer
// than the cap (a child gone wrong, or one fed hostile input) is dropped whole
// instead of growing without bound; the lines after it come through.
class LineSplitter {
public:
    static constexpr std::size_t kDefaultMostBytes = 64u << 20;

    explicit LineSplitter(std::function<void(const std::string& line)> onLine,
                          std::size_t mostBytes = kDefaultMostBytes)
        : m_onLine(std::move(onLine)), m_mostBytes(mostBytes)
    {
    }

    void Feed(const char* bytes, std::size_t count);
    // The end of the output: a last line without its newline still counts.
    void Finish();
    // The lines dropped for their length so far.
    std::size_t Dropped() const { return m_dropped; }

private:
    std::function<void(const std::string& line)> m_onLine;
    std::size_t m_mostBytes;
    std::string m_line;
    bool m_overlong = false;   // dropping until the next newline
    std::size_t m_dropped = 0;
};

}  // namespace mendarix
