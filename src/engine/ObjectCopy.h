#pragma once

#include <cstdint>
#include <optional>

#include "engine/RebuildContext.h"
#include "engine/SourceCrossReference.h"
#include "engine/SourceIndex.h"
#include "engine/StandardSecurity.h"
#include "engine/TokenScan.h"

namespace mendarix {

// Where an object begins, found walking back from its " obj" mark.
struct ObjectHeader {
    std::uint32_t start = 0;        // source offset where the object begins
    std::uint32_t generation = 0;   // the number just before " obj"
};
std::optional<ObjectHeader> FindObjectStart(const RebuildContext& context, std::uint32_t mark);

// The copy stage: every " obj" mark becomes an object [start, end) that is
// copied into the target byte for byte (page-tree nodes and catalogs holding
// "/Pages" are only read), and so does every object read out of an object
// stream; what the plan and write stages need is gathered on the way. security
// is the key of an encrypted source (null when there is none or it is not
// known). xref is the source's own cross-reference table when it agrees with
// the file (null otherwise): of an object found more than once, the copy it
// names is the one copied, and its /Root names the catalog. A stop leaves
// what was gathered so far.
SourceIndex CopyObjects(const RebuildContext& context, const TokenMarks& marks, const StandardSecurity* security,
                        const SourceCrossReference* xref = nullptr);

}  // namespace mendarix
