/*
 * Builds each object's text once, at construction, and answers every query from that one map,
 * which no method changes afterwards.
 */
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/RebuildObjects.h"

namespace mendarix::test {

// A rebuild's objects held in memory, by number (the catalog is 1): what the
// salvage's plan reads, without a file.
class ObjectsInMemory : public RebuildObjects {
public:
    explicit ObjectsInMemory(const std::map<std::uint32_t, std::string>& bodies)
    {
        // Body "<< >>" under number 7 becomes "7 0 obj\n<< >>\n", 14 bytes with no "endobj";
        // offsets and limits below count from its header.
        for (const auto& [number, body] : bodies)
            m_texts[number] = std::to_string(number) + " 0 obj\n" + body + "\n";
    }
    // Given even when no object 1 is held.
    std::optional<std::uint32_t> RootNumber() const override { return 1; }
    // One past the highest number, gaps included: 1 and 7 give 8. The empty case must come first,
    // as rbegin() then has no element to read.
    std::uint32_t Size() const override { return m_texts.empty() ? 1 : m_texts.rbegin()->first + 1; }
    bool Holds(std::uint32_t number) const override { return m_texts.count(number) != 0; }
    std::vector<std::uint32_t> Numbers() const override
    {
        std::vector<std::uint32_t> numbers;
        for (const auto& [number, text] : m_texts)
            numbers.push_back(number);
        return numbers;
    }
    std::string ObjectText(std::uint32_t number, std::size_t limit) const override
    {
        const auto text = m_texts.find(number);
        return text == m_texts.end() ? std::string() : text->second.substr(0, limit);
    }
    std::string ObjectBytes(std::uint32_t number, std::size_t from, std::size_t count) const override
    {
        const auto text = m_texts.find(number);
        // substr throws when from lies past the end, hence the test; a count too long is just cut.
        return text == m_texts.end() || from >= text->second.size() ? std::string() : text->second.substr(from, count);
    }

private:
    std::map<std::uint32_t, std::string> m_texts;
};

}  // namespace mendarix::test
