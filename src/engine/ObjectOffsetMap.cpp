/*
 * Keeps one entry per object number in a hash map; the largest number and the sorted list are
 * worked out afresh from the entries at each call.
 */
#include "engine/ObjectOffsetMap.h"

#include <algorithm>

namespace mendarix {

void ObjectOffsetMap::RecordObjectOffset(std::uint32_t number, std::uint64_t offset, std::uint32_t generation)
{
    m_entries[number] = Entry{number, offset, generation};
}

std::uint32_t ObjectOffsetMap::GenerationOf(std::uint32_t number) const
{
    const auto it = m_entries.find(number);
    // 0 also stands for a number never recorded; Contains tells the two cases apart.
    return it == m_entries.end() ? 0 : it->second.generation;
}

std::uint32_t ObjectOffsetMap::LargestNumber() const
{
    std::uint32_t largest = 0;
    for (const auto& [number, entry] : m_entries)
        largest = std::max(largest, number);
    return largest;
}

std::vector<ObjectOffsetMap::Entry> ObjectOffsetMap::SortedEntries() const
{
    std::vector<Entry> entries;
    entries.reserve(m_entries.size());
    for (const auto& [number, entry] : m_entries)
        entries.push_back(entry);
    // The map yields entries in no set order; its keys are unique, so no two entries tie here.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.number < b.number; });
    return entries;
}

}  // namespace mendarix
