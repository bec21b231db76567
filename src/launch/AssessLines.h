#pragma once

#include <cstddef>
#include <optional>
#include <string>

// The lines an assessing tool prints of the candidates it looks at, one JSON
// object a line, written out at once (what a tool printed before it crashed
// still counts); "candidate" is the 0-based place of the file in its arguments:
//   {"candidate":0,"opens":true,"pages":120,"sampled":true}
//   {"candidate":0,"page":1,"text":523,"complaints":2}   a page looked at (1-based)
//   {"candidate":0,"done":true,"warnings":3}
// The tools write them and the job reads them through these, and only these.
namespace mendarix {

std::string OpenedLine(int candidate, bool opens, int pages, bool sampled);
// page is 0-based; the line holds it 1-based.
std::string PageLine(int candidate, int page, long long textCharacters, int complaints);
std::string DoneLine(int candidate, int warnings);

// One line read back.
struct AssessLine {
    enum class Kind { Opened, Page, Done };
    Kind kind = Kind::Done;
    std::size_t candidate = 0;
    bool opens = false;   // Opened
    int pages = 0;
    bool sampled = false;
    int page = 0;         // Page, 0-based
    long long textCharacters = 0;
    int complaints = 0;
    int warnings = 0;     // Done
};

// Nothing for a line that is not one the tools write.
std::optional<AssessLine> ReadAssessLine(const std::string& text);

}  // namespace mendarix
