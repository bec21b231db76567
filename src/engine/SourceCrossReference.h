#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/Diagnostics.h"
#include "files/BinaryFile.h"

namespace mendarix {

// One number's entry in a source's cross-reference sections.
struct XrefEntry {
    enum class Kind : std::uint8_t { Free, Plain, Compressed };
    Kind kind = Kind::Free;
    // Plain: where the object's header begins (its first digit, past any
    // white space the entry's offset points at); Compressed: the number of
    // the object stream that holds it.
    std::uint64_t place = 0;
    // Plain: where the blank before its "obj" keyword is, the " obj" mark the
    // byte scan finds the object by; 0 when no blank stands there.
    std::uint64_t mark = 0;
};

// A source's own cross-reference sections as a reader follows them: the last
// "startxref", the table or stream it points at, then each /Prev (and a
// table's /XRefStm) down to the first, each number taking its newest entry.
struct SourceCrossReference {
    // Each thing that does not hold, as an xref-damaged diagnostic; none
    // for a file whose sections read whole and whose every entry in use
    // points at a header of its own number.
    std::vector<Diagnostic> damage;
    std::unordered_map<std::uint32_t, XrefEntry> entries;   // the newest of each number
    std::optional<std::uint32_t> root;                     // the newest trailer's /Root
    std::uint64_t lastSectionAt = 0;                       // the latest in the file of the sections read

    // The sections read whole and agree with the file: the objects they name
    // are the file's own.
    bool Agrees() const { return damage.empty() && !entries.empty(); }
    const XrefEntry* EntryOf(std::uint32_t number) const
    {
        const auto found = entries.find(number);
        return found == entries.end() ? nullptr : &found->second;
    }
};

// Reads the sections and checks every entry in use against the file: a
// plain one must point at "N G obj" of its number, a compressed one name an
// object stream in use. Reads are bounded by the file (a table is read whole,
// however long); a /Prev that comes back to a section read already ends the chain.
SourceCrossReference ReadSourceCrossReference(const BinaryFile& source);

}  // namespace mendarix
