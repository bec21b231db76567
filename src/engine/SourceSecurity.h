#pragma once

#include <optional>

#include "engine/RebuildContext.h"
#include "engine/StandardSecurity.h"
#include "engine/TokenScan.h"

namespace mendarix {

// The key stage: the key of an encrypted source, when the empty password opens
// it, from the dictionary /Encrypt names (in the trailer or inline) and the
// first /ID. Nothing for a source without "/Encrypt", or one that needs a
// password.
std::optional<StandardSecurity> OpenSourceSecurity(const RebuildContext& context, const TokenMarks& marks);

}  // namespace mendarix
