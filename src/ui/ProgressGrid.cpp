#include "ui/ProgressGrid.h"

#include "ui/ForwardingRows.h"
#include "ui/Prompts.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QToolTip>
#include <QMenu>
#include <QPainter>
#include <QUrl>
#include <optional>

#include "localization/StringCatalog.h"
#include "ui/Translate.h"

template <typename Base>
void QtGridCell<Base>::Redraw()
{
    m_grid.Show(m_nRow, m_nColumn, *this);
}

struct ProgressGrid::Cells {
    Cells(ProgressGrid& grid, int row)
        : source(grid, row, 0), status(grid, row, 1), progress(grid, row, 2), link(grid, row, 3)
    {
    }
    QtGridCell<mendarix::GridCell> source;
    QtGridCell<mendarix::GridCell> status;
    CProgressItem progress;
    CBCGPGridURLItemEx link;
    mendarix::GridRow row{&source, &status, &progress, &link};
    mendarix::GridCell& At(int column)
    {
        return column == 0 ? static_cast<mendarix::GridCell&>(source)
             : column == 1 ? static_cast<mendarix::GridCell&>(status)
             : column == 2 ? static_cast<mendarix::GridCell&>(progress)
                           : static_cast<mendarix::GridCell&>(link);
    }
    std::optional<mendarix::FileReport> report;
    QString candidates;    // the candidates with their figures, the recommended one first
    QString recommended;   // its path
};

namespace {

bool ShowItemInFileManager(const QString& path)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 3000).type() == QDBusMessage::ReplyMessage;
}

// The candidates, the recommended one first with why, then how many things
// the repair met and the first few of them.
QStringList CandidateLines(const mendarix::FileReport& report)
{
    QStringList lines;
    if (report.candidates.empty())
        return lines;
    lines << Tr("Recommended") + QStringLiteral(": ") +
                 QString::fromStdString(mendarix::TranslatedText(mendarix::DescribeCandidate(report.candidates.front())))
          << QStringLiteral("  ") +
                 QString::fromStdString(mendarix::TranslatedText(mendarix::RecommendationReason(report.candidates)));
    for (std::size_t i = 1; i < report.candidates.size(); ++i)
        lines << QString::fromStdString(mendarix::TranslatedText(mendarix::DescribeCandidate(report.candidates[i])));
    if (!report.diagnostics.empty()) {
        lines << Tr("Diagnostics: %1").arg(report.diagnostics.size());
        for (std::size_t i = 0; i < std::min<std::size_t>(3, report.diagnostics.size()); ++i)
            lines << QStringLiteral("  ") + QString::fromStdString(mendarix::DiagnosticLine(report.diagnostics[i]));
    }
    return lines;
}

}  // namespace

void ProgressGrid::SetReport(int row, const mendarix::FileReport& report)
{
    if (row < 0 || row >= RowCount())
        return;
    Cells& cells = *m_rows[static_cast<std::size_t>(row)];
    cells.report = report;
    cells.candidates = CandidateLines(report).join(u'\n');
    cells.recommended =
        report.candidates.empty() ? QString() : QString::fromStdString(report.candidates.front().path);
    for (int column = 0; column < 4; ++column)
        Show(row, column, cells.At(column));
}

const mendarix::FileReport* ProgressGrid::ReportOf(int row) const
{
    if (row < 0 || row >= RowCount() || !m_rows[static_cast<std::size_t>(row)]->report)
        return nullptr;
    return &*m_rows[static_cast<std::size_t>(row)]->report;
}

bool ProgressGrid::HasCandidates(int row) const
{
    const mendarix::FileReport* report = ReportOf(row);
    return report && !report->candidates.empty();
}

void ProgressGrid::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && HasCandidates(currentRow())) {
        emit candidatesRequested(currentRow());
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void StatusDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->textElideMode = Qt::ElideMiddle;
}

QString StatusDelegate::ToolTip(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const QString text = index.data(Qt::DisplayRole).toString();
    const QString toolTip = index.data(Qt::ToolTipRole).toString();
    // The item's margins and a little room: the text fits, or it was shortened.
    if (option.fontMetrics.horizontalAdvance(text) <= option.rect.width() - 12)
        return toolTip;
    return toolTip.isEmpty() ? text : text + u'\n' + toolTip;
}

bool StatusDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                               const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString toolTip = ToolTip(option, index);
    if (toolTip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), toolTip, view);
    return true;
}

void ProgressDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    base.text.clear();
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &base, painter, option.widget);

    const QColor colour = index.data(Qt::ForegroundRole).value<QColor>();
    painter->save();
    painter->setPen(colour.isValid() ? colour : option.palette.color(QPalette::Text));
    QRect area = option.rect;
    if (const QString end = index.data(ProgressGrid::kEndRole).toString(); !end.isEmpty()) {
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Tr(end));
        painter->restore();
        return;
    }
    const int value = index.data(ProgressGrid::kPercentRole).toInt();
    const QString text = QString::number(value * 100 / 100) + QLatin1Char('%');
    area.adjust(2, 0, -2, 0);
    painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter->restore();

    // The bar takes what the text leaves, less a margin; none when 10 pixels or narrower.
    QRect frame = area;
    frame.setLeft(area.left() + painter->fontMetrics().horizontalAdvance(text));
    frame.adjust(2, 4, -2, -4);
    if (frame.width() <= 10)
        return;
    QStyleOptionProgressBar bar;
    bar.rect = frame;
    bar.minimum = 0;
    bar.maximum = 100;
    bar.progress = std::clamp(value, 0, 100);
    bar.state = QStyle::State_Enabled | QStyle::State_Horizontal;
    style->drawControl(QStyle::CE_ProgressBar, &bar, painter, option.widget);
}

ProgressGrid::ProgressGrid(QWidget* parent) : QTableWidget(0, 4, parent)
{
    setItemDelegateForColumn(1, new StatusDelegate(this));
    setItemDelegateForColumn(2, new ProgressDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setWordWrap(false);
    setTextElideMode(Qt::ElideLeft);   // a long path loses its start: the file name stays whole
    verticalHeader()->hide();
    horizontalHeader()->setSectionsMovable(false);
    // The status is the widest: it names the candidate being made and how far it is.
    const int widths[] = {200, 330, 130, 600};
    for (int column = 0; column < 4; ++column)
        setColumnWidth(column, widths[column]);
    horizontalHeader()->setStretchLastSection(true);
    SetHeaders();
    m_open = OpenExternally;
    m_showItem = ShowItemInFileManager;
    connect(this, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column != 3 || row >= RowCount() || m_rows[static_cast<std::size_t>(row)]->link.m_strLink.empty())
            return;
        // The recommended file in the desktop's program for it; the folder when
        // none was recommended (the row's menu has the folder too).
        const Cells& cells = *m_rows[static_cast<std::size_t>(row)];
        m_open(QUrl::fromLocalFile(cells.recommended.isEmpty() ? QString::fromStdString(cells.link.m_strLink)
                                                               : cells.recommended));
    });
    connect(this, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (HasCandidates(row))
            emit candidatesRequested(row);
    });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QMenu* menu = RowMenu(rowAt(at.y())))
            menu->popup(viewport()->mapToGlobal(at));
    });
}

QMenu* ProgressGrid::RowMenu(int row)
{
    if (row < 0 || row >= RowCount() || m_rows[static_cast<std::size_t>(row)]->link.m_strLink.empty())
        return nullptr;
    const Cells& cells = *m_rows[static_cast<std::size_t>(row)];
    const QString folder = QString::fromStdString(cells.link.m_strLink);
    const QString recommended = cells.recommended;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* candidates = menu->addAction(Tr("Compare the candidates"), this, [this, row] { emit candidatesRequested(row); });
    candidates->setObjectName(QStringLiteral("compareCandidates"));
    candidates->setEnabled(HasCandidates(row));
    menu->setDefaultAction(candidates);
    QAction* open = menu->addAction(Tr("Open the recommended file"), this,
                                    [this, recommended] { m_open(QUrl::fromLocalFile(recommended)); });
    open->setObjectName(QStringLiteral("openRecommended"));
    QAction* show = menu->addAction(Tr("Show in folder"), this, [this, recommended, folder] {
        // Selected in the file manager where it offers that (the freedesktop
        // ShowItems call), else just the folder.
        if (!m_showItem(recommended))
            m_open(QUrl::fromLocalFile(folder));
    });
    show->setObjectName(QStringLiteral("showInFolder"));
    for (QAction* action : {open, show})
        action->setEnabled(!recommended.isEmpty());
    menu->addAction(Tr("Open folder"), this, [this, folder] { m_open(QUrl::fromLocalFile(folder)); })
        ->setObjectName(QStringLiteral("openFolder"));
    return menu;
}

ProgressGrid::~ProgressGrid() = default;

void ProgressGrid::SetHeaders()
{
    const QStringList headers{Tr("Source file location"), Tr("Progress status"), Tr("Progress indicator"),
                              Tr("Target file name")};
    setHorizontalHeaderLabels(headers);
    // The narrow progress column is widened to show its whole header in every language.
    const int header = horizontalHeader()->fontMetrics().horizontalAdvance(headers[2]) + 24;
    setColumnWidth(2, std::max(columnWidth(2), header));
}

void ProgressGrid::RemoveAllRows()
{
    setRowCount(0);
    m_rows.clear();
}

void ProgressGrid::AddRow(const QString& sourcePath)
{
    const int row = RowCount();
    insertRow(row);
    for (int column = 0; column < 4; ++column)
        setItem(row, column, new QTableWidgetItem());
    item(row, 0)->setIcon(QFileIconProvider().icon(QFileInfo(sourcePath)));
    m_rows.push_back(std::make_unique<Cells>(*this, row));
    mendarix::GridRow& cells = m_rows.back()->row;
    cells.source->SetValue(sourcePath.toStdString(), false);
    cells.SetState(mendarix::RowState::Waiting);
    cells.status->SetMessage(mendarix::Message("Pending.."));
}

mendarix::GridRow* ProgressGrid::Row(int index)
{
    return index >= 0 && index < RowCount() ? &m_rows[static_cast<std::size_t>(index)]->row : nullptr;
}

void ProgressGrid::Apply(int row, int column, const CellState& state)
{
    if (row < 0 || row >= RowCount())
        return;
    Cells& cells = *m_rows[static_cast<std::size_t>(row)];
    mendarix::GridCell* cell = &cells.At(column);
    if (state.message)
        cell->SetMessage(*state.message, false);
    else if (const auto* text = std::get_if<std::string>(&state.value))
        cell->SetValue(*text, false);
    else
        cell->SetValue(std::get<std::int32_t>(state.value), false);
    cell->SetRowState(state.rowState, state.colour, false);
    cell->SetNotes(state.notes, false);
    if (column == 2) {
        cells.progress.m_bDone = state.done;
        cells.progress.m_endText = state.end;
    }
    if (column == 3)
        cells.link.m_strLink = state.link;
    Show(row, column, *cell);
    if (column == 1 && state.rowState == mendarix::RowState::Working)
        scrollToItem(item(row, 0));   // the row being worked on stays in sight
}

void ProgressGrid::Show(int row, int column, const mendarix::GridCell& cell)
{
    QTableWidgetItem* shown = item(row, column);
    if (!shown)
        return;
    const mendarix::Rgb colour = cell.TextColor();
    shown->setForeground(QColor(colour.r, colour.g, colour.b));
    // The source cell's tooltip gives the whole path first.
    QStringList notes;
    for (const mendarix::Message& note : cell.Notes())
        notes << QString::fromStdString(mendarix::TranslatedText(note));
    QString toolTip = notes.join(u'\n');
    const QString& candidates = m_rows[static_cast<std::size_t>(row)]->candidates;
    if (!candidates.isEmpty())
        toolTip = candidates + (toolTip.isEmpty() ? QString() : QStringLiteral("\n") + toolTip);
    if (column == 0)
        toolTip = QString::fromStdString(cell.Text()) + (toolTip.isEmpty() ? QString() : QStringLiteral("\n") + toolTip);
    shown->setToolTip(toolTip);
    if (column == 2) {
        const auto& progress = static_cast<const mendarix::ProgressCell&>(cell);
        shown->setData(kPercentRole, progress.Number() * 100 / progress.m_nTotal);
        shown->setData(kEndRole, progress.m_bDone ? QString::fromStdString(progress.m_endText) : QString());
    } else {
        // A message in the window's language; other texts (paths) as they are.
        shown->setText(QString::fromStdString(cell.ShownMessage() ? mendarix::TranslatedText(*cell.ShownMessage())
                                                                  : cell.Text()));
    }
}
