#pragma once

#include <optional>
#include <string>
#include <vector>

// The lines the renderer prints on its standard output after its protocol
// line (ToolProtocol.h), one JSON object a line, written out at once:
//   {"pages":120}                       the file's pages, before any is drawn
//   {"page":7}                          page 7 (1-based) is in the folder, whole
//   {"leftOut":9,"object":31}           page 9 left out: it draws object 31, which held up a page before
//   {"stuck":12,"holders":[40,41]}      page 12 did not stop when its time was up, likely held up by these
//                                       objects: the tool ends (exit kStuckPageExit)
// The tool writes them and the job reads them through these, and only these.
namespace mendarix {

std::string PagesLine(int pages);
// page is 0-based; the line holds it 1-based, as do the others.
std::string PageDoneLine(int page);
std::string LeftOutLine(int page, int object);
std::string StuckLine(int page, const std::vector<int>& holders);

// One line read back; pages 1-based.
struct RenderLine {
    enum class Kind { Pages, Page, LeftOut, Stuck };
    Kind kind = Kind::Pages;
    long pages = 0;
    long page = 0;
    long object = 0;
    std::vector<long> holders;
};

// Nothing for a line that is not one the renderer writes.
std::optional<RenderLine> ReadRenderLine(const std::string& text);

}  // namespace mendarix
