#pragma once

#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <string>
#include <vector>

class QMenu;
class QUrl;

#include "ui/BatchModel.h"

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

// The grid of a run: a read-only view of the run's rows (BatchModel), with
// the progress bar painted in its column, and the clicks, keys and menu that
// reach a finished file's candidates and folder.
class ProgressGrid : public QTableView {
    Q_OBJECT
public:
    explicit ProgressGrid(QWidget* parent = nullptr);
    ~ProgressGrid() override;

    BatchModel& Model() { return m_model; }
    const BatchModel& Model() const { return m_model; }
    int RowCount() const { return m_model.rowCount(); }
    // The row as the job now says it stands; a row being worked on stays in sight.
    void SetRow(int row, const mendarix::FileRow& shown);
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

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool HasCandidates(int row) const;
    void FitProgressHeader();

    BatchModel m_model;
};
