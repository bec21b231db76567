#pragma once

#include <vector>

#include "engine/Diagnostics.h"
#include "files/BinaryFile.h"

namespace mendarix {

// What a reader meets first in a source, which the rebuild never needs: the
// last "startxref", the cross-reference section it points at and, for a
// table, where each of its objects lies. A diagnostic (xref-damaged) for each
// thing that does not hold, none for a sound file; a file readers must
// reconstruct is damaged even when every object survived.
std::vector<Diagnostic> CheckCrossReference(const BinaryFile& source);

}  // namespace mendarix
