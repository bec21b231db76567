#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Diagnostics.h"

// What the salvage's plan decides, object by object: what its passes hand
// the writer, and what the tests hold them to.
namespace mendarix {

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

// What one object of the update is for.
enum class SalvageDecisionKind {
    PageWrittenAgain,     // a page with what it lost: its /Parent, its size, fonts for what its content sets
    PageMade,             // a page made of content streams no page named
    NodeWrittenAgain,     // a page-tree node with the pages made under it among its kids
    ResourcesMade,        // resources naming a substitute for every font a page's content sets
    ContentRecovered,     // a content stream the end of the source cut off, taken from it
    ContentRepaired,      // a content stream or form whose data stops decoding part-way, as far as it decodes
    ObjectMended,         // an object a flipped byte or a wrong /Length spoiled, as it was read
    FontSubstitute,       // a standard font standing in for a lost one
    FontSubstituteMapped, // the same for a lost composite font, its text read from its glyph numbers
    TextMappingMade,      // the ToUnicode stream of such a substitute
    FontProgramDropped,   // a font whose embedded program fails, drawn with a standard face instead
    ResourceSubstitute,   // an empty resource of its kind standing in for a lost one
    StreamRestored,       // a stream whose damaged Flate data was put back byte for byte
};

// One object of the update, what it is for, and what is said of it once written.
struct SalvageDecision {
    SalvageDecisionKind kind;
    UpdateObject object;
    std::vector<Diagnostic> said;
};

// What the plan decided: the update's objects in the order they are to be
// written (each number once).
struct SalvageDecisions {
    std::vector<SalvageDecision> decisions;
    std::size_t madePages = 0;       // pages made of content streams no page named
    bool overBudget = false;         // the update grew past 4 times the rebuild and 64 MiB
    bool decodeBudgetSpent = false;  // streams went undecoded: the decoding budget was spent
    bool complete = false;           // false: stopped or over budget, nothing to write

    // What is said of the update, decision by decision.
    std::vector<Diagnostic> Said() const;
};

}  // namespace mendarix
