/*
 * Shows the progress of a batch of files on a terminal or as plain lines, then a closing table.
 * Update stores a row's latest state and either redraws the block of live lines at the bottom or
 * writes a line when the status changes. FinishRow turns a row into permanent output above that
 * block. Whatever prints while live lines are up must erase them first and draw them again after,
 * since m_drawn counts the lines to climb. One mutex guards Row, Update, FinishRow and Notice.
 */
#include "cli/TerminalRows.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <sys/ioctl.h>
#include <unistd.h>

#include "jobs/FolderHelpers.h"
#include "localization/StringCatalog.h"

namespace mendarix {
namespace {

// A row's status in the table's language.
std::string StatusText(const FileRow& row)
{
    return TranslatedText(row.status);
}

constexpr int kBarWidth = 20;

// Falls back to 80 when out is no terminal or reports 10 columns or fewer, which also keeps the
// width - 1 in DrawLiveLines above zero.
std::size_t TerminalWidth(std::FILE* out)
{
    winsize size {};
    if (::ioctl(::fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 10)
        return size.ws_col;
    return 80;
}

// Each line of a row's notes, indented under it.
// A row's notes under it, in the table's language.
void PrintNotes(std::FILE* out, const std::vector<Message>& notes)
{
    for (const Message& note : notes)
        std::fprintf(out, "    %s\n", TranslatedText(note).c_str());
}

}  // namespace

struct TerminalRows::TerminalRow {
    FileRow shown;
    std::string lastStatus;   // the status text of the last plain line written for this row
    std::optional<std::chrono::steady_clock::time_point> started;
};

// Without a separate steps stream, the plain progress lines go to out as well. The width is
// measured once, here, and only for live lines.
TerminalRows::TerminalRows(std::FILE* out, bool liveLines, std::FILE* steps)
    : m_out(out), m_steps(steps ? steps : out), m_liveLinesShown(liveLines), m_width(liveLines ? TerminalWidth(out) : 0)
{
}

// Defined here because TerminalRow is complete only in this file.
TerminalRows::~TerminalRows() = default;

// Takes no lock, and growing m_rows may move the rows, so add them all before other threads call
// Update. The starting status counts as already written, so plain output begins with the first
// change.
void TerminalRows::AddRow(const std::string& sourcePath)
{
    TerminalRow row;
    row.shown.source = sourcePath;
    row.lastStatus = EnglishText(row.shown.status);
    m_rows.push_back(std::move(row));
}

FileRow TerminalRows::Row(int rowIndex) const
{
    std::lock_guard lock(m_mutex);
    return m_rows.at(static_cast<std::size_t>(rowIndex)).shown;
}

// Reads the row without locking: callers hold m_mutex. A finished row gets its outcome and folder;
// an unfinished one gets its status, with bar and elapsed time only in live mode.
std::string TerminalRows::RowLine(const TerminalRow& row, int rowIndex) const
{
    std::string line = "[" + std::to_string(rowIndex + 1) + "/" + std::to_string(m_rows.size()) + "] " +
                       FileNameOf(row.shown.source) + "  ";
    if (IsFinished(row.shown.state)) {
        line += StatusText(row.shown);
        if (!row.shown.outputFolder.empty())
            line += "  -> " + row.shown.outputFolder;
        return line;
    }
    const int percent = std::clamp(row.shown.percent, 0, 100);
    if (m_liveLinesShown) {
        // Integer division rounds down: 47 percent gives 940 / 100 = 9 marks and 11 dots, and only
        // 100 percent fills the bar.
        const int filled = percent * kBarWidth / 100;
        line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
               std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] " +
               (percent < 10 ? "  " : percent < 100 ? " " : "") + std::to_string(percent) + "%  " + line;
    }
    line += StatusText(row.shown);
    if (row.started && m_liveLinesShown) {
        // Minutes are not split into hours: 3725 seconds show as 62:05. The text is stored with
        // the line, so the time moves on only when Update is called for this row.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() -
                                                                              *row.started).count();
        char elapsed[32];
        std::snprintf(elapsed, sizeof elapsed, "  %lld:%02lld", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
        line += elapsed;
    }
    return line;
}

// Live lines are cut to the terminal's width, so each takes exactly one line
// and the cursor can climb back over all of them.
void TerminalRows::EraseLiveLines()
{
    // Climbs m_drawn lines and clears from there to the end of the screen. The check matters, as
    // terminals take a count of 0 as 1 and would wipe a permanent line.
    if (m_drawn > 0)
        std::fprintf(m_out, "\r\033[%zuA\033[J", m_drawn);
    m_drawn = 0;
}

void TerminalRows::DrawLiveLines()
{
    for (const auto& [index, line] : m_liveLines) {
        // One column stays free, so that a full line does not wrap and take two rows: 79 bytes at
        // a width of 80.
        std::string shown = line.substr(0, m_width - 1);
        while (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xC0) == 0x80)
            shown.pop_back();
        std::fprintf(m_out, "%s\n", shown.c_str());
        ++m_drawn;
    }
    std::fflush(m_out);
}

// Call it with the finished state before FinishRow, which prints what is stored here. The state is
// kept even when m_quiet suppresses the output, because the final table needs it.
void TerminalRows::Update(int rowIndex, const FileRow& shown)
{
    std::lock_guard lock(m_mutex);
    TerminalRow& row = m_rows.at(static_cast<std::size_t>(rowIndex));
    row.shown = shown;
    // Set on the first Working state only, so later updates do not restart the clock.
    if (!row.started && shown.state == RowState::Working)
        row.started = std::chrono::steady_clock::now();
    if (IsFinished(shown.state) || m_quiet)
        return;   // FinishRow writes the outcome
    const std::string line = RowLine(row, rowIndex);
    if (m_liveLinesShown) {
        EraseLiveLines();
        m_liveLines[rowIndex] = line;
        // A change of percent alone writes nothing here, which keeps logs short.
        DrawLiveLines();
    } else if (const std::string status = EnglishText(shown.status); status != row.lastStatus) {
        row.lastStatus = status;
        std::fprintf(m_steps, "%s\n", line.c_str());
        std::fflush(m_steps);
    }
}

// The row leaves m_liveLines before the redraw, so its permanent line stays above the rows still
// under way.
void TerminalRows::FinishRow(int rowIndex, const std::vector<std::string>& details)
{
    std::lock_guard lock(m_mutex);
    const TerminalRow& row = m_rows.at(static_cast<std::size_t>(rowIndex));
    const std::string line = RowLine(row, rowIndex);
    if (m_quiet)
        return;
    EraseLiveLines();
    m_liveLines.erase(rowIndex);
    std::fprintf(m_out, "%s\n", line.c_str());
    PrintNotes(m_out, row.shown.notes);
    for (const std::string& detail : details)
        std::fprintf(m_out, "    %s\n", detail.c_str());
    DrawLiveLines();
}

// Printed even when m_quiet is set, unlike the rows' own lines.
void TerminalRows::Notice(const std::string& text)
{
    std::lock_guard lock(m_mutex);
    EraseLiveLines();
    std::fprintf(m_out, "%s\n", text.c_str());
    DrawLiveLines();
}

// Reads the rows without the lock, so it belongs after the last update. Entries of recommended
// match rows by index; a shorter list leaves the remaining cells empty.
void TerminalRows::PrintResultTable(const std::vector<std::string>& recommended) const
{
    // Columns line up by characters, not bytes: "é" takes one place, two bytes.
    auto width = [](const std::string& text) {
        // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "Défaut" has 7
        // bytes and a width of 6.
        return static_cast<std::size_t>(
            std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    };
    auto padded = [&](const std::string& text, std::size_t to) {
        // The comparison comes first because the sizes are unsigned, and a text wider than the
        // column would wrap to a huge count.
        return text + std::string(to > width(text) ? to - width(text) : 0, ' ');
    };
    const std::string fileHeader = TranslateText("File"), outcomeHeader = TranslateText("Outcome");
    const std::string folderHeader = TranslateText("Output folder");
    std::size_t fileWidth = width(fileHeader), outcomeWidth = width(outcomeHeader), folderWidth = width(folderHeader);
    for (const TerminalRow& row : m_rows) {
        fileWidth = std::max(fileWidth, width(row.shown.source));
        outcomeWidth = std::max(outcomeWidth, width(StatusText(row.shown)));
        folderWidth = std::max(folderWidth, width(row.shown.outputFolder));
    }
    // One non-empty entry is enough to bring in the fourth column; with none, the header leaves it
    // out too.
    const bool withRecommended =
        std::any_of(recommended.begin(), recommended.end(), [](const std::string& text) { return !text.empty(); });
    auto print = [&](const std::string& file, const std::string& outcome, const std::string& folder,
                     const std::string& best) {
        std::string line = padded(file, fileWidth) + "  " + padded(outcome, outcomeWidth) + "  " +
                           (withRecommended ? padded(folder, folderWidth) + "  " + best : folder);
        // Empty last cells would otherwise leave padding at the end of the line.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        std::fprintf(m_out, "%s\n", line.c_str());
    };
    std::fputc('\n', m_out);
    print(fileHeader, outcomeHeader, folderHeader, TranslateText("Recommended"));
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const FileRow& row = m_rows[i].shown;
        print(row.source, StatusText(row), row.outputFolder, i < recommended.size() ? recommended[i] : "");
        PrintNotes(m_out, row.notes);
    }
    std::fflush(m_out);
}

}  // namespace mendarix
