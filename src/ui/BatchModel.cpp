#include "ui/BatchModel.h"

#include <QColor>
#include <QFileIconProvider>
#include <QFileInfo>
#include <algorithm>

#include "jobs/Assessment.h"
#include "localization/StringCatalog.h"
#include "ui/Translate.h"

namespace {

// The candidates, the recommended one first with why, then how many things
// the repair met and the first few of them.
QStringList CandidateLines(const mendarix::FileReport& report)
{
    QStringList lines;
    if (report.candidates.empty())
        return lines;
    lines << Tr("Recommended") + QStringLiteral(": ") + Tr(mendarix::DescribeCandidate(report.candidates.front()))
          << QStringLiteral("  ") + Tr(mendarix::RecommendationReason(report.candidates, report.sourceSound));
    for (std::size_t i = 1; i < report.candidates.size(); ++i)
        lines << Tr(mendarix::DescribeCandidate(report.candidates[i]));
    if (!report.diagnostics.empty()) {
        lines << Tr("Diagnostics: %1").arg(report.diagnostics.size());
        for (std::size_t i = 0; i < std::min<std::size_t>(3, report.diagnostics.size()); ++i)
            lines << QStringLiteral("  ") + QString::fromStdString(mendarix::DiagnosticLine(report.diagnostics[i]));
    }
    return lines;
}

}  // namespace

void BatchModel::SetFiles(const std::vector<std::string>& files)
{
    beginResetModel();
    m_rows.clear();
    const QFileIconProvider icons;
    for (const std::string& file : files) {
        Entry entry;
        entry.shown.source = file;
        entry.icon = icons.icon(QFileInfo(QString::fromStdString(file)));
        m_rows.push_back(std::move(entry));
    }
    endResetModel();
}

void BatchModel::SetRow(int row, const mendarix::FileRow& shown)
{
    if (!Holds(row))
        return;
    m_rows[static_cast<std::size_t>(row)].shown = shown;
    emit dataChanged(index(row, 0), index(row, kColumns - 1));
}

void BatchModel::SetReport(int row, const mendarix::FileReport& report)
{
    if (!Holds(row))
        return;
    m_rows[static_cast<std::size_t>(row)].report = report;
    emit dataChanged(index(row, 0), index(row, kColumns - 1), {Qt::ToolTipRole});
}

const mendarix::FileReport* BatchModel::ReportOf(int row) const
{
    if (!Holds(row) || !m_rows[static_cast<std::size_t>(row)].report)
        return nullptr;
    return &*m_rows[static_cast<std::size_t>(row)].report;
}

mendarix::Outcome BatchModel::OutcomeOf(int row) const
{
    const mendarix::FileReport* report = ReportOf(row);
    return report ? report->outcome : mendarix::Outcome::Pending;
}

QString BatchModel::Recommended(int row) const
{
    const mendarix::FileReport* report = ReportOf(row);
    return report && !report->candidates.empty() ? QString::fromStdString(report->candidates.front().path) : QString();
}

int BatchModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int BatchModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QColor BatchModel::TextColour(mendarix::RowState state, int column)
{
    switch (state) {
    case mendarix::RowState::Working:
        return QColor(0, 0, 255);
    case mendarix::RowState::Repaired:
        return column == LinkColumn ? QColor(0, 0, 255) : QColor(0, 255, 0);
    case mendarix::RowState::Failed:
        return QColor(255, 0, 0);
    case mendarix::RowState::Waiting:
    case mendarix::RowState::Stopped:
        break;
    }
    return QColor(147, 147, 255);
}

// The row's notes, after what the report says of its candidates; the source
// column gives the whole path first.
QString BatchModel::ToolTip(const Entry& entry, int column) const
{
    QStringList lines;
    if (column == SourceColumn)
        lines << QString::fromStdString(entry.shown.source);
    if (entry.report)
        lines << CandidateLines(*entry.report);
    for (const mendarix::Message& note : entry.shown.notes)
        lines << Tr(note);
    return lines.join(u'\n');
}

QVariant BatchModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !Holds(index.row()))
        return {};
    const Entry& entry = m_rows[static_cast<std::size_t>(index.row())];
    const mendarix::FileRow& shown = entry.shown;
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return column == SourceColumn ? QString::fromStdString(shown.source)
             : column == StatusColumn ? Tr(shown.status)
             : column == LinkColumn   ? QString::fromStdString(shown.outputFolder)
                                      : QVariant();
    case Qt::ForegroundRole:
        return TextColour(shown.state, column);
    case Qt::ToolTipRole:
        return ToolTip(entry, column);
    case Qt::DecorationRole:
        return column == SourceColumn ? QVariant(entry.icon) : QVariant();
    case kPercentRole:
        return column == ProgressColumn ? QVariant(std::clamp(shown.percent, 0, 100)) : QVariant();
    case kEndRole:
        return column == ProgressColumn ? QVariant(QString::fromLatin1(mendarix::EndKey(shown.state))) : QVariant();
    default:
        return {};
    }
}

namespace {

// The status is the widest: it names the candidate being made and how far it is.
constexpr BatchModel::ColumnRow kColumnRows[] = {
    {BatchModel::SourceColumn, mendarix::Key("Source file location"), 200},
    {BatchModel::StatusColumn, mendarix::Key("Progress status"), 330},
    {BatchModel::ProgressColumn, mendarix::Key("Progress indicator"), 130},
    {BatchModel::LinkColumn, mendarix::Key("Target file name"), 600},
};

static_assert(
    [] {
        for (std::size_t i = 0; i < std::size(kColumnRows); ++i)
            if (kColumnRows[i].column != static_cast<BatchModel::Column>(i))
                return false;
        return std::size(kColumnRows) == BatchModel::kColumns;
    }(),
    "one row per column, in the enum's order");

}  // namespace

const BatchModel::ColumnRow& BatchModel::ColumnOf(int column)
{
    return kColumnRows[static_cast<std::size_t>(column)];
}

QVariant BatchModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns)
        return QAbstractTableModel::headerData(section, orientation, role);
    return Tr(ColumnOf(section).header);
}
