#pragma once

#include <string>

namespace mendarix {

// text as a JSON string: quotes, backslashes and control characters escaped.
std::string JsonString(const std::string& text);

}  // namespace mendarix
