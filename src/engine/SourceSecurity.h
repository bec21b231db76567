#pragma once

#include <optional>

#include "engine/RebuildContext.h"
#include "engine/StandardSecurity.h"
#include "engine/TokenScan.h"

namespace mendarix {

// The key stage: the key of an encrypted source, when the empty password or
// the one given opens it, from the dictionary /Encrypt names (in the trailer
// or inline) and the first /ID. Nothing for a source without "/Encrypt", or
// one neither opens.
std::optional<StandardSecurity> OpenSourceSecurity(const RebuildContext& context, const TokenMarks& marks,
                                                   std::string_view password);

}  // namespace mendarix
