/*
 * Shows the rows of a BatchModel and turns the user's clicks, keys and menu choices into actions.
 * SetRow feeds the model, and two delegates draw the status and progress columns from the model's
 * roles. Requests to compare candidates leave as the candidatesRequested signal, while files and
 * folders are opened through m_open and m_showItem, which are read at the moment of use and so can
 * be replaced after construction.
 */
#include "ui/ProgressGrid.h"

#include "ui/Prompts.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QToolTip>
#include <QMenu>
#include <QPainter>
#include <QUrl>

#include "localization/StringCatalog.h"
#include "ui/Translate.h"

namespace {

// Asks the desktop's file manager over the session bus to select the file, which it expects as a
// URL. The call blocks for up to 3000 ms; an error or a timeout is not a reply message and gives
// false, on which the caller opens the plain folder.
bool ShowItemInFileManager(const QString& path)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 3000).type() == QDBusMessage::ReplyMessage;
}

}  // namespace

// False for a row with no report yet as well as for a report without candidates. keyPressEvent
// passes -1 when no cell is current, so ReportOf has to accept that row.
bool ProgressGrid::HasCandidates(int row) const
{
    const mendarix::FileReport* report = m_model.ReportOf(row);
    return report && !report->candidates.empty();
}

void ProgressGrid::keyPressEvent(QKeyEvent* event)
{
    const int row = currentIndex().row();
    // Qt tells the main Enter key (Key_Return) from the keypad's (Key_Enter), so both are tested.
    // On a row without candidates they go to the table view like other keys.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && HasCandidates(row)) {
        emit candidatesRequested(row);
        return;
    }
    QTableView::keyPressEvent(event);
}

void StatusDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Set after the base call, so that it replaces the view's own mode, which cuts at the start to
    // suit paths.
    option->textElideMode = Qt::ElideMiddle;
}

QString StatusDelegate::ToolTip(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const QString text = index.data(Qt::DisplayRole).toString();
    // The cell's own tooltip stands alone when the text fits. In a cell 200 pixels wide, a text of
    // 188 fits, while one of 190 is put whole on the first line with the tooltip below it.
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
    // An empty tooltip also hides the one still showing from a neighbouring cell.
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
    // With its text removed, the style draws just the cell's background and decorations; the
    // percentage or end word is painted by hand below.
    base.text.clear();
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &base, painter, option.widget);

    // The model may give no colour for the row, in which case the QColor is invalid and the
    // palette's text colour is used.
    const QColor colour = index.data(Qt::ForegroundRole).value<QColor>();
    painter->save();
    painter->setPen(colour.isValid() ? colour : option.palette.color(QPalette::Text));
    QRect area = option.rect;
    // A row with an end word shows that in place of percentage and bar. It is translated here, at
    // painting, and this early return needs its own restore() to match the save() above.
    if (const QString end = index.data(BatchModel::kEndRole).toString(); !end.isEmpty()) {
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Tr(end));
        painter->restore();
        return;
    }
    const int value = index.data(BatchModel::kPercentRole).toInt();
    const QString text = QString::number(value) + QLatin1Char('%');
    area.adjust(2, 0, -2, 0);
    painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter->restore();

    // The bar takes what the text leaves, less a margin; none when 10 pixels or narrower.
    QRect frame = area;
    // In a cell 120 pixels wide the area is 116 after its margins; a text of 30 leaves 86, and the
    // margins below make the bar 82 wide.
    frame.setLeft(area.left() + painter->fontMetrics().horizontalAdvance(text));
    frame.adjust(2, 4, -2, -4);
    if (frame.width() <= 10)
        return;
    QStyleOptionProgressBar bar;
    bar.rect = frame;
    bar.minimum = 0;
    bar.maximum = 100;
    bar.progress = value;   // the model gives 0 to 100
    bar.state = QStyle::State_Enabled | QStyle::State_Horizontal;
    style->drawControl(QStyle::CE_ProgressBar, &bar, painter, option.widget);
}

ProgressGrid::ProgressGrid(QWidget* parent) : QTableView(parent)
{
    // The model comes first: the header has no sections before it is set, and the column widths
    // below would have no effect.
    setModel(&m_model);
    // The view does not own its delegates; having the grid as their parent is what frees them.
    setItemDelegateForColumn(BatchModel::StatusColumn, new StatusDelegate(this));
    setItemDelegateForColumn(BatchModel::ProgressColumn, new ProgressDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Nothing is highlighted, yet the current cell still moves with the arrow keys, and
    // keyPressEvent goes by that cell.
    setSelectionMode(QAbstractItemView::NoSelection);
    setWordWrap(false);
    setTextElideMode(Qt::ElideLeft);   // a long path loses its start: the file name stays whole
    verticalHeader()->hide();
    horizontalHeader()->setSectionsMovable(false);
    for (int column = 0; column < BatchModel::kColumns; ++column)
        setColumnWidth(column, BatchModel::ColumnOf(column).width);
    horizontalHeader()->setStretchLastSection(true);
    // Called after the loop, which would otherwise set the narrower width again.
    FitProgressHeader();
    m_open = OpenExternally;
    m_showItem = ShowItemInFileManager;
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        // Clicks in other columns do nothing, nor do those on a row that has no output folder yet.
        if (index.column() != BatchModel::LinkColumn || m_model.Row(index.row()).outputFolder.empty())
            return;
        // The recommended file in the desktop's program for it; the folder when
        // none was recommended (the row's menu has the folder too).
        const QString recommended = m_model.Recommended(index.row());
        m_open(QUrl::fromLocalFile(recommended.isEmpty() ? QString::fromStdString(m_model.Row(index.row()).outputFolder)
                                                         : recommended));
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (HasCandidates(index.row()))
            emit candidatesRequested(index.row());
    });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // rowAt gives -1 below the last row, for which RowMenu returns null and no menu opens.
        if (QMenu* menu = RowMenu(rowAt(at.y())))
            menu->popup(viewport()->mapToGlobal(at));
    });
}

// Returns null for a row outside the grid or without an output folder. Otherwise the caller gets a
// new menu that belongs to the grid and deletes itself on closing, so it must not be kept or
// deleted by hand.
QMenu* ProgressGrid::RowMenu(int row)
{
    if (row < 0 || row >= RowCount() || m_model.Row(row).outputFolder.empty())
        return nullptr;
    // Folder and file are copied into the entries, so they open what the row named when the menu
    // was made, even if the row is updated while the menu is up. The comparison entry keeps only
    // the row number.
    const QString folder = QString::fromStdString(m_model.Row(row).outputFolder);
    const QString recommended = m_model.Recommended(row);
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
    // Without a recommended file there is nothing to open or select, and both entries are greyed;
    // "Open folder" stays usable.
    for (QAction* action : {open, show})
        action->setEnabled(!recommended.isEmpty());
    menu->addAction(Tr("Open folder"), this, [this, folder] { m_open(QUrl::fromLocalFile(folder)); })
        ->setObjectName(QStringLiteral("openFolder"));
    return menu;
}

ProgressGrid::~ProgressGrid() = default;

// The narrow progress column is widened to show its whole header in every language.
void ProgressGrid::FitProgressHeader()
{
    const QString header = m_model.headerData(BatchModel::ProgressColumn, Qt::Horizontal).toString();
    const int width = horizontalHeader()->fontMetrics().horizontalAdvance(header) + 24;
    // Only ever widens: a header needing 94 pixels turns a column of 80 into 94 and leaves one of
    // 100 alone.
    setColumnWidth(BatchModel::ProgressColumn, std::max(columnWidth(BatchModel::ProgressColumn), width));
}

void ProgressGrid::SetRow(int row, const mendarix::FileRow& shown)
{
    m_model.SetRow(row, shown);
    // Updates to rows in other states leave the scroll position where the user put it.
    if (shown.state == mendarix::RowState::Working)
        scrollTo(m_model.index(row, BatchModel::SourceColumn));
}
