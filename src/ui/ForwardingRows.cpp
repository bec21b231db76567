/*
 * Gives a worker its own grid cells, whose redraws become queued calls to the window's grid. The
 * constructor reads the grid directly, so it belongs on the window's thread, before the run.
 * Afterwards Redraw packs a cell with StateOf and posts it to ProgressGrid::Apply under the row
 * number fixed here, so the grid's rows must keep their places meanwhile.
 */
#include "ui/ForwardingRows.h"

#include <QMetaObject>
#include <QPointer>

#include "ui/ProgressGrid.h"

namespace {

// Base is deduced as a ForwardingCell, which derives from its cell class, so is_base_of_v still
// matches; if constexpr drops the lines whose fields other cells lack.
template <typename Base>
CellState StateOf(const Base& cell)
{
    CellState state;
    state.value = cell.GetValue();
    state.message = cell.ShownMessage();
    state.colour = cell.TextColor();
    state.rowState = cell.State();
    state.notes = cell.Notes();
    if constexpr (std::is_base_of_v<mendarix::ProgressCell, Base>)
    {
        state.done = cell.m_bDone;
        state.end = cell.m_endText;
    }
    if constexpr (std::is_base_of_v<mendarix::LinkCell, Base>)
        state.link = cell.m_strLink;
    return state;
}

// A cell of the worker's rows: its redraw sends what it now shows to the grid.
template <typename Base>
class ForwardingCell : public Base {
public:
    ForwardingCell(ProgressGrid& grid, int row, int column) : m_grid(&grid), m_nRow(row), m_nColumn(column) {}

    // The state is copied here, on the calling thread, so the window never reads a cell while the
    // worker changes it.
    void Redraw() override
    {
        // The grid may be gone by the time the call arrives: QPointer tells.
        QMetaObject::invokeMethod(
            m_grid.data(),
            [grid = m_grid, row = m_nRow, column = m_nColumn, state = StateOf(*this)] {
                if (grid)
                    grid->Apply(row, column, state);
            },
            Qt::QueuedConnection);
    }

private:
    QPointer<ProgressGrid> m_grid;
    int m_nRow;
    int m_nColumn;
};

}  // namespace

// row points at the cells beside it, so a Cells must not move; holding each by pointer keeps it in
// place as m_rows grows.
struct ForwardingRows::Cells {
    Cells(ProgressGrid& grid, int row)
        : source(grid, row, 0), status(grid, row, 1), progress(grid, row, 2), link(grid, row, 3)
    {
    }
    ForwardingCell<mendarix::GridCell> source;
    ForwardingCell<mendarix::GridCell> status;
    ForwardingCell<mendarix::ProgressCell> progress;
    ForwardingCell<mendarix::LinkCell> link;
    mendarix::GridRow row{&source, &status, &progress, &link};
};

ForwardingRows::ForwardingRows(ProgressGrid& grid)
{
    for (int index = 0; index < grid.RowCount(); ++index) {
        const mendarix::GridRow& shown = *grid.Row(index);
        m_rows.push_back(std::make_unique<Cells>(grid, index));
        Cells& cells = *m_rows.back();
        cells.source.SetValue(shown.source->Text(), false);
        cells.status.SetValue(shown.status->Text(), false);
        for (mendarix::GridCell* cell : {static_cast<mendarix::GridCell*>(&cells.source),
                                         static_cast<mendarix::GridCell*>(&cells.status),
                                         static_cast<mendarix::GridCell*>(&cells.progress),
                                         static_cast<mendarix::GridCell*>(&cells.link)})
            cell->SetRowState(shown.source->State(), shown.source->TextColor(), false);
    }
}

// Defined where Cells is complete, as unique_ptr needs that to delete it.
ForwardingRows::~ForwardingRows() = default;

int ForwardingRows::RowCount() const
{
    return static_cast<int>(m_rows.size());
}

mendarix::GridRow* ForwardingRows::Row(int index)
{
    return index >= 0 && index < RowCount() ? &m_rows[static_cast<std::size_t>(index)]->row : nullptr;
}
