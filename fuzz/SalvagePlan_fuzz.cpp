// Fuzz target: the salvage's plan straight from objects in memory, past any
// rebuilt file's layout check: the input is object bodies one after another,
// each ended by "\nendobj\n", numbered from 1 (the catalog) on.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "engine/RebuildObjects.h"
#include "engine/SalvagePlan.h"

namespace {

class ObjectsInMemory : public mendarix::RebuildObjects {
public:
    explicit ObjectsInMemory(std::string_view input)
    {
        std::uint32_t number = 1;
        for (std::size_t at = 0; at < input.size() && number < 4096; ++number) {
            const std::size_t end = input.find("\nendobj\n", at);
            const std::string_view body = input.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
            m_texts[number] = std::to_string(number) + " 0 obj\n" + std::string(body) + "\n";
            at = end == std::string_view::npos ? input.size() : end + 8;
        }
    }
    std::optional<std::uint32_t> RootNumber() const override { return 1; }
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
        return text == m_texts.end() || from >= text->second.size() ? std::string() : text->second.substr(from, count);
    }

private:
    std::map<std::uint32_t, std::string> m_texts;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ObjectsInMemory objects(std::string_view(reinterpret_cast<const char*>(data), size));
    mendarix::PlanSalvage(objects, size, std::string(), nullptr, nullptr);
    return 0;
}
