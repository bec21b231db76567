#pragma once

#include <cstdint>
#include <string>

#include "engine/RebuiltFile.h"

namespace mendarix {

// A rebuilt file as a reader first meets it: the trailer's /Root, the catalog
// it names, the page tree under the catalog's /Pages, each object's header
// read as "N G obj" and its dictionary by the lexer. What every rebuild must
// show before it is called repaired.
struct ReadBackResult {
    bool opens = false;        // trailer, catalog and page tree read
    std::uint64_t pages = 0;   // the pages the tree reaches
    std::string problem;       // why it does not open, in English
    // The dictionaries of the tree's objects, as read, for the salvage to
    // walk the tree without reading them again: as many as fit a budget.
    RebuiltFile::TreeDictionaries treeDictionaries;
};

ReadBackResult ReadBack(const RebuiltFile& file);

}  // namespace mendarix
