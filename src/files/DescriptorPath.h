#pragma once

#include <string>

namespace mendarix {

// A path that reaches the folder open as fd itself, "/proc/self/fd/N/./", in
// this process and in a child that inherits N: a folder renamed and replaced
// by a link meanwhile is never the one written through. Empty where /proc
// does not show the descriptor (not mounted): then only the folder's name is left.
std::string PathThroughDescriptor(int fd);

}  // namespace mendarix
