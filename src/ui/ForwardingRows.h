#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "grid/GridCell.h"

class ProgressGrid;

// What one cell shows, carried from the worker thread to the window's thread.
struct CellState {
    mendarix::GridCell::Value value;
    std::optional<mendarix::Message> message;   // what the value was set from, when a message
    mendarix::Rgb colour;
    mendarix::RowState rowState = mendarix::RowState::Waiting;
    std::vector<mendarix::Message> notes;
    bool done = false;        // the progress cell's finished flag
    std::string end;          // and what it then says
    std::string link;         // the link cell's path
};

// The rows a run on the worker thread writes into. They start as copies of the
// grid's rows; every change of a cell is carried to the grid's own cell through
// a queued call, so only the window's thread touches widgets and the window
// repaints as a run goes on.
class ForwardingRows : public mendarix::GridRows {
public:
    explicit ForwardingRows(ProgressGrid& grid);
    ~ForwardingRows() override;

    int RowCount() const override;
    mendarix::GridRow* Row(int index) override;

private:
    struct Cells;
    std::vector<std::unique_ptr<Cells>> m_rows;
};
