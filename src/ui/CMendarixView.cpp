#include "ui/CMendarixView.h"
#include "ui/CandidatesView.h"
#include "ui/DesktopNotification.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <future>
#include <sys/statfs.h>
#include <unistd.h>

#include "settings/AppSettings.h"
#include "ui/Artwork.h"
#include "ui/FileListRules.h"
#include "jobs/FolderHelpers.h"
#include "ui/ProgressGrid.h"
#include "ui/Prompts.h"
#include "jobs/RepairJob.h"
#include "ui/Translate.h"

namespace {

const char* const kHintTexts[] = {
    mendarix::Key("\nClick Add File(s) to list PDF file(s) for repair operation.\nClick Repair to repair the listed file(s)."),
    mendarix::Key("\nPlease wait while the current process finishes…"),
    mendarix::Key("\nFile repair process is completed. Click Back button to repair more file(s) \nor click Finish button to exit "
        "the software."),
};

// Two stretches of text, each a start and an end cursor position; the character at the end
// position is not included.
struct BoldRanges {
    int ranges[2][2];
};

// The button names in the hint texts of steps 1 and 3, per language.
BoldRanges HintBoldRanges(int step, const QString& language)
{
    if (language == QLatin1String("French"))
        return step == 1 ? BoldRanges{{{13, 33}, {91, 101}}} : BoldRanges{{{62, 68}, {126, 134}}};
    if (language == QLatin1String("German"))
        return step == 1 ? BoldRanges{{{17, 37}, {107, 117}}} : BoldRanges{{{79, 85}, {160, 173}}};
    return step == 1 ? BoldRanges{{{6, 19}, {67, 73}}} : BoldRanges{{{40, 45}, {86, 92}}};
}

// Left edge and width of Add, Remove and Remove all, per language.
struct ButtonRow {
    int add[2], remove[2], removeAll[2];
};

// The numbers are a minimum, since LayOut widens and shifts the buttons when a text needs more.
// Each set leaves 20 pixels between neighbours: in English, Add ends at 14 + 90 = 104 and Remove
// starts at 124.
ButtonRow FileButtonRow(const QString& language)
{
    if (language == QLatin1String("French"))
        return {{14, 125}, {159, 143}, {322, 158}};
    if (language == QLatin1String("German"))
        return {{14, 130}, {164, 130}, {314, 145}};
    return {{14, 90}, {124, 105}, {249, 120}};
}

// Optical discs cannot take the repaired files.
bool IsOpticalDisc(const QString& folder)
{
    struct statfs info {};
    // A folder that cannot be examined counts as not optical; ChooseDestination still puts it
    // through its write test.
    if (::statfs(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    // The type of this field differs between platforms, so it is brought to one unsigned width
    // before it is compared.
    const auto type = static_cast<unsigned int>(info.f_type);
    return type == 0x9660 || type == 0x15013346;   // iso9660, udf
}

}  // namespace

CMendarixView::CMendarixView(Prompts& prompts, mendarix::JobFolders folders, QWidget* parent)
    : QWidget(parent), m_prompts(prompts), m_folders(std::move(folders))
{
    setObjectName(QStringLiteral("CMendarixView"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_headerBand = artwork::HeaderBand();
    m_headerTitle = artwork::HeaderTitle();
    m_footerBand = artwork::FooterBand();
    m_footerBadge = artwork::FooterBadge();

    m_richHint = new QTextEdit(this);
    m_richHint->setObjectName(QStringLiteral("m_richHint"));
    m_richHint->setReadOnly(true);
    m_richHint->setFrameShape(QFrame::NoFrame);
    // The hint sits on the footer's own light blue in every look, so its text
    // keeps its own dark blue too: a light look text would vanish there.
    QPalette hint = m_richHint->palette();
    hint.setColor(QPalette::Base, QColor(204, 228, 255));
    hint.setColor(QPalette::Text, QColor(21, 66, 139));
    m_richHint->setPalette(hint);
    m_richHint->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_listFiles = new QTreeWidget(this);
    m_listFiles->setObjectName(QStringLiteral("m_listFiles"));
    m_listFiles->setColumnCount(2);
    m_listFiles->setHeaderLabels({Tr("File Name"), Tr("File Size")});
    m_listFiles->setColumnWidth(0, 600);
    m_listFiles->setColumnWidth(1, 200);
    m_listFiles->setRootIsDecorated(false);
    m_listFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_listFiles->setAlternatingRowColors(false);

    m_btnRepair = MakeButton("m_btnRepair", mendarix::Key("Repair"), true);
    m_btnBack = MakeButton("m_btnBack", mendarix::Key("Back"), false);
    m_btnStop = MakeButton("m_btnStop", mendarix::Key("Stop"), true);
    m_btnFinish = MakeButton("m_btnFinish", mendarix::Key("Finish"), true);
    m_btnAdd = MakeButton("m_btnAdd", mendarix::Key("Add File(s)"), false, artwork::AddIcon());
    m_btnRemove = MakeButton("m_btnRemove", mendarix::Key("Remove File(s)"), false, artwork::RemoveIcon());
    m_btnRemoveAll = MakeButton("m_btnRemoveAll", mendarix::Key("Remove All File(s)"), false, artwork::RemoveAllIcon());
    connect(m_btnRepair, &QPushButton::clicked, this, &CMendarixView::OnRepair);
    connect(m_btnBack, &QPushButton::clicked, this, &CMendarixView::OnBack);
    connect(m_btnStop, &QPushButton::clicked, this, &CMendarixView::OnStop);
    connect(m_btnFinish, &QPushButton::clicked, this, &CMendarixView::OnFinish);
    connect(m_btnAdd, &QPushButton::clicked, this, &CMendarixView::OnAdd);
    connect(m_btnRemove, &QPushButton::clicked, this, &CMendarixView::OnRemove);
    connect(m_btnRemoveAll, &QPushButton::clicked, this, &CMendarixView::OnRemoveAll);

    m_richHint->setFont(m_listFiles->font());
    m_gridProgress = new ProgressGrid(this);
    m_gridProgress->setObjectName(QStringLiteral("m_gridProgress"));
    connect(m_gridProgress, &ProgressGrid::candidatesRequested, this, &CMendarixView::ShowCandidates);
    m_batchTicker = new QTimer(this);
    m_batchTicker->setInterval(1000);
    connect(m_batchTicker, &QTimer::timeout, this, &CMendarixView::UpdateBatchStatus);
    m_notify = NotifyDesktop;
    ShowPage();
}

namespace {

// The floor of 256 KiB, 262144 bytes, is also what a missing file weighs, as its size reads as 0.
// It keeps each weight above zero, so BatchFraction has a divisor as soon as there is one row.
constexpr qint64 kLeastWeight = 256 << 10;

// "1:05", "1:02:03".
QString Duration(qint64 milliseconds)
{
    const qint64 seconds = milliseconds / 1000;
    const QString minutesAndSeconds =
        QStringLiteral("%1:%2").arg(seconds / 60 % 60).arg(seconds % 60, 2, 10, QChar(u'0'));
    // From one hour on, the minutes are padded to two digits: 3723 seconds give "2:03" first,
    // which becomes "02:03" and then "1:02:03". Below an hour they stay unpadded, as in "1:05".
    return seconds < 3600 ? minutesAndSeconds
                          : QStringLiteral("%1:%2").arg(seconds / 3600).arg(minutesAndSeconds.rightJustified(5, u'0'));
}

}  // namespace

void CMendarixView::UpdateBatchStatus()
{
    QStringList parts;
    if (m_running && m_stopping)
        parts << Tr("Stopping…");
    if (m_running) {
        const BatchModel& rows = m_gridProgress->Model();
        const int total = rows.rowCount();
        int done = 0;
        for (int row = 0; row < total; ++row)
            done += rows.OutcomeOf(row) != mendarix::Outcome::Pending;
        const qint64 elapsed = m_runClock.elapsed();
        QString line = Tr("%1 of %2 files done, %3 elapsed").arg(done).arg(total).arg(Duration(elapsed));
        const double fraction = BatchFraction();
        m_pace.Add(elapsed, fraction);
        if (const std::optional<std::int64_t> left = m_pace.Left(); done < total && left)
            line += Tr(", about %1 left").arg(Duration(*left));
        parts << line;
    }
    if (m_handedOver > 0)
        parts << Tr("%1 file(s) handed over: listed for the next repair").arg(m_handedOver);
    emit batchStatus(parts.join(QStringLiteral("  |  ")));
}

double CMendarixView::BatchFraction() const
{
    double whole = 0, done = 0;
    const BatchModel& rows = m_gridProgress->Model();
    for (int row = 0; row < rows.rowCount() && row < static_cast<int>(m_weights.size()); ++row) {
        const double weight = m_weights[static_cast<std::size_t>(row)];
        whole += weight;
        done += rows.OutcomeOf(row) != mendarix::Outcome::Pending ? weight : weight * rows.Row(row).percent / 100.0;
    }
    return whole > 0 ? done / whole : 0.0;
}

void CMendarixView::NoteHandedOver(int files)
{
    m_handedOver += files;
    UpdateBatchStatus();
}

std::optional<std::string> CMendarixView::RestPassword()
{
    const std::lock_guard<std::mutex> hold(m_passwordsHeld);
    return m_restPassword;
}

std::string CMendarixView::PasswordGivenFor(int row)
{
    const std::lock_guard<std::mutex> hold(m_passwordsHeld);
    const auto given = m_rowPasswords.find(row);
    return given != m_rowPasswords.end() ? given->second : m_restPassword.value_or(std::string());
}

void CMendarixView::ShowCandidates(int row)
{
    const mendarix::FileReport* report = m_gridProgress->Model().ReportOf(row);
    if (!report || report->candidates.empty())
        return;
    ThumbnailTool tool{QString::fromStdString(m_folders.programFolder + mendarix::kThumbnailsTool),
                       app_settings::StoredToolLimits(), PasswordGivenFor(row)};
    auto* view = new CandidatesView(*report, std::move(tool), m_prompts, this);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->m_open = m_gridProgress->m_open;
    view->m_showItem = m_gridProgress->m_showItem;
    // The row takes what was kept while it still shows that file's folder (a
    // later run's rows are other files).
    view->m_kept = [grid = QPointer<ProgressGrid>(m_gridProgress), row](const mendarix::FileReport& kept) {
        const mendarix::FileReport* shown = grid ? grid->Model().ReportOf(row) : nullptr;
        if (shown && shown->outputFolder == kept.outputFolder)
            grid->Model().SetReport(row, kept);
    };
    view->show();
}

// AbortRun does nothing when no run is marked as going on, yet the thread of a finished run may
// still be winding down. The second wait covers that case, since a QThread must not be destroyed
// while it runs.
CMendarixView::~CMendarixView()
{
    // Should the view go while a run is busy, the run ends at once (its tools
    // too) before what it writes into goes.
    AbortRun();
    WaitForRunThread();
}

QPushButton* CMendarixView::MakeButton(const char* name, const char* text, bool blue, const QPixmap& icon)
{
    auto* button = new QPushButton(Tr(text), this);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(Tr(text));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(blue ? QStringLiteral("QPushButton { background: rgb(65,128,234); color: white; border: none; }"
                                                "QPushButton:hover { background: rgb(45,108,214); }")
                               : QStringLiteral("QPushButton { background: white; color: black; border: none; }"
                                                "QPushButton:hover { background: rgb(230,240,255); }"));
    // Only the three file buttons are given an image; the default argument is a null pixmap.
    if (!icon.isNull()) {
        button->setIcon(QIcon(icon));
        // The fixed widths of the file buttons leave little room beside the image.
        QFont font = button->font();
        font.setPointSizeF(font.pointSizeF() * 0.9);
        button->setFont(font);
    }
    return button;
}

void CMendarixView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayOut();
}

// Places every control from the current size, the hidden ones too, so a page change needs no new
// layout. The grid ends 70 pixels above the bottom edge and the list 80, which leaves the footer
// clear.
void CMendarixView::LayOut()
{
    const int w = width();
    const int h = height();
    m_richHint->setGeometry(75, h - 60, w - 335, 55);
    m_gridProgress->setGeometry(20, 90, w - 40, h - 160);
    m_listFiles->setGeometry(20, 115, w - 40, h - 195);
    // These three take turns in one place: Repair on the file page, Stop during a run and Finish
    // after it.
    for (QPushButton* button : {m_btnRepair, m_btnStop, m_btnFinish})
        button->setGeometry(w - 110, h - 45, 90, 30);
    m_btnBack->setGeometry(w - 210, h - 45, 90, 30);
    // Each language's place and width, widened where the text would not fit
    // (with the font at hand), the buttons after it moving along.
    const ButtonRow row = FileButtonRow(app_settings::StoredLanguage());
    int nextFree = 0;
    for (auto [button, place] : {std::pair{m_btnAdd, row.add}, std::pair{m_btnRemove, row.remove},
                                 std::pair{m_btnRemoveAll, row.removeAll}}) {
        // If Add needs 110 pixels in English instead of 90, the next free place is 14 + 110 + 4 =
        // 128, so Remove moves there from 124. At its own width the next free place is 108 and
        // Remove stays at 124.
        const int left = std::max(place[0], nextFree);
        const int width = std::max(place[1], button->sizeHint().width());
        button->setGeometry(left, 82, width, 30);
        nextFree = left + width + 4;
    }
}

void CMendarixView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int right = width();
    const int bottom = height();
    // The flat areas are painted first because the bands, the title and the badge are drawn over
    // them; the footer band starts 10 pixels above the light blue area and overlaps both.
    painter.fillRect(QRect(0, 78, right, bottom - 50 - 78), Qt::white);
    painter.fillRect(QRect(0, bottom - 50, right, 50), QColor(204, 228, 255));
    painter.drawPixmap(0, 0, m_headerBand);
    painter.drawPixmap(12, 0, m_headerTitle);
    // From x = 357 to the right edge the band is stretched to fill the rest, so the header spans a
    // window of any width.
    if (right > 357)
        painter.drawPixmap(QRect(357, 0, right - 357, m_headerBand.height()), m_headerBand);
    painter.drawPixmap(QRect(0, bottom - 60, right, m_footerBand.height()), m_footerBand);
    painter.drawPixmap(20, bottom - 53, m_footerBadge);
}

// Hides all page controls and then shows those of m_nPage. A call while m_nPage is 1 also starts a
// run, so it must not be used merely to refresh the progress page.
void CMendarixView::ShowPage()
{
    for (QWidget* control : std::initializer_list<QWidget*>{m_listFiles, m_gridProgress, m_btnRepair, m_btnBack,
                                                             m_btnStop, m_btnFinish, m_btnAdd, m_btnRemove,
                                                             m_btnRemoveAll})
        control->hide();
    if (m_nPage == 0) {
        for (QWidget* control : std::initializer_list<QWidget*>{m_btnRepair, m_listFiles, m_btnAdd, m_btnRemoveAll,
                                                                 m_btnRemove})
            control->show();
        SetHintText(1);
    } else if (m_nPage == 1) {
        m_gridProgress->show();
        m_btnStop->show();
        // Filling the grid waits for the event loop, so that the click is over and the page can
        // appear first.
        QTimer::singleShot(0, this, &CMendarixView::PrepareProgressPage);
        SetHintText(2);
    }
}

// The step runs from 1 to 3 and is not the page number: the progress page uses 2 while the run is
// on and 3 once it has ended.
void CMendarixView::SetHintText(int step)
{
    // The panel counts a CR LF pair as one character.
    QString text = Tr(kHintTexts[step - 1]);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_richHint->setPlainText(text);
    // The text of step 2 names no button, and HintBoldRanges would answer with the ranges of step
    // 3.
    if (step == 2)
        return;
    const BoldRanges bold = HintBoldRanges(step, app_settings::StoredLanguage());
    for (const auto& range : bold.ranges) {
        QTextCursor cursor(m_richHint->document());
        // Setting the start and then moving with the anchor kept selects the range, and merging
        // changes only the weight of that text.
        cursor.setPosition(range[0]);
        cursor.setPosition(range[1], QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setFontWeight(QFont::Bold);
        cursor.mergeCharFormat(format);
    }
}

QStringList CMendarixView::ListedPaths() const
{
    QStringList paths;
    for (int row = 0; row < m_listFiles->topLevelItemCount(); ++row)
        paths << m_listFiles->topLevelItem(row)->text(0);
    return paths;
}

// Paths that are not listable are dropped without a message and do not count for the network
// answer either. It does not look for duplicates; AddFiles does that before calling it.
bool CMendarixView::AppendToFileList(const QStringList& paths)
{
    // The paths go in after the listed ones, in the order given; the items are
    // made first and go in together, so a long list costs one pass.
    bool network = false;
    const QIcon icon = QFileIconProvider().icon(QFileIconProvider::File);
    QList<QTreeWidgetItem*> items;
    for (const QString& path : paths) {
        if (!mendarix::IsListablePdfPath(path.toStdString()))
            continue;
        network = network || IsNetworkPath(path);
        auto* item = new QTreeWidgetItem({path, FormatFileSize(path)});
        item->setIcon(0, icon);
        items << item;
    }
    m_listFiles->addTopLevelItems(items);
    return network;
}

void CMendarixView::OnAdd()
{
    if (m_bStarted)
        return;
    AddFiles(m_prompts.OpenPdfFiles(Tr("Select file(s) to repair")));
}

void CMendarixView::OnAddFolder()
{
    if (m_bStarted)
        return;
    const QString folder = m_prompts.ChooseFolder(Tr("Select a folder of PDF files to repair"), QString());
    if (!folder.isEmpty())
        AddFiles(PdfPathsIn({folder}));
}

// Plain files pass through as given, whatever their ending, because AppendToFileList filters them
// later. A folder without PDF files adds nothing.
QStringList PdfPathsIn(const QStringList& paths)
{
    QStringList files;
    for (const QString& path : paths) {
        if (!QFileInfo(path).isDir()) {
            files << path;
            continue;
        }
        for (const std::string& file : mendarix::PdfFilesUnder(QFile::encodeName(path).toStdString()))
            files << QFile::decodeName(QByteArray::fromStdString(file));
    }
    return files;
}

// Does not test m_bStarted, unlike the two commands, so files can be listed during a run. The grid
// took its rows at the start, so such files wait for the next one.
void CMendarixView::AddFiles(const QStringList& chosen)
{
    const QStringList listed = ListedPaths();
    QSet<QString> known(listed.begin(), listed.end());
    QStringList added;
    for (const QString& picked : chosen) {
        const QString path = CollapseDoubleSlashes(picked);
        if (known.contains(path)) {
            m_prompts.Message(path + Tr(" already exist in the list"));
            continue;
        }
        // Entering the path at once also catches a file that occurs twice in the same choice, not
        // only one already listed.
        known.insert(path);
        added << path;
    }
    if (AppendToFileList(added))
        m_prompts.Message(Tr("You are selecting the file from network. \r\nIt's advisable to copy the file to local "
                             "computer for better saving results "));
}

void CMendarixView::OnRemove()
{
    bool removed = false;
    const int count = m_listFiles->topLevelItemCount();
    // After a removal the next row moves up into the same index, so the index advances only past
    // rows that stay. With A and B selected out of A, B and C, index 0 is removed twice and C is
    // then stepped over.
    for (int index = 0; index < count && index < m_listFiles->topLevelItemCount();) {
        if (m_listFiles->topLevelItem(index)->isSelected()) {
            // Taking an item out of the tree hands its ownership to the caller, hence the delete.
            delete m_listFiles->takeTopLevelItem(index);
            removed = true;
        } else {
            ++index;
        }
    }
    if (!removed)
        m_prompts.Message(Tr("Please select file to remove."));
}

void CMendarixView::OnRemoveAll()
{
    if (m_listFiles->topLevelItemCount() == 0) {
        m_prompts.Message(Tr("No file to remove."));
        return;
    }
    if (m_prompts.Ask(Tr("Are you sure you want to remove all files?")))
        m_listFiles->clear();
}

// Returns the folder with a closing slash, or an empty string when the user cancelled or the
// folder was refused. OnRepair then stays on the file page with the list untouched.
QString CMendarixView::ChooseDestination()
{
    // The chooser opens where the last run's files went.
    QString folder = m_prompts.ChooseFolder(Tr("Please select the location to save the repaired file(s)."),
                                            app_settings::StoredLastDestination());
    if (folder.isEmpty())
        return QString();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // A folder that cannot take the files (an optical disc, or one this user
    // cannot write into) is refused now, not file by file during the run.
    if (IsOpticalDisc(folder) || ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0) {
        m_prompts.Message(Tr("Please provide appropriate path for saving repaired file(s)"));
        return QString();
    }
    // Stored only after the tests, so a refused folder is not offered the next time.
    app_settings::StoreLastDestination(folder);
    return folder;
}

void CMendarixView::OnRepair()
{
    if (m_bStarted)
        return;
    if (m_nPage == 0) {
        if (m_listFiles->topLevelItemCount() == 0) {
            m_prompts.Message(Tr("No file(s) added to repair."));
            return;
        }
        const QString destination = ChooseDestination();
        if (destination.isEmpty())
            return;
        m_destination = destination;
    }
    m_nPage = (m_nPage + 1) % 3;
    m_bStarted = true;
    ShowPage();
}

void CMendarixView::PrepareProgressPage()
{
    m_btnBack->hide();
    m_btnRepair->hide();
    m_btnStop->show();
    m_runFiles.clear();
    for (int row = 0; row < m_listFiles->topLevelItemCount(); ++row)
        m_runFiles.push_back(m_listFiles->topLevelItem(row)->text(0).toStdString());
    m_gridProgress->Model().SetFiles(m_runFiles);
    QTimer::singleShot(0, this, &CMendarixView::RunRepairJob);
}

void CMendarixView::RunRepairJob()
{
    WaitForRunThread();   // the thread of the run before, already past its end
    mendarix::RepairJob::Hooks hooks;
    hooks.runFinished = [this] { QMetaObject::invokeMethod(this, &CMendarixView::FinishRun, Qt::QueuedConnection); };
    // A file's share of the batch is its size; the smallest still cost the tools' start.
    m_weights.clear();
    for (const std::string& file : m_runFiles)
        m_weights.push_back(
            static_cast<double>(std::max<qint64>(kLeastWeight, QFileInfo(QString::fromStdString(file)).size())));
    // The batch runs on a thread of its own; what it says of the rows reaches
    // the grid through queued calls, so the window repaints and answers all along.
    hooks.rowChanged = [this](int row, const mendarix::FileRow& shown) {
        QMetaObject::invokeMethod(
            m_gridProgress, [grid = m_gridProgress, row, shown] { grid->SetRow(row, shown); }, Qt::QueuedConnection);
    };
    hooks.fileReported = [this](int row, const mendarix::FileReport& report) {
        QMetaObject::invokeMethod(
            this,
            [this, row, report] {
                m_gridProgress->Model().SetReport(row, report);
                UpdateBatchStatus();
            },
            Qt::QueuedConnection);
    };
    // A file that needs a password: asked on the window's thread, one question
    // at a time, while its worker waits; an abort ends the wait unanswered.
    // One given for the rest of the batch is tried first, also on a file whose
    // worker was already waiting for its turn to ask.
    {
        const std::lock_guard<std::mutex> hold(m_passwordsHeld);
        m_restPassword.reset();
        m_rowPasswords.clear();
    }
    hooks.askPassword = [this, files = m_runFiles](int row, bool wrongBefore) -> std::optional<std::string> {
        const std::lock_guard<std::mutex> oneAtATime(m_passwordQuestion);
        if (std::optional<std::string> rest = RestPassword(); rest && !wrongBefore)
            return rest;
        auto answer = std::make_shared<std::promise<std::optional<PasswordAnswer>>>();
        std::future<std::optional<PasswordAnswer>> answered = answer->get_future();
        const QString file = QString::fromStdString(files.at(static_cast<std::size_t>(row)));
        QMetaObject::invokeMethod(
            this,
            [this, answer, file, wrongBefore] {
                answer->set_value(m_running && !m_stopping ? m_prompts.AskPassword(file, wrongBefore) : std::nullopt);
            },
            Qt::QueuedConnection);
        while (answered.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
            if (m_job->AbortRequested())
                return std::nullopt;
        const std::optional<PasswordAnswer> given = answered.get();
        if (!given)
            return std::nullopt;
        const std::string password = given->password.toStdString();
        {
            const std::lock_guard<std::mutex> hold(m_passwordsHeld);
            m_rowPasswords[row] = password;
            if (given->forTheRest)
                m_restPassword = password;
        }
        if (given->forTheRest)
            m_job->SetPassword(password);
        return password;
    };
    m_job = std::make_unique<mendarix::RepairJob>(m_folders, hooks);
    m_job->SetDestination(m_destination.toStdString());
    m_job->SetToolLimits(app_settings::StoredToolLimits());
    // Several files at once, as the command line works; the rows each belong to
    // one worker, and output folders are named as one worker would name them.
    m_job->SetWorkers(app_settings::StoredWorkers());
    m_running = true;
    m_stopping = false;
    m_pace.Clear();
    m_handedOver = 0;
    m_runClock.start();
    m_batchTicker->start();
    UpdateBatchStatus();
    m_runThread.reset(QThread::create([job = m_job.get(), files = m_runFiles] { job->RunRepairJob(files); }));
    m_runThread->start();
}

void CMendarixView::FinishRun()
{
    m_running = false;
    m_batchTicker->stop();
    UpdateBatchStatus();
    if (m_quitting)
        return;   // the window is closing: no completion dialog
    m_btnFinish->show();
    m_btnBack->show();
    m_btnStop->hide();
    int repaired = 0, failed = 0, notProcessed = 0;
    for (int row = 0; row < m_gridProgress->RowCount(); ++row) {
        const mendarix::Outcome outcome = m_gridProgress->Model().OutcomeOf(row);
        ++(outcome == mendarix::Outcome::Pending || outcome == mendarix::Outcome::Stopped ? notProcessed
           : mendarix::IsRepaired(outcome)                                                  ? repaired
                                                                                              : failed);
    }
    // A stopped run also says how many files it never came to.
    const QString summary =
        notProcessed == 0
            ? Tr("%1 file(s) repaired, %2 failed").arg(repaired).arg(failed)
            : Tr("%1 file(s) repaired, %2 failed, %3 not processed").arg(repaired).arg(failed).arg(notProcessed);
    // A long run told on the desktop too, when the user turned to other work meanwhile.
    if (m_notify && m_runClock.elapsed() >= m_notifyAfterSeconds * 1000LL && !window()->isActiveWindow())
        m_notify(summary);
    SetHintText(3);   // the band says the run is over while the dialog is up
    m_prompts.ShowCompletion(m_destination, summary);
}

// Harmless without a thread, and it blocks the caller until the run has returned. The hooks queue
// their calls rather than wait for answers, so blocking the window's thread here does not hold
// them up.
void CMendarixView::WaitForRunThread()
{
    if (m_runThread)
        m_runThread->wait();
    m_runThread.reset();
}

bool CMendarixView::IsBusy() const
{
    return m_running;
}

void CMendarixView::AbortRun()
{
    if (!m_job || !m_running)
        return;
    m_quitting = true;
    m_job->RequestStop(mendarix::StopKind::EndNow);
    WaitForRunThread();
    m_running = false;
}

void CMendarixView::OnBack()
{
    m_nPage -= 1;
    m_bStarted = false;
    ShowPage();
}

// The work under way ends within seconds: its tools are ended, the image
// writer stops between two pages, what is half made is removed and what was
// finished stays; the files not reached stay Pending. Until the run is over the
// status says it is stopping.
void CMendarixView::OnStop()
{
    if (!m_prompts.Ask(Tr("Are you sure you want to stop the saving process?")))
        return;
    m_btnStop->hide();
    if (!m_job || !m_running)
        return;
    m_stopping = true;
    UpdateBatchStatus();
    m_job->RequestStop(mendarix::StopKind::EndNow);
}

// The close is left to the event loop so that the window, and this view with it, is not taken down
// inside the button's own click.
void CMendarixView::OnFinish()
{
    if (QWidget* top = window())
        QTimer::singleShot(0, top, &QWidget::close);
}
