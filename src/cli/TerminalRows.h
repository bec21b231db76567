#pragma once

#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "jobs/FileRow.h"

namespace mendarix {

// The rows of a command-line run. Every change of a row reaches Update(). On a
// terminal, every file being worked on keeps one live line at the bottom, and a
// finished file's line moves above them for good; otherwise each status text
// is one plain line, written out at once, to `steps` (standard error when the
// results go to a file or pipe, which then holds results only). Safe for several workers: each row is
// written by one worker at a time, and the output is shared under a lock.
class TerminalRows {
public:
    TerminalRows(std::FILE* out, bool liveLines, std::FILE* steps = nullptr);   // steps: out when none
    ~TerminalRows();

    void AddRow(const std::string& sourcePath);
    // The row as it now stands (from the worker on its file).
    void Update(int rowIndex, const FileRow& row);
    // The row as last shown.
    FileRow Row(int rowIndex) const;
    // The row's outcome line and notes, once its file is finished, and the
    // details given for it (one line each, indented).
    void FinishRow(int rowIndex, const std::vector<std::string>& details = {});
    // No step lines and no outcome lines: what is printed is the notices and
    // the result table.
    void KeepQuiet() { m_quiet = true; }
    // A notice that must not be overwritten by the live lines.
    void Notice(const std::string& text);
    // File, outcome and output folder of every row, and its recommended
    // candidate when any row has one, each row's notes under it.
    void PrintResultTable(const std::vector<std::string>& recommended = {}) const;

private:
    struct TerminalRow;

    std::string RowLine(const TerminalRow& row, int rowIndex) const;
    void EraseLiveLines();
    void DrawLiveLines();

    std::FILE* m_out;
    std::FILE* m_steps;
    bool m_liveLinesShown;
    bool m_quiet = false;
    std::size_t m_width;
    std::vector<TerminalRow> m_rows;
    mutable std::mutex m_mutex;
    std::map<int, std::string> m_liveLines;   // row index -> its line, for the files being worked on
    std::size_t m_drawn = 0;                  // live lines on screen
};

}  // namespace mendarix
