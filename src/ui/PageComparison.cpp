/*
 * Lays the candidates out in columns and has one page of each drawn by a PictureDrawer. The
 * constructor builds the widgets, connects the drawer's signals and picks a first zoom before it
 * calls ShowPage. ShowPage and Zoom each change one piece of state, m_index or m_zoom, and leave
 * the rest to Draw, which resets the columns and hands over the files to draw. Pictures arrive
 * later by signal, numbered by their place in that handed list, and m_drawnFile turns the number
 * back into a column.
 */
#include "ui/PageComparison.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include "ui/PictureDrawer.h"
#include "ui/Translate.h"

namespace {

// Multiplies before dividing, since whole-number 13 / 10 alone would be 1: a width of 300 gives
// 390, and 1000 gives 1300.
int HeightFor(int width)
{
    return width * 13 / 10;   // room for an A4 or Letter page drawn that wide
}

}  // namespace

PageComparison::PageComparison(const mendarix::FileReport& report, std::vector<int> pages, std::size_t index,
                               const ThumbnailTool& tool, QWidget* parent)
    : QDialog(parent), m_candidates(report.candidates), m_pages(std::move(pages)), m_drawer(new PictureDrawer(tool, this))
{
    setObjectName(QStringLiteral("pageComparison"));
    setWindowTitle(Tr("Pages of %1").arg(QFileInfo(QString::fromStdString(report.source)).fileName()));
    // Page() reads m_pages without a check, so the list must never be empty. One entry also keeps
    // size() - 1 below from wrapping round; an index past the end is then pulled back, 7 with
    // three pages becoming 2.
    if (m_pages.empty())
        m_pages.push_back(0);
    m_index = std::min(index, m_pages.size() - 1);

    auto* bar = new QHBoxLayout;
    m_previous = new QPushButton(Tr("Previous"));
    m_previous->setObjectName(QStringLiteral("previousPage"));
    m_next = new QPushButton(Tr("Next"));
    m_next->setObjectName(QStringLiteral("nextPage"));
    auto* zoomOut = new QPushButton(Tr("Zoom out"));
    zoomOut->setObjectName(QStringLiteral("zoomOut"));
    auto* zoomIn = new QPushButton(Tr("Zoom in"));
    zoomIn->setObjectName(QStringLiteral("zoomIn"));
    m_pageLabel = new QLabel;
    m_pageLabel->setObjectName(QStringLiteral("pageShown"));
    QFont bold = m_pageLabel->font();
    bold.setBold(true);
    m_pageLabel->setFont(bold);
    bar->addWidget(m_previous);
    bar->addWidget(m_pageLabel);
    bar->addWidget(m_next);
    bar->addStretch();
    bar->addWidget(zoomOut);
    bar->addWidget(zoomIn);
    // At index 0 the subtraction wraps to the largest size_t, which ShowPage refuses as out of
    // range.
    connect(m_previous, &QPushButton::clicked, this, [this] { ShowPage(m_index - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { ShowPage(m_index + 1); });
    connect(zoomOut, &QPushButton::clicked, this, [this] { Zoom(-1); });
    connect(zoomIn, &QPushButton::clicked, this, [this] { Zoom(1); });
    // The keys click the buttons instead of calling ShowPage, so a button disabled at either end
    // of the list stops its keys too.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Left), QKeySequence(Qt::Key_PageUp)})
        connect(new QShortcut(keys, this), &QShortcut::activated, m_previous, &QPushButton::click);
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Right), QKeySequence(Qt::Key_PageDown)})
        connect(new QShortcut(keys, this), &QShortcut::activated, m_next, &QPushButton::click);
    connect(new QShortcut(QKeySequence::ZoomIn, this), &QShortcut::activated, zoomIn, &QPushButton::click);
    connect(new QShortcut(QKeySequence::ZoomOut, this), &QShortcut::activated, zoomOut, &QPushButton::click);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    // Page numbers mean the same page in every candidate only where they hold as many.
    bool samePageCount = true;
    // Page counts of 10, 10 and 9 make this false. With no candidates the body does not run, so
    // front() is not called on an empty vector.
    for (const mendarix::CandidateAssessment& candidate : m_candidates)
        samePageCount = samePageCount && candidate.pages == m_candidates.front().pages;
    if (!samePageCount) {
        auto* differ = new QLabel(Tr("The candidates hold different numbers of pages: a page number may show "
                                     "another page in one candidate than in another."));
        differ->setObjectName(QStringLiteral("pageCountsDiffer"));
        differ->setWordWrap(true);
        layout->addWidget(differ);
    }
    auto* row = new QWidget;
    auto* columns = new QHBoxLayout(row);
    // The row grows with its pictures when they are zoomed: the scroll area
    // then scrolls rather than squeezing them together.
    columns->setSizeConstraint(QLayout::SetMinimumSize);
    for (const mendarix::CandidateAssessment& candidate : m_candidates) {
        auto* column = new QVBoxLayout;
        auto* name = new QLabel;
        name->setObjectName(QStringLiteral("candidateName"));
        name->setToolTip(QString::fromStdString(candidate.path));
        auto* picture = new QLabel;
        picture->setObjectName(QStringLiteral("picture"));
        picture->setAlignment(Qt::AlignCenter);
        picture->setFrameShape(QFrame::Box);
        picture->setWordWrap(true);
        column->addWidget(name);
        column->addWidget(picture);
        column->addStretch();
        columns->addLayout(column);
        // Both vectors grow in candidate order: Draw relies on entry i belonging to
        // m_candidates[i].
        m_names.push_back(name);
        m_pictures.push_back(picture);
    }
    columns->addStretch();
    auto* scroll = new QScrollArea;
    scroll->setWidget(row);
    scroll->setWidgetResizable(true);
    layout->addWidget(scroll);

    // With three candidates of which the second lacks the page, m_drawnFile is {0, 2}, so file 1
    // belongs in column 2. A picture that can't be loaded leaves the placeholder for fileDone to
    // replace.
    connect(m_drawer, &PictureDrawer::pictureDrawn, this, [this](int file, int, const QString& path) {
        const QPixmap drawn(path);
        if (!drawn.isNull())
            m_pictures[static_cast<std::size_t>(m_drawnFile[static_cast<std::size_t>(file)])]->setPixmap(drawn);
    });
    connect(m_drawer, &PictureDrawer::fileDone, this, [this](int file, bool) {
        // Text is set only where no picture came, because setting a QLabel's text would drop its
        // pixmap.
        QLabel* picture = m_pictures[static_cast<std::size_t>(m_drawnFile[static_cast<std::size_t>(file)])];
        if (picture->pixmap().isNull())
            picture->setText(Tr("No picture"));
    });

    // As large as the screen lets every candidate be seen at once, within the sizes.
    const QSize room = (parent ? parent->screen() : screen())->availableSize() * 9 / 10;
    // On a screen with 1920 pixels available, room is 1728 wide; two candidates get (1728 - 80) /
    // 2 - 20 = 804 each, so the loop stops at 760. The max keeps an empty candidate list from
    // dividing by zero.
    const int each = (room.width() - 80) / std::max<int>(1, static_cast<int>(m_candidates.size())) - 20;
    // Starts from the smallest width, which is kept even when it does not fit; the scroll area
    // then takes up the difference.
    m_zoom = 0;
    while (m_zoom + 1 < static_cast<int>(std::size(kWidths)) && kWidths[m_zoom + 1] <= each)
        ++m_zoom;
    // The order matters: ShowPage gives the pictures their fixed sizes, activate() brings the
    // row's minimum size up to date with them, and only then can the dialog be sized from it.
    ShowPage(m_index);
    columns->activate();
    resize(room.boundedTo(row->minimumSize() + QSize(60, bar->sizeHint().height() + 80)));
}

bool PageComparison::Drawing() const
{
    return m_drawer->Drawing();
}

// Takes a position in m_pages, not a page number. With pages {4, 8, 11}, index 0 shows "Page 5"
// and "1 of 3", both counted from 1 for the reader.
void PageComparison::ShowPage(std::size_t index)
{
    if (index >= m_pages.size())
        return;
    m_index = index;
    m_pageLabel->setText(Tr("Page %1").arg(Page() + 1) + QStringLiteral("  (") +
                         Tr("%1 of %2 pages that tell the candidates apart").arg(index + 1).arg(m_pages.size()) +
                         QStringLiteral(")"));
    m_previous->setEnabled(index > 0);
    m_next->setEnabled(index + 1 < m_pages.size());
    Draw();
}

void PageComparison::Zoom(int step)
{
    // At either end of kWidths the clamped value equals the present one, and returning then keeps
    // the pictures shown and any drawing under way.
    const int zoom = std::clamp(m_zoom + step, 0, static_cast<int>(std::size(kWidths)) - 1);
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    Draw();
}

void PageComparison::Draw()
{
    const int width = PictureWidth(), height = HeightFor(width);
    std::vector<std::string> files;
    m_drawnFile.clear();
    for (std::size_t i = 0; i < m_candidates.size(); ++i) {
        const mendarix::CandidateAssessment& candidate = m_candidates[i];
        const QString name = QFileInfo(QString::fromStdString(candidate.path)).fileName();
        // Shortened to the picture's width so that a long file name does not widen its column; the
        // tooltip has the whole path.
        m_names[i]->setText(m_names[i]->fontMetrics().elidedText(name, Qt::ElideMiddle, width));
        QLabel* picture = m_pictures[i];
        // The size is fixed before a picture exists, so the columns keep their places while
        // pictures come in.
        picture->setFixedSize(width, height);
        picture->setPixmap(QPixmap());
        // A candidate the assessment found shorter has no such page: said, not drawn.
        if (candidate.assessed && Page() >= candidate.pages) {
            // Page() counts from 0: at 9, a candidate of 9 pages has no tenth page and is left out
            // of the files. One not assessed is still handed to the drawer.
            picture->setText(Tr("No page %1: this candidate has %2").arg(Page() + 1).arg(candidate.pages));
            continue;
        }
        picture->setText(kPictureToCome);
        files.push_back(candidate.path);
        // Pushed together with files, so that position k in both means the same candidate.
        m_drawnFile.push_back(static_cast<int>(i));
    }
    // Called even when files is empty, since this also ends the previous drawing.
    m_drawer->Draw(files, {Page()}, width, height);
}
