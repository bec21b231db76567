// Fuzz target: the salvage's plan straight from objects in memory, past any
// rebuilt file's layout check: the input is object bodies one after another,
// each ended by "\nendobj\n", numbered from 1 (the catalog) on. Inputs of an
// odd length are planned on two threads, the streams told sound side by side.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "ObjectsInMemory.h"
#include "engine/SalvagePlan.h"

namespace {

// The input's objects: bodies one after another, each ended by "\nendobj\n".
std::map<std::uint32_t, std::string> ObjectsOf(std::string_view input)
{
    std::map<std::uint32_t, std::string> objects;
    std::uint32_t number = 1;
    for (std::size_t at = 0; at < input.size() && number < 4096; ++number) {
        const std::size_t end = input.find("\nendobj\n", at);
        objects[number] = std::string(input.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        at = end == std::string_view::npos ? input.size() : end + 8;
    }
    return objects;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const mendarix::test::ObjectsInMemory objects(ObjectsOf(std::string_view(reinterpret_cast<const char*>(data), size)));
    mendarix::PlanSalvage(objects, size, std::string(), nullptr, nullptr, size % 2 ? 2 : 1);
    return 0;
}
