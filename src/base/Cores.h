#pragma once

namespace mendarix {

// The processors this process may run on (its affinity, as nproc counts
// them), at least 1.
int UsableCores();

}  // namespace mendarix
