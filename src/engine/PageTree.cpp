// Step 3: the new page tree over the copied pages, and the catalog.
#include "CorvanePdfParser.h"

namespace mendarix {

void CCorvanePdfParser::BuildPageTree() {}

}  // namespace mendarix
