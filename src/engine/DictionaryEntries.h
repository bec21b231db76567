#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mendarix {

// One top-level entry of an object's dictionary, as views into its text.
struct DictionaryEntry {
    std::string_view key;     // "/Type"
    std::string_view value;   // "/Pages", "[0 0 612 792]", "7 0 R", "<< ... >>"
    std::string_view entry;   // from the key to the end of the value, as written
};

// The top-level entries of the first dictionary after "obj" in object, in order.
// Reading stops at the first value that cannot be delimited (unbalanced brackets,
// a string that never closes); the entries before it are kept. dictionaryEnd,
// when given, receives the offset just past the closing ">>" (npos if not reached).
std::vector<DictionaryEntry> ReadDictionaryEntries(std::string_view object, std::size_t* dictionaryEnd = nullptr);

// The same of a value ("<< /Font 5 0 R >>"): the entries of its first dictionary.
std::vector<DictionaryEntry> ReadValueEntries(std::string_view value);

// What an object's first bytes tell of the entries ReadDictionaryEntries
// reads from the whole of it: the first entry's key, when they show the key
// whole; "" when the dictionary opens with neither a key nor ">>" (no entry is
// read, nor the dictionary's end); nothing when they do not tell.
std::optional<std::string_view> FirstKeyShown(std::string_view objectStart);

// The entry of key (the whole key: "/O" is not "/Open"); null when there is none.
const DictionaryEntry* FindEntry(const std::vector<DictionaryEntry>& entries, std::string_view key);

// The value of key when it is a plain non-negative integer.
std::optional<std::uint64_t> IntegerEntry(const std::vector<DictionaryEntry>& entries, std::string_view key);

// The entries of a page-tree node's dictionary that its pages inherit
// (/Resources, /MediaBox, /CropBox, /Rotate), each as its source bytes from the
// key to the end of the value, in the order the dictionary holds them. object
// is the node's text from its "N G obj" header on. A value that cannot be
// delimited (unbalanced brackets, a string that never closes) is left out, and
// so is everything after it.
std::vector<std::string> ReadInheritedEntries(std::string_view object);

}  // namespace mendarix
