#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mendarix {

// The entries of a page-tree node's dictionary that its pages inherit
// (/Resources, /MediaBox, /CropBox, /Rotate), each as its source bytes from the
// key to the end of the value, in the order the dictionary holds them. object
// is the node's text from its "N G obj" header on. A value that cannot be
// delimited (unbalanced brackets, a string that never closes) is left out, and
// so is everything after it.
std::vector<std::string> ReadInheritedEntries(std::string_view object);

}  // namespace mendarix
