// The stand-ins the salvage writes for what a rebuild lacks, and what is said of them.
#include "engine/SalvageSubstitutes.h"

namespace mendarix {

std::string StandardFontFor(std::string_view name)
{
    auto has = [&](std::initializer_list<const char*> words) {
        for (const char* word : words)
            if (name.find(word) != std::string_view::npos)
                return true;
        return false;
    };
    const bool bold = has({"Bold", "bold", "Black", "Heavy", "Semibold"});
    const bool italic = has({"Italic", "italic", "Oblique", "oblique"});
    if (has({"Symbol"}))
        return "Symbol";
    if (has({"Dingbats"}))
        return "ZapfDingbats";
    std::string family, styled;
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

NewObject FontSubstitute(const std::string& standardName)
{
    return {"<< /Type /Font /Subtype /Type1 /BaseFont /" + standardName + " /Encoding /WinAnsiEncoding >>", {},
            SalvageDecisionKind::FontSubstitute};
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
    default:
        return {DiagnosticCode::ResourceSubstituted, 0, number,
                "resource lost: an empty one of its kind stands in for it"};
    }
}

NewObject Substitute(std::string_view category)
{
    if (category == "/Font")
        return FontSubstitute(StandardFontFor(""));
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
