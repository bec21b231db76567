#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/RebuildObjects.h"
#include "engine/SalvageDecisions.h"
#include "engine/StandardSecurity.h"
#include "base/StopToken.h"

namespace mendarix {

// Plans the salvage of a rebuild of rebuildLength bytes: walks its page tree,
// finds what its pages name and it lacks or holds damaged, and decides the
// substitutes, the streams and pages written again and the pages made (see
// Salvage.h). sourcePath, when given, is the damaged source, whose cut end may
// hold a page's lost content; an encrypted rebuild's streams are read and
// sealed with security. Its content streams are inflated on up to `threads`
// threads; the decisions are the same on any number of them.
SalvageDecisions PlanSalvage(const RebuildObjects& rebuild, std::uint64_t rebuildLength, const std::string& sourcePath,
                             const StandardSecurity* security, const StopToken* stop, int threads = 1);

}  // namespace mendarix
