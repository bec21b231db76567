#pragma once

#include <string>

namespace mendarix {

// text as a JSON string: quotes, backslashes and control characters escaped,
// and every byte that is not part of valid UTF-8 written as U+FFFD, so that a
// strict parser reads every line (file names on Linux are bytes, not text).
std::string JsonString(const std::string& text);

// True when text is valid UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(const std::string& text);

// bytes in base64 (RFC 4648, with padding): how a name that is not UTF-8 keeps its exact bytes.
std::string Base64(const std::string& bytes);

}  // namespace mendarix
