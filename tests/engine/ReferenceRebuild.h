#pragma once

#include <string>

namespace mendarix::test {

// The structural rebuild written the plain way, for checking the engine's
// indexed one: the whole source in memory, every table a list walked from its
// head, bubble sort, 65,536-byte reads where the rebuild reads them. Returns the
// target's bytes, or an empty text for "No data found".
std::string ReferenceRebuild(const std::string& source);

}  // namespace mendarix::test
