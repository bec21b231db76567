#pragma once

#include "engine/ObjectOffsetMap.h"
#include "engine/PageTree.h"
#include "engine/RebuildContext.h"
#include "engine/SourceIndex.h"
#include "engine/StandardSecurity.h"

namespace mendarix {

// The write stage's new objects, each listed in written as it is written.
// Every planned /Pages object; a kid copied from the source keeps its
// generation (from written), the nodes written here have 0.
void WritePageTree(const RebuildContext& context, const TreePlan& plan, ObjectOffsetMap& written);
// The old catalog under its new number, pointing at the new root, with every
// other entry as it stands; a plain one when no old catalog can be read.
// security is the key of an encrypted source (null when none is known).
void WriteCatalog(const RebuildContext& context, const CatalogSource& catalog, const StandardSecurity* security,
                  const TreePlan& plan, ObjectOffsetMap& written);

}  // namespace mendarix
