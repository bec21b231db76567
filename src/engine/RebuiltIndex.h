#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "files/BinaryFile.h"

namespace mendarix {

// What a rebuilt file holds, as its writer knows it: where each object stands
// (from its offset up to the next object's, or the table's), the table's place
// and size, the catalog, and the trailer's entries taken from the source. The
// write stage hands it over; ReadRebuiltIndex builds the same from a rebuilt
// file's own table and trailer, read by tokens (a resumed folder's rebuild,
// and the read back that checks what the writer wrote).
struct RebuiltIndex {
    struct Extent {
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
        bool inUse = false;
        bool operator==(const Extent&) const = default;
    };
    std::vector<Extent> objects;   // by number, one for each entry of the table
    std::uint64_t xrefOffset = 0;
    std::uint32_t size = 0;        // the trailer's /Size
    std::optional<std::uint32_t> root;
    std::string encryptEntry;      // "/Encrypt 12 0 R" as it stands in the trailer; empty when none
    std::string idEntry;           // "/ID [<...> <...>]" the same way

    // Each object's extent from the offsets of the objects in use (by number),
    // up to the next one's or the table's.
    void PlaceObjects(const std::vector<std::pair<std::uint32_t, std::uint64_t>>& offsets);
    // Where the objects stand, the table and the catalog: what reading the
    // file's objects needs, and what the writer and a reader must agree on.
    bool SameLayout(const RebuiltIndex& other) const
    {
        return objects == other.objects && xrefOffset == other.xrefOffset && size == other.size && root == other.root;
    }
};

// The index of a rebuilt file from its last table and trailer, read by
// tokens; nothing when the file holds none a reader would take.
std::optional<RebuiltIndex> ReadRebuiltIndex(const BinaryFile& file);

}  // namespace mendarix
