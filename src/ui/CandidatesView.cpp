/*
 * Builds a dialog with one column per candidate of a repaired file and fills in its page pictures
 * as a background drawer delivers them. The constructor measures the captions, has MakeColumn
 * build the columns and then calls DrawPictures. m_report.candidates, m_columns and m_pictures run
 * in parallel: one index means the same candidate in all three, and the drawer's signals carry
 * that index too. KeepOnly therefore ends the drawing, takes vanished candidates out of the three
 * together and draws again. A click on a picture goes through eventFilter to ComparePage.
 */
#include "ui/CandidatesView.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <QMouseEvent>

#include "jobs/KeepOnlyCandidate.h"
#include "jobs/TellingPages.h"
#include "settings/AppSettings.h"
#include "ui/FileListRules.h"
#include "ui/PageComparison.h"
#include "ui/PictureDrawer.h"
#include "ui/Prompts.h"
#include "ui/Translate.h"

namespace {

QString FileName(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).fileName();
}

// "12 pages, 12 alike in both renderers", the characters of text and the size.
QString Figures(const mendarix::CandidateAssessment& candidate)
{
    const QString size = FormatFileSize(QString::fromStdString(candidate.path));
    if (!candidate.assessed)
        return Tr("not assessed") + u'\n' + size;
    // Thousands grouped as the window's language writes them.
    const QString language = app_settings::StoredLanguage();
    // Any stored language but French and German falls to English: 12345 characters read 12,345 in
    // English and 12.345 in German.
    const QLocale locale(language == QLatin1String("French")   ? QLocale::French
                         : language == QLatin1String("German") ? QLocale::German
                                                               : QLocale::English);
    return Tr("%1 pages, %2 alike in both renderers").arg(candidate.pages).arg(candidate.pagesAlike) + u'\n' +
           Tr("%1 characters of text").arg(locale.toString(candidate.TextCharacters())) + u'\n' + size;
}

// "Page 2", with what the two renderers made of it when they did not both
// draw it alike (and the assessment looked at it).
QString Caption(const mendarix::CandidateAssessment& candidate, int page)
{
    const QString number = Tr("Page %1").arg(page + 1);
    // Without a look the assessment did not examine this page, so the caption stays a bare number
    // and claims nothing about the renderers.
    const mendarix::PageLook* look = candidate.LookAt(page);
    if (!look || look->alike)
        return number;
    // The test for both renderers must come first, since the next two look at one each. With
    // mupdfShows true and popplerShows false, page index 2 reads "Page 3: drawn by MuPDF only".
    const char* how = look->mupdfShows && look->popplerShows ? mendarix::Key("drawn unlike by the two renderers")
                      : look->mupdfShows                     ? mendarix::Key("drawn by MuPDF only")
                      : look->popplerShows                   ? mendarix::Key("drawn by poppler only")
                                                             : mendarix::Key("blank in both renderers");
    return number + QStringLiteral(": ") + Tr(how);
}

}  // namespace

// The initialisers rely on the member order in the class: m_report and m_tool are filled first,
// and m_pages and m_drawer are then made from those members, as the parameters have been moved
// from. m_captionHeight must be known before the first MakeColumn call, which fixes the captions
// to it.
CandidatesView::CandidatesView(mendarix::FileReport report, ThumbnailTool tool, Prompts& prompts, QWidget* parent)
    : QDialog(parent), m_report(std::move(report)), m_tool(std::move(tool)), m_prompts(prompts),
      m_pages(mendarix::TellingPages(m_report.candidates)), m_drawer(new PictureDrawer(m_tool, this))
{
    setObjectName(QStringLiteral("candidatesView"));
    setWindowTitle(Tr("Candidates of %1").arg(FileName(m_report.source)));
    // Captions take the room the longest needs in every column, so that the
    // pictures of a page line up.
    for (const mendarix::CandidateAssessment& candidate : m_report.candidates)
        for (int page : m_pages)
            m_captionHeight = std::max(m_captionHeight, fontMetrics()
                                                              .boundingRect(QRect(0, 0, kColumnWidth, 1000),
                                                                            Qt::TextWordWrap, Caption(candidate, page))
                                                              .height());
    auto* row = new QWidget;
    auto* columns = new QHBoxLayout(row);
    for (std::size_t i = 0; i < m_report.candidates.size(); ++i) {
        // MakeColumn also appends this candidate's labels to m_pictures; one call per candidate,
        // in order, keeps that list in step with m_columns.
        m_columns.push_back(MakeColumn(i));
        columns->addWidget(m_columns.back());
    }
    columns->addStretch();
    auto* scroll = new QScrollArea;
    scroll->setWidget(row);
    scroll->setWidgetResizable(true);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(Tr("Close"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("close"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
    layout->addWidget(buttons);
    // All of it when the screen has room, else as much as it has.
    const QSize whole = row->sizeHint() + QSize(60, buttons->sizeHint().height() + 60);
    // The dialog is not on screen yet, so the parent's screen decides where there is a parent.
    // With 1920 by 1000 available, the dialog gets at most 1728 by 900 and the rest scrolls.
    const QSize room = (parent ? parent->screen() : screen())->availableSize() * 9 / 10;
    resize(whole.boundedTo(room));
    // The page arrives as a 0-based number and must be turned into its position in m_pages: with
    // pages 0, 4 and 9 shown, page 4 goes to the second label. A picture that does not load leaves
    // the label waiting, for the fileDone handler to settle.
    connect(m_drawer, &PictureDrawer::pictureDrawn, this, [this](int candidate, int page, const QString& path) {
        const auto shown = std::find(m_pages.begin(), m_pages.end(), page);
        const QPixmap picture(path);
        if (shown != m_pages.end() && !picture.isNull())
            m_pictures[static_cast<std::size_t>(candidate)][static_cast<std::size_t>(shown - m_pages.begin())]
                ->setPixmap(picture);
    });
    // Only labels still waiting change: those with a picture are passed over, and so are those
    // already saying that the candidate has no such page.
    connect(m_drawer, &PictureDrawer::fileDone, this, [this](int candidate, bool) {
        for (QLabel* picture : m_pictures[static_cast<std::size_t>(candidate)])
            if (picture->pixmap().isNull() && picture->text() == kPictureToCome)
                picture->setText(Tr("No picture"));
    });
    DrawPictures();
}

CandidatesView::~CandidatesView()
{
    // The drawer is a child object, deleted by the QObject base only after m_pages and m_pictures
    // are gone, and its signal handlers use both. The drawing has to end before that.
    m_drawer->End();
}

bool CandidatesView::Drawing() const
{
    return m_drawer->Drawing();
}

// Every page shown of every candidate that holds it; one that does not says so.
void CandidatesView::DrawPictures()
{
    // Runs again from KeepOnly, when columns may already hold pictures. Those labels are left
    // alone, since setting a text would clear the picture.
    std::vector<std::string> files;
    for (std::size_t i = 0; i < m_report.candidates.size(); ++i) {
        const mendarix::CandidateAssessment& candidate = m_report.candidates[i];
        // Pages are 0-based and candidate.pages is a count: a candidate of 4 pages lacks page
        // index 4, and its label says "No page 5: this candidate has 4". An unassessed candidate's
        // count is not relied on, so its labels wait for the drawer.
        for (std::size_t k = 0; k < m_pages.size(); ++k)
            if (m_pictures[i][k]->pixmap().isNull())
                m_pictures[i][k]->setText(candidate.assessed && m_pages[k] >= candidate.pages
                                              ? Tr("No page %1: this candidate has %2")
                                                    .arg(m_pages[k] + 1)
                                                    .arg(candidate.pages)
                                              : kPictureToCome);
        // A candidate that lacks some pages still gets its entry; leaving it out would shift the
        // indexes the drawer reports.
        files.push_back(candidate.path);
    }
    m_drawer->Draw(files, m_pages, kPictureWidth, kPictureHeight);
}

bool CandidatesView::eventFilter(QObject* watched, QEvent* event)
{
    // The type is tested before the cast, as only a mouse event may be read as one. k is the
    // page's position, the same in every column, so it does not matter whose picture was clicked.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        for (const std::vector<QLabel*>& pictures : m_pictures)
            for (std::size_t k = 0; k < pictures.size(); ++k)
                if (pictures[k] == watched) {
                    ComparePage(k);
                    return true;
                }
    return QDialog::eventFilter(watched, event);
}

// The page shown at `shown` of every candidate, large, in a window of its own
// that goes through the telling pages from there.
void CandidatesView::ComparePage(std::size_t shown)
{
    auto* comparison = new PageComparison(m_report, m_pages, shown, m_tool, this);
    comparison->setAttribute(Qt::WA_DeleteOnClose);
    comparison->show();
}

// Needs m_pages and m_captionHeight set beforehand. The mark, captions and pictures get fixed
// sizes, since heights that followed their texts would shift one column's pages against its
// neighbours'.
QWidget* CandidatesView::MakeColumn(std::size_t candidate)
{
    const mendarix::CandidateAssessment& assessed = m_report.candidates[candidate];
    auto* column = new QFrame;
    column->setObjectName(QStringLiteral("candidate"));
    column->setFixedWidth(kColumnWidth + 24);
    column->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(column);
    // A long name keeps both ends in sight; the whole path is in its tooltip.
    auto* name = new QLabel;
    name->setObjectName(QStringLiteral("candidateName"));
    name->setStyleSheet(QStringLiteral("font-weight: bold"));
    // The name is measured with a bold copy of the font because the style sheet draws it bold:
    // measured in the plain font, a long name could be cut too late and overrun the column.
    QFont boldName = name->font();
    boldName.setBold(true);
    name->setText(QFontMetrics(boldName).elidedText(FileName(assessed.path), Qt::ElideMiddle, kColumnWidth));
    name->setToolTip(QString::fromStdString(assessed.path));
    layout->addWidget(name);
    // Every column keeps the mark's room, so that their pictures line up.
    auto* mark = new QLabel;
    mark->setWordWrap(true);
    mark->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont bold = mark->font();
    bold.setBold(true);
    mark->setFont(bold);
    const QString recommendation =
        Tr("Recommended") + QStringLiteral(": ") +
        Tr(mendarix::RecommendationReason(m_report.candidates, m_report.sourceSound));
    mark->setFixedSize(kColumnWidth, QFontMetrics(bold)
                                         .boundingRect(QRect(0, 0, kColumnWidth, 1000), Qt::TextWordWrap, recommendation)
                                         .height());
    // The report's order alone makes candidate 0 the recommended one; nothing is compared here.
    if (candidate == 0) {
        mark->setObjectName(QStringLiteral("recommendation"));
        mark->setText(recommendation);
        mark->setStyleSheet(QStringLiteral("color: #00803a"));
    }
    layout->addWidget(mark);
    auto* figures = new QLabel(Figures(assessed));
    figures->setObjectName(QStringLiteral("figures"));
    figures->setWordWrap(true);
    figures->setFixedWidth(kColumnWidth);
    layout->addWidget(figures);
    // The buttons before the pictures: in sight however tall the pages are.
    const QString path = QString::fromStdString(assessed.path);
    auto* open = new QPushButton(Tr("Open"));
    open->setObjectName(QStringLiteral("open"));
    // The path is captured by value, so the button does not depend on report entries that KeepOnly
    // erases. m_open and m_showItem must be set before a click, as calling an empty std::function
    // throws.
    connect(open, &QPushButton::clicked, this, [this, path] { m_open(QUrl::fromLocalFile(path)); });
    auto* show = new QPushButton(Tr("Show in folder"));
    show->setObjectName(QStringLiteral("showInFolder"));
    connect(show, &QPushButton::clicked, this, [this, path] {
        if (!m_showItem(path))
            m_open(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    });
    auto* keep = new QPushButton(Tr("Keep only this one"));
    keep->setObjectName(QStringLiteral("keepOnly"));
    keep->setEnabled(m_report.candidates.size() > 1);
    connect(keep, &QPushButton::clicked, this, [this, candidate] { KeepOnly(candidate); });
    for (QPushButton* button : {open, show, keep})
        layout->addWidget(button);
    // The loop adds its labels to this new entry in the order of m_pages, so
    // m_pictures[candidate][k] shows page m_pages[k].
    m_pictures.emplace_back();
    for (int page : m_pages) {
        auto* caption = new QLabel(Caption(assessed, page));
        caption->setObjectName(QStringLiteral("caption"));
        caption->setWordWrap(true);
        caption->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        caption->setFixedSize(kColumnWidth, m_captionHeight);
        auto* picture = new QLabel(kPictureToCome);
        picture->setObjectName(QStringLiteral("picture"));
        picture->setFixedSize(kPictureWidth, kPictureHeight);
        picture->setAlignment(Qt::AlignCenter);
        picture->setWordWrap(true);
        picture->setFrameShape(QFrame::Box);
        picture->setCursor(Qt::PointingHandCursor);
        picture->setToolTip(Tr("Click to see this page of every candidate, large enough to read"));
        picture->installEventFilter(this);
        layout->addWidget(caption);
        layout->addWidget(picture);
        m_pictures.back().push_back(picture);
    }
    layout->addStretch();
    return column;
}

void CandidatesView::KeepOnly(std::size_t candidate)
{
    const std::string kept = m_report.candidates[candidate].path;
    if (!m_prompts.Ask(Tr("Keep only %1 and remove the other candidates from its folder?")
                           .arg(FileName(kept))))
        return;
    // Ended before anything is removed, so that the drawer does not work on files about to vanish
    // or report indexes from before the erasing.
    m_drawer->End();
    std::vector<std::string> paths;
    for (const mendarix::CandidateAssessment& other : m_report.candidates)
        paths.push_back(other.path);
    const mendarix::KeepOutcome outcome = mendarix::KeepOnlyCandidate(m_report.outputFolder, kept, paths);
    // What is gone leaves the view, whatever stayed (the folder says so).
    for (std::size_t i = m_report.candidates.size(); i-- > 0;) {
        // Going from last to first, an erase shifts only entries already visited, so the
        // comparison with `candidate` holds: with 3 candidates and 1 kept, 2 goes, 1 is skipped, 0
        // goes. The file's existence decides, not the outcome, so a partial removal shows what is
        // left.
        if (i == candidate || QFileInfo::exists(QString::fromStdString(m_report.candidates[i].path)))
            continue;
        // The column's labels are deleted with it, so its m_pictures entry must go too, before
        // DrawPictures follows the pointers.
        delete m_columns[i];   // not the column whose button was pressed: that one stays
        m_columns.erase(m_columns.begin() + static_cast<long>(i));
        m_pictures.erase(m_pictures.begin() + static_cast<long>(i));
        m_report.candidates.erase(m_report.candidates.begin() + static_cast<long>(i));
    }
    // findChild goes by the object name set in MakeColumn; another name there would give a null
    // pointer here.
    for (QWidget* column : m_columns)
        column->findChild<QPushButton*>(QStringLiteral("keepOnly"))->setEnabled(m_columns.size() > 1);
    DrawPictures();
    // Called whatever the outcome, so the report can still list several candidates. Unlike m_open,
    // this callback may be left empty.
    if (m_kept)
        m_kept(m_report);
    if (outcome == mendarix::KeepOutcome::FolderInUse)
        m_prompts.Message(Tr("Another program holds the folder (a repair working in it): nothing was removed. "
                             "Try again once it is done."));
    else if (outcome == mendarix::KeepOutcome::NotAllRemoved)
        m_prompts.Message(Tr("Not every other candidate could be removed."));
}
