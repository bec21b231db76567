#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <optional>
#include <string>
#include <vector>

#include "jobs/FileRow.h"
#include "jobs/RepairJob.h"

// The rows of a run, one per file, as the job says they stand: four columns
// (source, status, progress, link). What a cell shows (its text in the
// window's language, its colour, its tooltip) is worked out when it is asked
// for, from the row and the file's report; nothing shown is stored.
class BatchModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { SourceColumn, StatusColumn, ProgressColumn, LinkColumn, kColumns };
    // Per column, in the enum's order: its header (a catalog key) and the
    // width the grid starts it at.
    struct ColumnRow {
        Column column;
        const char* header;
        int width;
    };
    static const ColumnRow& ColumnOf(int column);
    static constexpr int kPercentRole = Qt::UserRole + 1;   // the progress column's percentage
    static constexpr int kEndRole = Qt::UserRole + 2;       // a finished row's end: "Done", "Fail", "Stopped"

    using QAbstractTableModel::QAbstractTableModel;

    // A fresh row, waiting, for each file.
    void SetFiles(const std::vector<std::string>& files);
    // The row as the job now says it stands.
    void SetRow(int row, const mendarix::FileRow& shown);
    // What the run found for the row's file: its candidates, recommended one
    // first, and its diagnostics lead the row's tooltips.
    void SetReport(int row, const mendarix::FileReport& report);

    const mendarix::FileRow& Row(int row) const { return m_rows.at(static_cast<std::size_t>(row)).shown; }
    // The row's report; null before its file was finished.
    const mendarix::FileReport* ReportOf(int row) const;
    // How the row's file came out; Pending before its report.
    mendarix::Outcome OutcomeOf(int row) const;
    // The recommended candidate's path; empty when there is none.
    QString Recommended(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The text colour a row in this state gives the column: waiting and stopped
    // pale blue, working blue, repaired green with its link blue, failed red.
    static QColor TextColour(mendarix::RowState state, int column);

private:
    struct Entry {
        mendarix::FileRow shown;
        std::optional<mendarix::FileReport> report;
        QIcon icon;   // the desktop's icon for the source
    };
    QString ToolTip(const Entry& entry, int column) const;
    bool Holds(int row) const { return row >= 0 && row < rowCount(); }

    std::vector<Entry> m_rows;
};
