#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Diagnostics.h"
#include "engine/SalvageDecisions.h"

namespace mendarix {

// The standard font (one of the 14 every reader has) closest to a lost font's
// name: monospaced, sans or serif, bold and italic as the name says; a serif
// text face when nothing is known, as most documents' body text is.
std::string StandardFontFor(std::string_view name);

// An object the update writes: a value, or a stream's data with the entries
// of its dictionary but /Length.
struct NewObject {
    std::string value;
    std::optional<std::string> streamData;
    SalvageDecisionKind kind = SalvageDecisionKind::ResourceSubstitute;
};

// A standard font standing in for a lost one.
NewObject FontSubstitute(const std::string& standardName);
// A lost composite font's text, when its two-byte codes read as letters
// shifted by one constant: the glyph numbers of a font whose glyphs stand in
// the letters' order (the Macintosh standard order, 3 the space and 68 the
// "a", and many OpenType fonts), as their writers keep them. The shift is the
// one under which the letters the codes become are likeliest as English,
// French or German text, and it must be far likelier than any other: a
// ToUnicode CMap for the codes shown that it makes printable. Nothing for
// fewer than 40 codes shown (code -> times), or text that does not read so.
std::optional<std::string> ShiftedTextToUnicode(const std::map<std::uint16_t, std::size_t>& counts);
// The standard page size (A4, letter, legal, A5, B5) that pages whose size is
// lost most likely had, from where each page's text lines start (one list a
// page): text stands as far above the page's foot as below its head, and a
// page number at its foot stands in its middle. The size whose height the
// lines' median top and foot make, within 50 points; or whose width twice the
// foot line's start makes, within 12, and height within 110. Nothing when no
// size fits, or no page holds three lines. As a /MediaBox value: "[0 0 612 792]".
std::optional<std::string> PageSizeFromText(const std::vector<std::vector<std::pair<double, double>>>& pages);
// A standard font standing in for a lost composite one (Identity-H), its text
// mapped by the ToUnicode stream toUnicode.
NewObject MappedFontSubstitute(const std::string& standardName, std::uint32_t toUnicode);
// The substitute for a missing object of a resource category ("/Font",
// "/XObject", "/ExtGState", "/ColorSpace"); an empty value for the rest,
// which readers take as null.
NewObject Substitute(std::string_view category);
// What is said of a substitute once written.
Diagnostic SaidOfSubstitute(SalvageDecisionKind kind, std::uint32_t number);

}  // namespace mendarix
