#pragma once

#include <QStyledItemDelegate>
#include <QTableWidget>
#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QUrl;

#include "grid/GridCell.h"
#include "jobs/RepairJob.h"

class ProgressGrid;
struct CellState;

// A cell of the progress grid: a GridCell whose redraw shows its value and
// colour in its table item.
template <typename Base>
class QtGridCell : public Base {
public:
    QtGridCell(ProgressGrid& grid, int row, int column) : m_grid(grid), m_nRow(row), m_nColumn(column) {}
    void Redraw() override;

private:
    ProgressGrid& m_grid;
    int m_nRow;
    int m_nColumn;
};

// The progress cell: an integer percentage of m_nTotal, "Done" when finished.
using CProgressItem = QtGridCell<mendarix::ProgressCell>;
// The link cell: a left click opens m_strLink.
using CBCGPGridURLItemEx = QtGridCell<mendarix::LinkCell>;

// Shortens a status text in its middle, so both what is being made and how far
// it is ("Image of the re…: 312 of 672 pages") stay in sight; a shortened one
// is given whole at the head of its tooltip.
class StatusDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // The tooltip shown for the cell: the whole text first when it does not fit.
    static QString ToolTip(const QStyleOptionViewItem& option, const QModelIndex& index);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// Paints a progress cell: the percentage, then a bar when there is room for one.
class ProgressDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The grid of a run: four columns (source, status, progress, link), one row of
// cells per file, read-only.
class ProgressGrid : public QTableWidget, public mendarix::GridRows {
    Q_OBJECT
public:
    explicit ProgressGrid(QWidget* parent = nullptr);
    ~ProgressGrid() override;

    void SetHeaders();
    void RemoveAllRows();
    void AddRow(const QString& sourcePath);
    int RowCount() const override { return static_cast<int>(m_rows.size()); }
    mendarix::GridRow* Row(int index) override;

    // Shows a cell's value and colour in its item.
    void Show(int row, int column, const mendarix::GridCell& cell);
    // Takes what a cell of a run on the worker thread now shows, and shows it.
    void Apply(int row, int column, const CellState& state);
    // What the run found for the row's file: its candidates with their
    // figures (the recommended one first, with why) and the first few
    // diagnostics lead its tooltip; a click on its link opens the recommended file.
    void SetReport(int row, const mendarix::FileReport& report);
    // The row's report; null before its file was finished.
    const mendarix::FileReport* ReportOf(int row) const;
    // The row's menu: its candidates, open the recommended file, show it in its
    // folder, open the folder.
    QMenu* RowMenu(int row);

signals:
    // The user asked to see a finished row's candidates (a double click, Enter, the row's menu).
    void candidatesRequested(int row);

public:

    // How files and folders are opened and shown (the desktop's programs;
    // tests put recorders here).
    std::function<bool(const QUrl&)> m_open;
    std::function<bool(const QString&)> m_showItem;

    static constexpr int kPercentRole = Qt::UserRole + 1;
    static constexpr int kEndRole = Qt::UserRole + 2;   // a finished row's end: "Done", "Fail", "Stopped"

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool HasCandidates(int row) const;

    struct Cells;
    std::vector<std::unique_ptr<Cells>> m_rows;
};
