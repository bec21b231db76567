// Step 4: the cross-reference table and the trailer.
#include "CorvanePdfParser.h"

namespace mendarix {

void CCorvanePdfParser::WriteXref() {}

void CCorvanePdfParser::WriteTrailer() {}

}  // namespace mendarix
