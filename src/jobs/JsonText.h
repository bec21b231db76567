#pragma once

#include <string>

namespace mendarix {

// True when text is valid UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(const std::string& text);

// bytes in base64 (RFC 4648, with padding): how a name that is not UTF-8 keeps its exact bytes.
std::string Base64(const std::string& bytes);

}  // namespace mendarix
