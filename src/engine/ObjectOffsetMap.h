#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace mendarix {

// Where the last written copy of each object number starts in the target, and
// the generation it was written with: what the cross-reference table lists.
class ObjectOffsetMap {
public:
    struct Entry {
        std::uint32_t number = 0;
        std::uint64_t offset = 0;
        std::uint32_t generation = 0;
    };

    // Adds number, or moves it to a later copy.
    void RecordObjectOffset(std::uint32_t number, std::uint64_t offset, std::uint32_t generation = 0);

    bool Contains(std::uint32_t number) const { return m_entries.count(number) != 0; }
    std::uint32_t GenerationOf(std::uint32_t number) const;
    std::uint32_t LargestNumber() const;   // 0 when empty

    // Every entry, ascending by number.
    std::vector<Entry> SortedEntries() const;

private:
    std::unordered_map<std::uint32_t, Entry> m_entries;
};

}  // namespace mendarix
