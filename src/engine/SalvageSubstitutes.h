#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Diagnostics.h"
#include "engine/SalvagePlan.h"

namespace mendarix {

// The standard font (one of the 14 every reader has) closest to a lost font's
// name: monospaced, sans or serif, bold and italic as the name says; a serif
// text face when nothing is known, as most documents' body text is.
std::string StandardFontFor(std::string_view name);

// An object the update writes: a value, or a stream's data with the entries
// of its dictionary but /Length.
struct NewObject {
    std::string value;
    std::optional<std::string> streamData;
    SalvageDecisionKind kind = SalvageDecisionKind::ResourceSubstitute;
};

// A standard font standing in for a lost one.
NewObject FontSubstitute(const std::string& standardName);
// The substitute for a missing object of a resource category ("/Font",
// "/XObject", "/ExtGState", "/ColorSpace"); an empty value for the rest,
// which readers take as null.
NewObject Substitute(std::string_view category);
// What is said of a substitute once written.
Diagnostic SaidOfSubstitute(SalvageDecisionKind kind, std::uint32_t number);

}  // namespace mendarix
