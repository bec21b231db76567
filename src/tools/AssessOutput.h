#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "launch/ToolProtocol.h"

// What both assessing tools (one per rendering engine) share: which pages they
// look at, where their low-resolution renders go, and the lines they print.
//
//   mendarix-assess[-poppler] FILE [RENDERS-FOLDER]
//   mendarix-assess[-poppler] FILE RENDERS-FOLDER FILE RENDERS-FOLDER ...
//
// looks at each FILE in turn (all the candidates of a file in one process: the
// engine starts and loads its fonts once) and prints the lines AssessLines.h
// describes after the protocol line (ToolProtocol.h): a line when FILE opened, one per page looked at (its gray render at
// kAssessDpi in RENDERS-FOLDER as page-000001.pgm, its characters of text and
// what the engine complained of, warnings and errors, drawing it), and one with
// the warnings the engine gave reading FILE. A candidate past its time
// (kCandidateSecondsVariable) is done with the pages looked at so far.
namespace mendarix {

// Writes an 8-bit gray image as a binary PGM; false on failure.
bool WriteGrayPgm(const std::string& path, const unsigned char* samples, int width, int height, std::ptrdiff_t stride);

// Writes a page drawn at 72 dpi (gray or RGB samples, `components` a pixel) as
// the gray render at kAssessDpi that the assessing tools would have made of
// it: each pixel the average of the area it covers. False on failure.
bool WriteAssessRenderOf(const std::string& path, const unsigned char* samples, int width, int height,
                         int components, std::ptrdiff_t stride);

// One file to look at, and the folder for its renders ("": none).
struct AssessTarget {
    std::string file;
    std::string renders;
};

// The tool's arguments, as above. False, with the usage said, on others.
bool ReadAssessArguments(int argc, char** argv, const char* tool, std::vector<AssessTarget>& targets);

// The end of one candidate's time, from kCandidateSecondsVariable (none when
// unset or 0), counted from the candidate's start.
class CandidateClock {
public:
    CandidateClock();
    bool Over() const;

private:
    std::chrono::steady_clock::time_point m_end;
    bool m_limited = false;
};

// The protocol line every tool's output begins with.
void PrintProtocol(const char* tool);
void PrintOpened(int candidate, bool opens, int pages, bool sampled);
// pages without those the job said to leave out (MENDARIX_SKIP_PAGES).
std::vector<int> WithoutSkippedPages(std::vector<int> pages);
void PrintPage(int candidate, int page, long long textCharacters, int complaints);
void PrintDone(int candidate, int warnings);

// Characters of text that are neither blank nor control characters.
inline bool CountsAsText(unsigned codePoint)
{
    return codePoint > ' ' && codePoint != 0x7F && codePoint != 0xA0 && codePoint != 0xFEFF;
}

}  // namespace mendarix
