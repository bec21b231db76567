#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Diagnostics.h"
#include "engine/StandardSecurity.h"
#include "launch/StopToken.h"

namespace mendarix {

// What the salvage plans from: the rebuild's objects by number, however they
// are held (the rebuilt file read back, or objects a test gives in memory).
class RebuildObjects {
public:
    virtual ~RebuildObjects() = default;
    virtual std::optional<std::uint32_t> RootNumber() const = 0;
    virtual std::uint32_t Size() const = 0;   // the trailer's /Size
    virtual bool Holds(std::uint32_t number) const = 0;
    // The numbers of the objects in use, ascending.
    virtual std::vector<std::uint32_t> Numbers() const = 0;
    // The object's text from its header on, up to its "endobj" or `limit` bytes.
    virtual std::string ObjectText(std::uint32_t number, std::size_t limit = 1 << 20) const = 0;
};

// One object of the update, as the plan decided it.
struct UpdateObject {
    std::uint32_t number;
    std::uint32_t generation;
    std::string body;   // what goes between "N G obj" and "endobj"

    static std::string Header(std::uint32_t number, std::uint32_t generation)
    {
        return std::to_string(number) + " " + std::to_string(generation) + " obj\n";
    }
    static constexpr std::string_view kEnd = "\nendobj\n";
};

// What the plan decided: the update's objects in the order they are to be
// written (each number once), and what the salvage says of them once written.
struct SalvageDecisions {
    std::vector<UpdateObject> objects;
    std::vector<Diagnostic> said;
    std::size_t madePages = 0;       // pages made of content streams no page named
    bool overBudget = false;         // the update grew past 4 times the rebuild and 64 MiB
    bool decodeBudgetSpent = false;  // streams went undecoded: the decoding budget was spent
    bool complete = false;           // false: stopped or over budget, nothing to write
};

// Plans the salvage of a rebuild of rebuildLength bytes: walks its page tree,
// finds what its pages name and it lacks or holds damaged, and decides the
// substitutes, the streams and pages written again and the pages made (see
// Salvage.h). sourcePath, when given, is the damaged source, whose cut end may
// hold a page's lost content; an encrypted rebuild's streams are read and
// sealed with security.
SalvageDecisions PlanSalvage(const RebuildObjects& rebuild, std::uint64_t rebuildLength, const std::string& sourcePath,
                             const StandardSecurity* security, const StopToken* stop);

}  // namespace mendarix
