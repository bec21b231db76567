#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/DictionaryEntries.h"
#include "engine/NumberSet.h"

namespace mendarix {

// How much of a page-tree object is read, by the rebuild reading its output
// back and by the salvage alike: a kept dictionary's text is what the salvage
// would read of its object.
constexpr std::size_t kTreeObjectRead = 1u << 20;

// A page-tree object's dictionary as the rebuild read it back: the object's
// text and the entries read from it, which view into that text.
struct TreeDictionary {
    std::string text;
    std::vector<DictionaryEntry> entries;
};

// What the rebuild told of the streams it copied (IsWholePlainStream): where
// each copy starts in the rebuilt file, in that order, and whether the stream
// is plain and whole.
using ToldPlainStreams = std::vector<std::pair<std::uint64_t, bool>>;

// What the salvage plans from: the rebuild's objects by number, however they
// are held (the rebuilt file read back, or objects a test gives in memory).
class RebuildObjects {
public:
    virtual ~RebuildObjects() = default;
    virtual std::optional<std::uint32_t> RootNumber() const = 0;
    virtual std::uint32_t Size() const = 0;   // the trailer's /Size
    virtual bool Holds(std::uint32_t number) const = 0;
    // The numbers of the objects in use, ascending.
    virtual std::vector<std::uint32_t> Numbers() const = 0;
    // The object's text from its header on, up to its "endobj" or `limit` bytes.
    virtual std::string ObjectText(std::uint32_t number, std::size_t limit = 1 << 20) const = 0;
    // `count` bytes of the object's text from `from` on, read past its
    // "endobj" if need be; fewer at the end of what is held.
    virtual std::string ObjectBytes(std::uint32_t number, std::size_t from, std::size_t count) const = 0;
    // The object's dictionary when the rebuild read it back walking the page
    // tree (kTreeObjectRead of it) and kept it; null otherwise (the object is
    // then read and its dictionary read from its text).
    virtual const TreeDictionary* KeptTreeDictionary(std::uint32_t) const { return nullptr; }
    // Whether the object is a stream without filters whose /Length ends right
    // at its "endstream", when the rebuild told it copying the object (see
    // IsWholePlainStream); nothing when it did not.
    virtual std::optional<bool> ToldWholePlainStream(std::uint32_t) const { return std::nullopt; }
    // Every number an object refers to ("N G R" before its stream data), as
    // the rebuild told it copying the objects; null when it did not.
    virtual const NumberSet* ToldReferences() const { return nullptr; }

    // A page-tree object's text, its dictionary whole: kTreeObjectRead of it,
    // or up to its "endobj" where the dictionary goes on past that (a node
    // listing a hundred thousand kids). Bounded by the object, never by a cut.
    std::string TreeObjectText(std::uint32_t number) const
    {
        std::string text = ObjectText(number, kTreeObjectRead);
        if (text.size() < kTreeObjectRead)
            return text;
        std::size_t dictionaryEnd = 0;
        ReadDictionaryEntries(text, &dictionaryEnd);
        return dictionaryEnd == std::string::npos ? ObjectText(number, SIZE_MAX) : text;
    }
};

}  // namespace mendarix
