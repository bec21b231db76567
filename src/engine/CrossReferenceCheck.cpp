/*
 * Reads the source's cross-reference data and passes on just the damage found.
 */
#include "engine/CrossReferenceCheck.h"

#include "engine/SourceCrossReference.h"

namespace mendarix {

std::vector<Diagnostic> CheckCrossReference(const BinaryFile& source)
{
    return ReadSourceCrossReference(source).damage;
}

}  // namespace mendarix
