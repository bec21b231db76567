// The stand-ins the salvage writes for what a rebuild lacks, and what is said of them.
#include "engine/SalvageSubstitutes.h"

#include "base/HexDigits.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace mendarix {

// Builds the PDF object text that stands in for lost fonts and other resources, and estimates a
// lost page size from where text lines start. The functions share no state; each works from its
// arguments alone. A font's name becomes a standard name here, which then serves as the /BaseFont
// of FontSubstitute or MappedFontSubstitute. For a composite font, ShiftedTextToUnicode yields the
// CMap text, and the number of the stream holding it goes to MappedFontSubstitute. The kind set in
// a NewObject is what SaidOfSubstitute turns into a diagnostic.
std::string StandardFontFor(std::string_view name)
{
    // The search is case-sensitive and finds a word anywhere in the name, so subset prefixes and
    // style suffixes do no harm.
    auto has = [&](std::initializer_list<const char*> words) {
        for (const char* word : words)
            if (name.find(word) != std::string_view::npos)
                return true;
        return false;
    };
    const bool bold = has({"Bold", "bold", "Black", "Heavy", "Semibold"});
    const bool italic = has({"Italic", "italic", "Oblique", "oblique"});
    // The tests run from the most particular face to the most general, and the first hit wins.
    // Symbol and ZapfDingbats have no bold or italic variants, so they return before a style is
    // added.
    if (has({"Symbol"}))
        return "Symbol";
    if (has({"Dingbats"}))
        return "ZapfDingbats";
    std::string family, styled;
    // Monospace is tested before sans because many names carry both words: "DejaVuSansMono-Bold"
    // must become Courier-Bold, not Helvetica-Bold. An empty name matches nothing and ends as
    // Times-Roman.
    if (has({"Courier", "Mono", "mono", "Consol", "Typewriter", "CMTT"})) {
        family = "Courier";
        styled = bold && italic ? "-BoldOblique" : bold ? "-Bold" : italic ? "-Oblique" : "";
    } else if (has({"Helvetica", "Arial", "Sans", "sans", "Verdana", "Calibri", "Tahoma"}) && !has({"Serif"})) {
        family = "Helvetica";
        styled = bold && italic ? "-BoldOblique" : bold ? "-Bold" : italic ? "-Oblique" : "";
    } else {
        family = "Times";
        styled = bold && italic ? "-BoldItalic" : bold ? "-Bold" : italic ? "-Italic" : "-Roman";
    }
    return family + styled;
}

// The value is a whole dictionary and streamData stays empty, so this is a plain object and not a
// stream.
NewObject FontSubstitute(const std::string& standardName)
{
    return {"<< /Type /Font /Subtype /Type1 /BaseFont /" + standardName + " /Encoding /WinAnsiEncoding >>", {},
            SalvageDecisionKind::FontSubstitute};
}

namespace {

// How often each letter stands in running text, per mille: English's, French's
// and German's together (their means, rounded).
constexpr double kLetterShare[26] = {
    74, 16, 31, 47, 145, 18, 24, 37, 70, 3, 7, 46, 27, 77, 52, 20, 5, 66, 72, 72, 46, 9, 12, 2, 2, 5,
};

// A two-byte code as a CMap writes it: "<0048>".
std::string CodeText(std::uint16_t code)
{
    const char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    return "<" + HexDigits(std::string_view(bytes, 2)) + ">";
}

// How well the codes read as text once shifted: the log-likelihood of the
// letters they become, printable marks cheap, anything else dear.
double ShiftedLikelihood(const std::map<std::uint16_t, std::size_t>& counts, long shift)
{
    double likelihood = 0;
    for (const auto& [code, times] : counts) {
        // The sum is signed, so a shift that takes a code below zero lands in the dearest class
        // instead of wrapping round to a letter.
        const long character = code + shift;
        const long lower = character >= 'A' && character <= 'Z' ? character + 32 : character;
        const double share = lower >= 'a' && lower <= 'z' ? kLetterShare[lower - 'a'] / 1000
                             : character >= 0x20 && character <= 0x7E ? 0.005
                                                                      : 1e-6;
        // Each showing adds the log of its share: an "e" costs about 1.9, a space 5.3 and an
        // unprintable character 13.8. No share is zero, so the sum stays finite.
        likelihood += static_cast<double>(times) * std::log(share);
    }
    return likelihood;
}

}  // namespace

std::optional<std::string> ShiftedTextToUnicode(const std::map<std::uint16_t, std::size_t>& counts)
{
    constexpr std::size_t kFewestShown = 40;
    std::size_t shown = 0;
    for (const auto& [code, times] : counts)
        shown += times;
    if (shown < kFewestShown)
        return std::nullopt;
    // The shift makes one of the three codes shown most a letter (the one
    // shown most may be the space): 156 shifts to weigh.
    std::vector<std::pair<std::size_t, std::uint16_t>> byTimes;
    for (const auto& [code, times] : counts)
        byTimes.emplace_back(times, code);
    // Equal counts fall back to the higher code, which keeps the choice of three deterministic.
    std::sort(byTimes.begin(), byTimes.end(), std::greater<>());
    byTimes.resize(std::min<std::size_t>(3, byTimes.size()));
    std::vector<std::pair<double, long>> weighed;
    for (const auto& [times, code] : byTimes)
        for (const char* letters : {"abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"})
            for (const char* letter = letters; *letter; ++letter) {
                const long shift = static_cast<long>(*letter) - code;
                // Two codes can propose the same shift: 68 as "a" and 72 as "e" both give 29. A
                // repeat would stand second with an equal score and make the lead over the next
                // best shift zero.
                if (std::none_of(weighed.begin(), weighed.end(), [shift](const auto& w) { return w.second == shift; }))
                    weighed.emplace_back(ShiftedLikelihood(counts, shift), shift);
            }
    std::sort(weighed.begin(), weighed.end(), std::greater<>());
    // At least 40 codes shown means at least one distinct code, which alone gives 52 different
    // shifts, so both weighed[0] and weighed[1] exist.
    const long shift = weighed[0].second;
    // Letters score alike in either case, so the shift 32 lower ties on lowercase letters alone.
    // The other characters must decide: under 29 glyph 3 is a space, under -3 it is character 0,
    // some 8.5 dearer each time. With 100 letters shown the lead must reach 20, which three such
    // spaces give.
    std::size_t printable = 0, letters = 0;
    for (const auto& [code, times] : counts) {
        const long character = code + shift;
        printable += character >= 0x20 && character <= 0x7E ? times : 0;
        letters += (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ? times : 0;
    }
    // Most of it printable, at least half letters, and the text far likelier
    // than under the next best shift: by a fifth of a nat a letter, and by
    // e^10 at the least.
    if (printable * 10 < shown * 9 || letters * 2 < shown ||
        weighed[0].first - weighed[1].first < std::max(10.0, 0.2 * static_cast<double>(letters)))
        return std::nullopt;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> mapped;
    for (const auto& [code, times] : counts)
        if (const long character = code + shift; character >= 0x20 && character <= 0x7E)
            mapped.emplace_back(code, static_cast<std::uint16_t>(character));
    std::string cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                       "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                       "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                       "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // A CMap allows at most 100 entries in one bfchar block. One shift makes at most 95 codes
    // printable (0x20 to 0x7E), so a single block holds them all.
    for (std::size_t from = 0; from < mapped.size(); from += 100) {
        const std::size_t count = std::min<std::size_t>(100, mapped.size() - from);
        cmap += std::to_string(count) + " beginbfchar\n";
        for (std::size_t i = from; i < from + count; ++i)
            cmap += CodeText(mapped[i].first) + " " + CodeText(mapped[i].second) + "\n";
        cmap += "endbfchar\n";
    }
    return cmap + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

std::optional<std::string> PageSizeFromText(const std::vector<std::vector<std::pair<double, double>>>& pages)
{
    std::vector<double> tops, feet, footStarts;
    for (const auto& starts : pages) {
        // With fewer than three lines the top and foot say little about the margins, so the page
        // has no vote.
        if (starts.size() < 3)
            continue;
        const auto [lowest, highest] = std::minmax_element(starts.begin(), starts.end(),
                                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        tops.push_back(highest->second);
        feet.push_back(lowest->second);
        footStarts.push_back(lowest->first);
    }
    if (tops.empty())
        return std::nullopt;
    // Takes the upper middle value of an even count and reorders the list it is given. The list
    // must not be empty, which the return above ensures.
    const auto median = [](std::vector<double>& values) {
        std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
        return values[values.size() / 2];
    };
    // Equal margins mean height - top = foot, so height = top + foot: lines from 72 up to 720 give
    // 792, letter's height.
    const double height = median(tops) + median(feet);
    // A centered digit starts half its width left of the middle: a start at 303.5 gives 2 * 303.5
    // + 5 = 612.
    const double width = 2 * median(footStarts) + 5;   // a page number's digit is some 5 points wide
    struct Size {
        double width, height;
        const char* box;
    };
    static constexpr Size kSizes[] = {{595, 842, "[0 0 595 842]"},  {612, 792, "[0 0 612 792]"},
                                      {612, 1008, "[0 0 612 1008]"}, {420, 595, "[0 0 420 595]"},
                                      {499, 709, "[0 0 499 709]"}};
    const Size* best = nullptr;
    // Widths can fit two sizes, as 603 fits both A4 and letter, and then the nearer height
    // decides. On a tie the size listed first stays.
    for (const Size& size : kSizes)
        if (std::abs(width - size.width) <= 12 && std::abs(height - size.height) <= 110 &&
            (!best || std::abs(height - size.height) < std::abs(height - best->height)))
            best = &size;
    // Reached when the foot line is no centered page number, such as body text starting at 72,
    // which makes a width of 149. Height then stands alone and must fit more closely.
    if (!best)
        for (const Size& size : kSizes)
            if (std::abs(height - size.height) <= 50 &&
                (!best || std::abs(height - size.height) < std::abs(height - best->height)))
                best = &size;
    return best ? std::optional<std::string>(best->box) : std::nullopt;
}

// The number toUnicode must be that of the object the CMap is written as, since it goes into the
// text as a reference of generation 0. No /W is given, so each glyph advances by /DW, half the
// font size.
NewObject MappedFontSubstitute(const std::string& standardName, std::uint32_t toUnicode)
{
    return {"<< /Type /Font /Subtype /Type0 /BaseFont /" + standardName + " /Encoding /Identity-H "
            "/DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + standardName +
            " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 500 "
            "/FontDescriptor << /Type /FontDescriptor /FontName /" + standardName +
            " /Flags 32 /FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 "
            "/StemV 80 >> >>] /ToUnicode " + std::to_string(toUnicode) + " 0 R >>",
            {}, SalvageDecisionKind::FontSubstituteMapped};
}

Diagnostic SaidOfSubstitute(SalvageDecisionKind kind, std::uint32_t number)
{
    switch (kind) {
    case SalvageDecisionKind::FontProgramDropped:
        return {DiagnosticCode::FontProgramFailed, 0, number,
                "embedded font program that fails to decode: a standard face stands in, its encoding, widths and "
                "text mapping kept"};
    case SalvageDecisionKind::FontSubstitute:
        return {DiagnosticCode::FontSubstituted, 0, number, "font lost: a standard font stands in for it"};
    case SalvageDecisionKind::FontSubstituteMapped:
        return {DiagnosticCode::FontSubstituted, 0, number,
                "font lost: a standard font stands in for it, its text read from its glyph numbers, shifted to letters"};
    default:
        return {DiagnosticCode::ResourceSubstituted, 0, number,
                "resource lost: an empty one of its kind stands in for it"};
    }
}

NewObject Substitute(std::string_view category)
{
    if (category == "/Font")
        return FontSubstitute(StandardFontFor(""));
    // For a stream the value holds bare dictionary entries without "<<", ">>" or /Length, unlike
    // the plain objects below.
    if (category == "/XObject") {
        // Drawn into its unit square like an image: a light gray box shows
        // where the picture was.
        return {"/Type /XObject /Subtype /Form /BBox [0 0 1 1] ", "0.85 g 0 0 1 1 re f"};
    }
    if (category == "/ExtGState")
        return {"<< >>", {}};
    if (category == "/ColorSpace")
        return {"/DeviceRGB", {}};
    return {};   // patterns, shadings, the rest: readers take a missing object as null
}

}  // namespace mendarix
