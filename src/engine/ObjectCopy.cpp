// Step 2: delimiting the surviving objects and copying them into the target.
#include "CorvanePdfParser.h"

namespace mendarix {

void CCorvanePdfParser::CopyObjects()
{
    // Objects are not delimited yet: no page is found and the run ends with "No data found".
}

}  // namespace mendarix
