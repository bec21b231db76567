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

// A status cell's text in the table's language.
std::string StatusText(const GridCell& status)
{
    return status.ShownMessage() ? TranslatedText(*status.ShownMessage()) : status.Text();
}

constexpr int kBarWidth = 20;

// A cell that tells its row's printer about every redraw.
template <typename Base>
class NotifyingCell : public Base {
public:
    NotifyingCell(TerminalRows& rows, int index) : m_rows(rows), m_nIndex(index) {}
    void Redraw() override { m_rows.Refresh(m_nIndex); }

private:
    TerminalRows& m_rows;
    int m_nIndex;
};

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
    TerminalRow(TerminalRows& rows, int index)
        : source(rows, index), status(rows, index), progress(rows, index), link(rows, index)
    {
        cells.source = &source;
        cells.status = &status;
        cells.progress = &progress;
        cells.link = &link;
    }
    NotifyingCell<GridCell> source;
    NotifyingCell<GridCell> status;
    NotifyingCell<ProgressCell> progress;
    NotifyingCell<LinkCell> link;
    GridRow cells;
    std::string lastStatus;   // the status text of the last plain line written for this row
    std::optional<std::chrono::steady_clock::time_point> started;
};

TerminalRows::TerminalRows(std::FILE* out, bool liveLines, std::FILE* steps)
    : m_out(out), m_steps(steps ? steps : out), m_bLiveLines(liveLines), m_nWidth(liveLines ? TerminalWidth(out) : 0)
{
}

TerminalRows::~TerminalRows() = default;

void TerminalRows::AddRow(const std::string& sourcePath)
{
    const int index = static_cast<int>(m_rows.size());
    m_rows.push_back(std::make_unique<TerminalRow>(*this, index));
    m_rows.back()->source.SetValue(sourcePath, false);
    m_rows.back()->status.SetMessage(Message("Pending.."), false);
    m_rows.back()->lastStatus = m_rows.back()->status.Text();
}

int TerminalRows::RowCount() const
{
    return static_cast<int>(m_rows.size());
}

GridRow* TerminalRows::Row(int index)
{
    return index >= 0 && index < RowCount() ? &m_rows[static_cast<std::size_t>(index)]->cells : nullptr;
}

std::string TerminalRows::RowLine(const TerminalRow& row, int rowIndex) const
{
    std::string line = "[" + std::to_string(rowIndex + 1) + "/" + std::to_string(m_rows.size()) + "] " +
                       FileNameOf(row.cells.source->Text()) + "  ";
    if (row.progress.m_bDone) {
        line += StatusText(row.status);
        if (!row.link.m_strLink.empty())
            line += "  -> " + row.link.m_strLink;
        return line;
    }
    const int percent = std::clamp(row.progress.Number() * 100 / row.progress.m_nTotal, 0, 100);
    if (m_bLiveLines) {
        const int filled = percent * kBarWidth / 100;
        line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
               std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] " +
               (percent < 10 ? "  " : percent < 100 ? " " : "") + std::to_string(percent) + "%  " + line;
    }
    line += StatusText(row.status);
    if (row.started && m_bLiveLines) {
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
    if (m_nDrawn > 0)
        std::fprintf(m_out, "\r\033[%zuA\033[J", m_nDrawn);
    m_nDrawn = 0;
}

void TerminalRows::DrawLiveLines()
{
    for (const auto& [index, line] : m_liveLines) {
        std::string shown = line.substr(0, m_nWidth - 1);
        while (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xC0) == 0x80)
            shown.pop_back();
        std::fprintf(m_out, "%s\n", shown.c_str());
        ++m_nDrawn;
    }
    std::fflush(m_out);
}

void TerminalRows::Refresh(int rowIndex)
{
    TerminalRow& row = *m_rows[static_cast<std::size_t>(rowIndex)];
    // The cells of a row are only written by the worker on its file, which is
    // also the thread that got here: reading them needs no lock.
    if (!row.started && row.status.State() == RowState::Working)
        row.started = std::chrono::steady_clock::now();
    const std::string line = RowLine(row, rowIndex);
    std::lock_guard lock(m_mutex);
    if (row.progress.m_bDone || m_quiet)
        return;   // FinishRow writes the outcome
    if (m_bLiveLines) {
        EraseLiveLines();
        m_liveLines[rowIndex] = line;
        DrawLiveLines();
    } else if (row.status.Text() != row.lastStatus) {
        row.lastStatus = row.status.Text();
        std::fprintf(m_steps, "%s\n", line.c_str());
        std::fflush(m_steps);
    }
}

void TerminalRows::FinishRow(int rowIndex, const std::vector<std::string>& details)
{
    TerminalRow& row = *m_rows[static_cast<std::size_t>(rowIndex)];
    const std::string line = RowLine(row, rowIndex);
    std::lock_guard lock(m_mutex);
    if (m_quiet)
        return;
    EraseLiveLines();
    m_liveLines.erase(rowIndex);
    std::fprintf(m_out, "%s\n", line.c_str());
    PrintNotes(m_out, row.status.Notes());
    for (const std::string& detail : details)
        std::fprintf(m_out, "    %s\n", detail.c_str());
    DrawLiveLines();
}

void TerminalRows::Notice(const std::string& text)
{
    std::lock_guard lock(m_mutex);
    EraseLiveLines();
    std::fprintf(m_out, "%s\n", text.c_str());
    DrawLiveLines();
}

void TerminalRows::PrintResultTable(const std::vector<std::string>& recommended) const
{
    // Columns line up by characters, not bytes: "é" takes one place, two bytes.
    auto width = [](const std::string& text) {
        return static_cast<std::size_t>(
            std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    };
    auto padded = [&](const std::string& text, std::size_t to) {
        return text + std::string(to > width(text) ? to - width(text) : 0, ' ');
    };
    const std::string fileHeader = TranslateText("File"), outcomeHeader = TranslateText("Outcome");
    const std::string folderHeader = TranslateText("Output folder");
    std::size_t fileWidth = width(fileHeader), outcomeWidth = width(outcomeHeader), folderWidth = width(folderHeader);
    for (const auto& row : m_rows) {
        fileWidth = std::max(fileWidth, width(row->source.Text()));
        outcomeWidth = std::max(outcomeWidth, width(StatusText(row->status)));
        folderWidth = std::max(folderWidth, width(row->link.m_strLink));
    }
    const bool withRecommended =
        std::any_of(recommended.begin(), recommended.end(), [](const std::string& text) { return !text.empty(); });
    auto print = [&](const std::string& file, const std::string& outcome, const std::string& folder,
                     const std::string& best) {
        std::string line = padded(file, fileWidth) + "  " + padded(outcome, outcomeWidth) + "  " +
                           (withRecommended ? padded(folder, folderWidth) + "  " + best : folder);
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        std::fprintf(m_out, "%s\n", line.c_str());
    };
    std::fputc('\n', m_out);
    print(fileHeader, outcomeHeader, folderHeader, TranslateText("Recommended"));
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const auto& row = m_rows[i];
        print(row->source.Text(), StatusText(row->status), row->link.m_strLink, i < recommended.size() ? recommended[i] : "");
        PrintNotes(m_out, row->status.Notes());
    }
    std::fflush(m_out);
}

}  // namespace mendarix
