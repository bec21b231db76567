#include "engine/DictionaryEntries.h"

#include "engine/PdfSyntax.h"

namespace mendarix {
namespace {

bool IsInheritable(std::string_view key)
{
    return key == "/Resources" || key == "/MediaBox" || key == "/CropBox" || key == "/Rotate";
}

// Where the object's dictionary opens: the first "<<" after its "obj".
std::size_t DictionaryOpen(std::string_view object)
{
    const std::size_t obj = object.find("obj");
    return obj == std::string_view::npos ? obj : object.find("<<", obj);
}

// The entries of the dictionary that opens at `open` (npos: none).
std::vector<DictionaryEntry> EntriesFrom(std::string_view object, std::size_t open, std::size_t* dictionaryEnd)
{
    std::vector<DictionaryEntry> entries;
    if (dictionaryEnd)
        *dictionaryEnd = std::string_view::npos;
    if (open == std::string_view::npos)
        return entries;
    const PdfSyntax reader(object);
    entries.reserve(8);   // most dictionaries hold no more
    for (std::size_t at = open + 2;;) {
        at = reader.SkipSpace(at);
        if (object.substr(at, 2) == ">>" && dictionaryEnd)
            *dictionaryEnd = at + 2;
        if (at >= object.size() || object[at] != '/')
            break;   // ">>" or something unreadable: the dictionary ends here for us
        const std::size_t keyEnd = reader.TokenEnd(at + 1);
        const std::size_t valueStart = reader.SkipSpace(keyEnd);
        const auto valueEnd = reader.ValueEnd(valueStart);
        if (!valueEnd)
            break;
        entries.push_back({object.substr(at, keyEnd - at), object.substr(valueStart, *valueEnd - valueStart),
                           object.substr(at, *valueEnd - at)});
        at = *valueEnd;
    }
    return entries;
}

}  // namespace

std::vector<DictionaryEntry> ReadDictionaryEntries(std::string_view object, std::size_t* dictionaryEnd)
{
    return EntriesFrom(object, DictionaryOpen(object), dictionaryEnd);
}

std::vector<DictionaryEntry> ReadValueEntries(std::string_view value)
{
    return EntriesFrom(value, value.find("<<"), nullptr);
}

std::optional<std::string_view> FirstKeyShown(std::string_view objectStart)
{
    // What the first bytes hold, the whole object holds in the same place:
    // its first "obj", the "<<" after it, the space after that; the key is
    // whole when a byte follows it.
    const std::size_t open = DictionaryOpen(objectStart);
    if (open == std::string_view::npos)
        return std::nullopt;
    const PdfSyntax reader(objectStart);
    const std::size_t at = reader.SkipSpace(open + 2);
    if (at >= objectStart.size() || objectStart.substr(at, 2) == ">>" || objectStart.substr(at) == ">")
        return std::nullopt;
    if (objectStart[at] != '/')
        return std::string_view();
    const std::size_t keyEnd = reader.TokenEnd(at + 1);
    if (keyEnd >= objectStart.size())
        return std::nullopt;
    return objectStart.substr(at, keyEnd - at);
}

const DictionaryEntry* FindEntry(const std::vector<DictionaryEntry>& entries, std::string_view key)
{
    for (const DictionaryEntry& entry : entries)
        if (entry.key == key)
            return &entry;
    return nullptr;
}

std::optional<std::uint64_t> IntegerEntry(const std::vector<DictionaryEntry>& entries, std::string_view key)
{
    for (const DictionaryEntry& entry : entries)
        if (entry.key == key)
            return ReadUnsigned(entry.value);
    return std::nullopt;
}

std::vector<std::string> ReadInheritedEntries(std::string_view object)
{
    std::vector<std::string> inherited;
    for (const DictionaryEntry& entry : ReadDictionaryEntries(object))
        if (IsInheritable(entry.key))
            inherited.emplace_back(entry.entry);
    return inherited;
}

}  // namespace mendarix
