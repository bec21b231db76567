#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "PageRenders.h"

// What both assessing tools (one per rendering engine) share: which pages they
// look at, where their low-resolution renders go, and the lines they print.
//
//   mendarix-assess[-poppler] FILE [RENDERS-FOLDER]
//
// prints JSON Lines on standard output, each written out at once, so that what
// a tool found before it crashed or was ended still counts:
//   {"opens":true,"pages":120,"sampled":true}
//   {"page":1,"text":523}            one per page looked at (1-based), its gray
//                                    render at kAssessDpi in RENDERS-FOLDER as
//                                    page-000001.pgm
//   {"done":true,"warnings":3}       the warnings the engine gave reading the file
namespace mendarix {

inline constexpr double kAssessDpi = 16.0;
// Pages looked at per candidate: every candidate costs each engine these pages'
// interpretation, a twentieth of a second or so for a typical manual.
inline constexpr int kMostAssessedPages = 24;

// The 0-based pages to look at: all of up to `most` pages; else `most` pages
// spread evenly, the first and the last among them.
std::vector<int> AssessedPages(int pages, int most = kMostAssessedPages);

// Writes an 8-bit gray image as a binary PGM; false on failure.
bool WriteGrayPgm(const std::string& path, const unsigned char* samples, int width, int height, std::ptrdiff_t stride);


// The tool's arguments: FILE [RENDERS-FOLDER]. False, with the usage said, on others.
bool ReadAssessArguments(int argc, char** argv, const char* tool, std::string& file, std::string& renders);

void PrintOpened(bool opens, int pages, bool sampled);
void PrintPage(int page, long long textCharacters);
void PrintDone(int warnings);

// Characters of text that are neither blank nor control characters.
inline bool CountsAsText(unsigned codePoint)
{
    return codePoint > ' ' && codePoint != 0x7F && codePoint != 0xA0 && codePoint != 0xFEFF;
}

}  // namespace mendarix
