#pragma once

#include <vector>

#include "engine/Diagnostics.h"
#include "files/BinaryFile.h"

namespace mendarix {

// What a reader meets first in a source: the last "startxref", every
// cross-reference section down its /Prev chain, the trailer's /Root and where
// each entry's object lies. A diagnostic (xref-damaged) for each thing that
// does not hold, none for a sound file; a file readers must reconstruct is
// damaged even when every object survived.
std::vector<Diagnostic> CheckCrossReference(const BinaryFile& source);

}  // namespace mendarix
