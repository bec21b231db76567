#pragma once

#include <string>

namespace mendarix {

// A fresh random GUID in registry form: 38 characters, braces, hyphens and
// upper-case hexadecimal digits, e.g. "{3F2504E0-4F89-41D3-9A0C-0305E82C3301}".
std::string NewGuidText();

}  // namespace mendarix
