/*
 * Shows the candidates of one repaired file in columns, with pictures of the same pages side by
 * side, figures and buttons to open or keep one. The constructor builds the columns and starts
 * DrawNextCandidate, which runs the thumbnail tool on a thread; TakeDrawnPicture and
 * CandidateDrawn take its news back on the window's thread, and the latter starts the next
 * candidate. KeepOnly ends the drawing, drops the columns of removed files and resumes. The
 * report's candidates, m_columns and m_pictures share one index, so they must grow and shrink
 * together.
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

#include "jobs/KeepOnlyCandidate.h"
#include "jobs/PageRenders.h"
#include "jobs/TellingPages.h"
#include "settings/AppSettings.h"
#include "ui/FileListRules.h"
#include "ui/Prompts.h"
#include "ui/Translate.h"

namespace {

// Also serves as a mark: Drawn takes a label without a picture that still shows this text as not
// yet tried, while "No picture" means tried and failed.
const QString kDrawing = QStringLiteral("…");   // a picture's place until it is drawn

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
    // A count of 12345 reads 12,345 in English and 12.345 in German; a language other than French
    // or German is grouped the English way.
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
    const mendarix::PageLook* look = candidate.LookAt(page);
    // A page the assessment did not look at gets its bare number, the same as one drawn alike, so
    // a bare number alone does not prove agreement.
    if (!look || look->alike)
        return number;
    // The case where both show something has to be tested first; after it, a single true flag
    // means that renderer alone, and neither means blank. Page index 1 drawn by MuPDF alone reads
    // "Page 2: drawn by MuPDF only".
    const char* how = look->mupdfShows && look->popplerShows ? "drawn unlike by the two renderers"
                      : look->mupdfShows                     ? "drawn by MuPDF only"
                      : look->popplerShows                   ? "drawn by poppler only"
                                                             : "blank in both renderers";
    return number + QStringLiteral(": ") + Tr(how);
}

}  // namespace

// The pages are chosen from m_report, not from the parameter, which has been moved from by then.
// One set of pages serves all columns, so each row of pictures compares the same page.
CandidatesView::CandidatesView(mendarix::FileReport report, const QString& thumbnailTool,
                               const mendarix::ToolLimits& limits, Prompts& prompts, QWidget* parent)
    : QDialog(parent), m_report(std::move(report)), m_strTool(thumbnailTool), m_limits(limits), m_prompts(prompts),
      m_pages(mendarix::TellingPages(m_report.candidates))
{
    setObjectName(QStringLiteral("candidatesView"));
    setWindowTitle(Tr("Candidates of %1").arg(FileName(m_report.source)));
    // Captions take the room the longest needs in every column, so that the
    // pictures of a page line up.
    for (const mendarix::CandidateAssessment& candidate : m_report.candidates)
        for (int page : m_pages)
            m_nCaptionHeight = std::max(m_nCaptionHeight, fontMetrics()
                                                              .boundingRect(QRect(0, 0, kColumnWidth, 1000),
                                                                            Qt::TextWordWrap, Caption(candidate, page))
                                                              .height());
    auto* row = new QWidget;
    auto* columns = new QHBoxLayout(row);
    for (std::size_t i = 0; i < m_report.candidates.size(); ++i) {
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
    const QSize room = (parent ? parent->screen() : screen())->availableSize() * 9 / 10;
    resize(whole.boundedTo(room));
    // Comes last because it walks m_pictures, which MakeColumn has just filled.
    DrawNextCandidate();
}

CandidatesView::~CandidatesView()
{
    EndDrawing();
}

// Appends its labels to the end of m_pictures, so it must be called once per candidate in
// ascending order for the index to match.
QWidget* CandidatesView::MakeColumn(std::size_t candidate)
{
    const mendarix::CandidateAssessment& assessed = m_report.candidates[candidate];
    auto* column = new QFrame;
    column->setObjectName(QStringLiteral("candidate"));
    column->setFixedWidth(kColumnWidth + 24);
    column->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(column);
    auto* name = new QLabel(FileName(assessed.path));
    name->setObjectName(QStringLiteral("candidateName"));
    name->setStyleSheet(QStringLiteral("font-weight: bold"));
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
        QString::fromStdString(mendarix::TranslatedText(mendarix::RecommendationReason(m_report.candidates)));
    // The room is measured with the bold font and the full recommendation, although only the first
    // candidate's label gets the text.
    mark->setFixedSize(kColumnWidth, QFontMetrics(bold)
                                         .boundingRect(QRect(0, 0, kColumnWidth, 1000), Qt::TextWordWrap, recommendation)
                                         .height());
    // The first candidate in the report is the one marked as recommended, so the order of the list
    // carries meaning.
    if (candidate == 0) {
        mark->setObjectName(QStringLiteral("recommendation"));
        mark->setText(recommendation);
        mark->setStyleSheet(QStringLiteral("color: #00803a"));
    }
    layout->addWidget(mark);
    m_pictures.emplace_back();
    for (int page : m_pages) {
        auto* caption = new QLabel(Caption(assessed, page));
        caption->setObjectName(QStringLiteral("caption"));
        caption->setWordWrap(true);
        caption->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        caption->setFixedSize(kColumnWidth, m_nCaptionHeight);
        auto* picture = new QLabel(kDrawing);
        picture->setObjectName(QStringLiteral("picture"));
        picture->setFixedSize(kPictureWidth, kPictureHeight);
        picture->setAlignment(Qt::AlignCenter);
        picture->setFrameShape(QFrame::Box);
        layout->addWidget(caption);
        layout->addWidget(picture);
        m_pictures.back().push_back(picture);
    }
    auto* figures = new QLabel(Figures(assessed));
    figures->setObjectName(QStringLiteral("figures"));
    figures->setWordWrap(true);
    figures->setFixedWidth(kColumnWidth);
    layout->addWidget(figures);
    layout->addStretch();
    const QString path = QString::fromStdString(assessed.path);
    auto* open = new QPushButton(Tr("Open"));
    open->setObjectName(QStringLiteral("open"));
    // m_open is read at the click, not when the column is built, because the caller sets it only
    // after the constructor has returned. The path is captured by value and does not depend on the
    // report staying as it is.
    connect(open, &QPushButton::clicked, this, [this, path] { m_open(QUrl::fromLocalFile(path)); });
    auto* show = new QPushButton(Tr("Show in folder"));
    show->setObjectName(QStringLiteral("showInFolder"));
    connect(show, &QPushButton::clicked, this, [this, path] {
        // When the item itself cannot be shown, its folder is opened instead.
        if (!m_showItem(path))
            m_open(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    });
    auto* keep = new QPushButton(Tr("Keep only this one"));
    keep->setObjectName(QStringLiteral("keepOnly"));
    // With a single candidate there is nothing to remove; KeepOnly sets this state again after a
    // removal.
    keep->setEnabled(m_report.candidates.size() > 1);
    connect(keep, &QPushButton::clicked, this, [this, candidate] { KeepOnly(candidate); });
    for (QPushButton* button : {open, show, keep})
        layout->addWidget(button);
    return column;
}

// One process per candidate, one after another, started by the launcher every
// tool of a run goes through (its own process group, the tools' memory and
// per-page limits, a time limit) and waited for on a thread of the view's: a
// candidate that takes long or hangs holds back only the pictures of those
// after it, never the window. What the thread learns comes back as queued
// calls, which a drawing ended since (a newer generation) ignores.
void CandidatesView::DrawNextCandidate()
{
    // Skips candidates whose labels are all settled, which lets KeepOnly restart from 0 without
    // drawing finished ones again.
    while (m_nDrawing < m_report.candidates.size() && Drawn(m_nDrawing))
        ++m_nDrawing;
    // A std::thread that is still joinable must not be assigned over, so the earlier one is joined
    // even though its work is over.
    if (m_drawer.joinable())
        m_drawer.join();   // it has told its end: nothing is left for it to do
    m_drawing = m_nDrawing < m_report.candidates.size() && m_drawn.isValid();
    if (!m_drawing)
        return;
    const std::size_t candidate = m_nDrawing;
    const int generation = m_generation;
    const std::string folder = m_drawn.filePath(QString::number(candidate)).toStdString();
    QDir().mkpath(QString::fromStdString(folder));
    // The tool gets the file, the target folder, the picture's width and height and then the page
    // indexes, which count from 0. The folder is named after the candidate's index, which keeps
    // equal page numbers of different candidates apart.
    std::vector<std::string> arguments{m_report.candidates[candidate].path, folder, std::to_string(kPictureWidth),
                                       std::to_string(kPictureHeight)};
    for (int page : m_pages)
        arguments.push_back(std::to_string(page));
    mendarix::ToolWait wait;
    wait.limits = m_limits;
    // Only the time limit is replaced; the other limits stay as the caller gave them.
    wait.limits.wallSeconds = kSecondsPerCandidate;
    wait.abortNow = [this] { return m_endDrawing.load(); };
    // The tool prints a page's number once its picture is written.
    wait.onLine = [this, candidate, generation](const std::string& line) {
        QMetaObject::invokeMethod(
            this, [this, candidate, generation, line] { TakeDrawnPicture(candidate, generation, line); },
            Qt::QueuedConnection);
    };
    // Cleared only after the join above, so an ended drawing cannot see the flag lowered and carry
    // on.
    m_endDrawing = false;
    // The thread works on copies of the arguments and limits, and the call it queues at the end is
    // its last act, which is why the next join is short.
    m_drawer = std::thread([this, candidate, generation, arguments, wait] {
        const mendarix::ChildEnd end = mendarix::RunChild(m_strTool.toStdString(), arguments, wait);
        const bool started = end.end != mendarix::ToolEnd::NotStarted;
        QMetaObject::invokeMethod(
            this, [this, candidate, generation, started] { CandidateDrawn(candidate, generation, started); },
            Qt::QueuedConnection);
    });
}

// Settles the labels that got no picture and moves on to the next candidate. The pictures were
// queued before this call, so those that were written are already in place.
void CandidatesView::CandidateDrawn(std::size_t candidate, int generation, bool started)
{
    if (generation != m_generation)
        return;
    // No tool: no pictures for any candidate.
    for (std::size_t i = started ? candidate : 0; i < (started ? candidate + 1 : m_pictures.size()); ++i)
        for (QLabel* picture : m_pictures[i])
            if (picture->pixmap().isNull())
                picture->setText(Tr("No picture"));
    if (!started) {
        m_drawing = false;
        return;
    }
    m_nDrawing = candidate + 1;
    DrawNextCandidate();
}

// True also for a candidate whose pictures all failed, since their text has changed; one left half
// drawn by EndDrawing answers false and is drawn again.
bool CandidatesView::Drawn(std::size_t candidate) const
{
    for (const QLabel* picture : m_pictures[candidate])
        if (picture->pixmap().isNull() && picture->text() == kDrawing)
            return false;
    return true;
}

void CandidatesView::TakeDrawnPicture(std::size_t candidate, int generation, const std::string& line)
{
    bool number = false;
    const int page = QString::fromStdString(line).trimmed().toInt(&number);
    const auto shown = std::find(m_pages.begin(), m_pages.end(), page);
    // Lines that are not a number, or that name a page not asked for, are passed over. The
    // generation is tested before m_pictures is used because the candidate's index may no longer
    // fit after a removal.
    if (generation != m_generation || !number || shown == m_pages.end())
        return;
    QPixmap picture(QString::fromStdString(
        mendarix::PicturePath(m_drawn.filePath(QString::number(candidate)).toStdString(), page)));
    if (!picture.isNull())
        m_pictures[candidate][static_cast<std::size_t>(shown - m_pages.begin())]->setPixmap(picture);
}

// Blocks until the tool's thread has ended, which the abort flag brings about. The generation goes
// up before the join, so calls queued while waiting already count as old. The destructor needs
// this too, because the thread uses the view's members.
void CandidatesView::EndDrawing()
{
    ++m_generation;   // what the drawing still tells is not listened to
    m_endDrawing = true;
    if (m_drawer.joinable())
        m_drawer.join();
    m_drawing = false;
}

void CandidatesView::KeepOnly(std::size_t candidate)
{
    // A copy, because the list it comes from is cut down below.
    const std::string kept = m_report.candidates[candidate].path;
    if (!m_prompts.Ask(Tr("Keep only %1 and remove the other candidates from its folder?")
                           .arg(FileName(kept))))
        return;
    // The tool must be done with the files before any is removed, and its thread gone before the
    // columns change.
    EndDrawing();
    std::vector<std::string> paths;
    for (const mendarix::CandidateAssessment& other : m_report.candidates)
        paths.push_back(other.path);
    const bool removed = mendarix::KeepOnlyCandidate(m_report.outputFolder, kept, paths);
    // What is gone leaves the view, whatever stayed (the folder says so).
    for (std::size_t i = m_report.candidates.size(); i-- > 0;) {
        if (i == candidate || QFileInfo::exists(QString::fromStdString(m_report.candidates[i].path)))
            continue;
        delete m_columns[i];   // not the column whose button was pressed: that one stays
        m_columns.erase(m_columns.begin() + static_cast<long>(i));
        // These are pointers to labels that were deleted along with the column, so they must go at
        // the same time.
        m_pictures.erase(m_pictures.begin() + static_cast<long>(i));
        m_report.candidates.erase(m_report.candidates.begin() + static_cast<long>(i));
    }
    for (QWidget* column : m_columns)
        column->findChild<QPushButton*>(QStringLiteral("keepOnly"))->setEnabled(m_columns.size() > 1);
    m_nDrawing = 0;
    DrawNextCandidate();
    // The owner hears of the new report before the message below, and also when some files could
    // not be removed.
    if (m_kept)
        m_kept(m_report);
    if (!removed)
        m_prompts.Message(Tr("Not every other candidate could be removed."));
}
