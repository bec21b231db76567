#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace mendarix {

// The largest object number a PDF may use. A larger number (or a negative one)
// is damage: such an object is not copied, such a parent counts as missing,
// such a kid is not listed. This also keeps the cross-reference table, which
// has an entry for every number up to the largest, in bounds.
inline constexpr std::uint32_t kMaxObjectNumber = 8388607;

// A set of object numbers, a bit for each: the salvage asks about every page
// and every object of the rebuild. The bits reach as far as the largest number
// inserted, so a small file's set clears no megabyte of them.
class NumberSet {
public:
    // False when the number was in the set already.
    bool Insert(std::uint32_t number)
    {
        if (number > kMaxObjectNumber)
            return true;   // past any number a reference reads as: never held, always new
        if (number >= m_bits.size())
            m_bits.resize(std::min<std::size_t>(std::max<std::size_t>(2 * m_bits.size(), number + 1),
                                                std::size_t{kMaxObjectNumber} + 1));
        const bool added = !m_bits[number];
        m_bits[number] = true;
        return added;
    }
    bool Contains(std::uint32_t number) const { return number < m_bits.size() && m_bits[number]; }

private:
    std::vector<bool> m_bits;
};

}  // namespace mendarix
