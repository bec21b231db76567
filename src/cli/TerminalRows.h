#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "GridCell.h"

namespace mendarix {

// The rows of a command-line run. Every cell change reaches Refresh(), which
// keeps one live line for the row being worked on: rewritten in place on a
// terminal, one plain line per status text otherwise.
class TerminalRows : public GridRows {
public:
    TerminalRows(std::FILE* out, bool liveLine);
    ~TerminalRows() override;

    void AddRow(const std::string& sourcePath);
    int RowCount() const override;
    GridRow* Row(int index) override;

    // Ends the live line of the row last worked on.
    void FinishLine();
    // A notice that must not be overwritten by the live line.
    void Notice(const std::string& text);
    // File, outcome and output folder of every row.
    void PrintResultTable() const;
    // True when every row was repaired.
    bool AllRepaired() const;

    void Refresh(int rowIndex);

private:
    struct TerminalRow;

    std::string RowLine(const TerminalRow& row) const;

    std::FILE* m_out;
    bool m_bLiveLine;
    std::vector<std::unique_ptr<TerminalRow>> m_rows;
    int m_nCurrent = -1;
    std::string m_strLastPlain;
};

}  // namespace mendarix
