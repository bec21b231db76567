#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/KidsMap.h"
#include "engine/NumberSet.h"   // kMaxObjectNumber
#include "engine/ObjectOffsetMap.h"
#include "engine/RebuildObjects.h"   // ToldPlainStreams

namespace mendarix {

// One page object or intermediate page-tree node found in the source.
struct ObjectRow {
    std::uint32_t number = 0;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t parent = 0;
};

// The old catalog the new one is made from: a plain object's place in the
// source, or the text of one read out of an object stream.
struct CatalogSource {
    std::uint32_t start = 0;    // 0 = not a plain object
    std::uint32_t length = 0;
    std::optional<std::string> text;
    bool textPlain = false;     // text came decrypted out of an encrypted stream

    bool Found() const { return start != 0 || text; }
};

// What the copy stage learnt of the source while copying its objects: what the
// plan stage builds the page tree from, and what the write stage lists.
struct SourceIndex {
    std::vector<ObjectRow> pages;   // every page object, in file order
    std::vector<ObjectRow> nodes;   // intermediate page-tree nodes, one row per number
    KidsMap kids;                   // old /Kids arrays
    // What pages inherit from each old node (/Resources, /MediaBox, ...), as source bytes.
    std::unordered_map<std::uint32_t, std::vector<std::string>> inheritedEntries;
    ObjectOffsetMap copies;         // where each copied object starts in the target
    ToldPlainStreams plainStreams;   // of the streams copied, where the bytes copied tell
    CatalogSource catalog;
    std::unordered_set<std::uint32_t> catalogNumbers;   // of every object read as a catalog
    // The largest number a copied object refers to: an object the damage took
    // (cut off, zeroed) keeps its number, and no new one may take it.
    std::uint32_t largestReference = 0;
    // Every number a copied object refers to ("N G R" before its stream data).
    NumberSet referenced;
    // The last standard encryption dictionary copied: what a trailer that lost
    // its /Encrypt entry points at. 0 = none.
    std::uint32_t encryptionNumber = 0;
    std::uint32_t encryptionGeneration = 0;
    std::uint32_t skippedObjectStreams = 0;   // unreadable: unknown filter, damaged data, too large
};

}  // namespace mendarix
