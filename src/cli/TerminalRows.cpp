#include "TerminalRows.h"

#include <algorithm>

#include "FolderHelpers.h"

namespace mendarix {
namespace {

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
};

TerminalRows::TerminalRows(std::FILE* out, bool liveLine) : m_out(out), m_bLiveLine(liveLine) {}

TerminalRows::~TerminalRows() = default;

void TerminalRows::AddRow(const std::string& sourcePath)
{
    const int index = static_cast<int>(m_rows.size());
    m_rows.push_back(std::make_unique<TerminalRow>(*this, index));
    m_rows.back()->source.SetValue(sourcePath, false);
}

int TerminalRows::RowCount() const
{
    return static_cast<int>(m_rows.size());
}

GridRow* TerminalRows::Row(int index)
{
    return index >= 0 && index < RowCount() ? &m_rows[static_cast<std::size_t>(index)]->cells : nullptr;
}

std::string TerminalRows::RowLine(const TerminalRow& row) const
{
    std::string line = FileNameOf(row.cells.source->Text()) + "  ";
    if (row.progress.m_bDone) {
        line += row.status.Text();
        if (!row.link.m_strLink.empty())
            line += "  -> " + row.link.m_strLink;
        return line;
    }
    const int percent = std::clamp(row.progress.Number() * 100 / row.progress.m_nTotal, 0, 100);
    if (m_bLiveLine) {
        const int filled = percent * kBarWidth / 100;
        line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
               std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] " +
               (percent < 10 ? "  " : percent < 100 ? " " : "") + std::to_string(percent) + "%  " + line;
    }
    return line + row.status.Text();
}

void TerminalRows::Refresh(int rowIndex)
{
    if (rowIndex != m_nCurrent) {
        FinishLine();
        m_nCurrent = rowIndex;
    }
    const std::string line = RowLine(*m_rows[static_cast<std::size_t>(rowIndex)]);
    if (m_bLiveLine) {
        std::fprintf(m_out, "\r\033[K%s", line.c_str());
        std::fflush(m_out);
    } else if (line != m_strLastPlain && !m_rows[static_cast<std::size_t>(rowIndex)]->status.Text().empty()) {
        m_strLastPlain = line;
        std::fprintf(m_out, "%s\n", line.c_str());
    }
}

void TerminalRows::FinishLine()
{
    if (m_nCurrent >= 0 && m_bLiveLine)
        std::fputc('\n', m_out);
    m_nCurrent = -1;
    std::fflush(m_out);
}

void TerminalRows::Notice(const std::string& text)
{
    if (m_nCurrent >= 0 && m_bLiveLine)
        std::fputc('\n', m_out);
    std::fprintf(m_out, "%s\n", text.c_str());
    if (m_nCurrent >= 0)
        Refresh(m_nCurrent);
}

void TerminalRows::PrintResultTable() const
{
    std::size_t fileWidth = 4, outcomeWidth = 7;
    for (const auto& row : m_rows) {
        fileWidth = std::max(fileWidth, row->source.Text().size());
        outcomeWidth = std::max(outcomeWidth, row->status.Text().size());
    }
    auto print = [&](const std::string& file, const std::string& outcome, const std::string& folder) {
        std::fprintf(m_out, "%-*s  %-*s  %s\n", static_cast<int>(fileWidth), file.c_str(),
                     static_cast<int>(outcomeWidth), outcome.c_str(), folder.c_str());
    };
    std::fputc('\n', m_out);
    print("File", "Outcome", "Output folder");
    for (const auto& row : m_rows)
        print(row->source.Text(), row->status.Text(), row->link.m_strLink);
    std::fflush(m_out);
}

bool TerminalRows::AllRepaired() const
{
    return std::all_of(m_rows.begin(), m_rows.end(), [](const auto& row) { return !row->link.m_strLink.empty(); });
}

}  // namespace mendarix
