#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "jobs/FolderHelpers.h"
#include "ui/CandidatesView.h"
#include "ui/PageComparison.h"
#include "ui/PaceEstimate.h"
#include "ui/ProgressGrid.h"
#include "TestSupport.h"
#include "WindowFixture.h"

namespace {

// Lets the pictures come until the drawer is done (a guard against a hang
// only: a loaded machine may take long).
template <typename Drawer>
void WaitWhileDrawing(const Drawer& drawer)
{
    QElapsedTimer timer;
    timer.start();
    while (drawer.Drawing() && timer.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

// A candidate without the page shown says so, rather than showing no picture;
// where the candidates hold different numbers of pages the window says that
// page numbers may not match; a long name keeps both its ends in sight.
TEST(PageComparison, ACandidateWithoutThePageSaysSoAndDifferentCountsAreTold)
{
    mendarix::FileReport report;
    report.source = "/files/report.pdf";
    const std::string longName = "/out/REPORT.PDF/" + std::string(80, 'x') + "-report.pdf_salvage.pdf";
    for (const auto& [path, pages] : {std::pair<std::string, int>{longName, 3}, {"/out/REPORT.PDF/report.pdf", 1}}) {
        mendarix::CandidateAssessment candidate;
        candidate.path = path;
        candidate.assessed = true;
        candidate.pages = pages;
        report.candidates.push_back(candidate);
    }
    PageComparison comparison(report, {0, 2}, 1, ThumbnailTool{QStringLiteral("/nonexistent/mendarix-thumbnails"), {}, {}});
    const QList<QLabel*> pictures = comparison.findChildren<QLabel*>(QStringLiteral("picture"));
    ASSERT_EQ(pictures.size(), 2);
    EXPECT_EQ(pictures[1]->text(), QStringLiteral("No page 3: this candidate has 1"));
    EXPECT_TRUE(comparison.findChild<QLabel*>(QStringLiteral("pageCountsDiffer")));
    const QString name = comparison.findChildren<QLabel*>(QStringLiteral("candidateName"))[0]->text();
    EXPECT_TRUE(name.startsWith(QStringLiteral("xxx")) && name.endsWith(QStringLiteral("_salvage.pdf")) &&
                name.contains(QStringLiteral("…")))
        << name.toStdString();
    WaitWhileDrawing(comparison);
    EXPECT_EQ(pictures[0]->text(), QStringLiteral("No picture")) << "no tool to draw it";
    EXPECT_EQ(pictures[1]->text(), QStringLiteral("No page 3: this candidate has 1"));
}

// A locked file opened by the password typed: every tool sees its pages (both
// renderers of the assessment, the candidates view's pictures), and every
// candidate stays locked without it.
TEST_F(BuiltToolsFixture, ALockedFilesToolsAndPicturesSeeItThroughThePasswordGiven)
{
    mendarix::test::WriteFile(dir / "plain.pdf", mendarix::test::SoundPdf(2));
    ASSERT_EQ(mendarix::test::ExitCode("qpdf --encrypt sesame keeper 128 --use-aes=y -- " + dir / "plain.pdf " +
                                       dir / "locked.qpdf"),
              0);
    const std::string locked = mendarix::test::ReadFile(dir / "locked.qpdf");
    prompts.passwords = {PasswordAnswer{QStringLiteral("sesame"), false}};
    StartRun({File("locked.pdf", locked.substr(0, locked.rfind("xref")))});
    RunUntilCompleted();
    auto* grid = Find<ProgressGrid>("m_gridProgress");
    const mendarix::FileReport* report = grid->Model().ReportOf(0);
    ASSERT_TRUE(report);
    ASSERT_GE(report->candidates.size(), 3u);
    for (const mendarix::CandidateAssessment& candidate : report->candidates) {
        EXPECT_EQ(candidate.pages, 2) << candidate.path;
        EXPECT_EQ(mendarix::test::ExitCode("qpdf --show-npages " + candidate.path), 2) << candidate.path << ": locked";
    }
    EXPECT_TRUE(Cell(grid, 0, 1, Qt::ToolTipRole).toString().contains(QStringLiteral("shows 2 of 2 pages alike")));

    grid->setCurrentIndex(grid->model()->index(0, 1));
    QTest::keyClick(grid, Qt::Key_Return);
    auto* view = frame->findChild<CandidatesView*>(QStringLiteral("candidatesView"));
    ASSERT_TRUE(view);
    WaitWhileDrawing(*view);
    // Drawn through the password, a page shows its text: ink on the paper.
    const auto inked = [](const QPixmap& pixmap) {
        const QImage image = pixmap.toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    return true;
        return false;
    };
    const QList<QLabel*> pictures = view->findChildren<QLabel*>(QStringLiteral("picture"));
    ASSERT_FALSE(pictures.isEmpty());
    for (const QLabel* picture : pictures)
        EXPECT_TRUE(inked(picture->pixmap()));
    view->close();
}

// Enter on a finished row opens its candidates side by side: a column each,
// the recommended one first and marked, each with pictures of its pages drawn
// by the tool; Open reaches the desktop's program, and Keep only this one
// removes exactly the other candidates.
TEST_F(BuiltToolsFixture, TheCandidatesViewShowsEachCandidateAndKeepsOnlyTheOneChosen)
{
    RepairACutFile();
    auto* grid = Find<ProgressGrid>("m_gridProgress");
    QList<QUrl> opened;
    grid->m_open = [&](const QUrl& url) {
        opened << url;
        return true;
    };
    const mendarix::FileReport* report = grid->Model().ReportOf(0);
    ASSERT_TRUE(report);
    const std::vector<mendarix::CandidateAssessment> candidates = report->candidates;
    ASSERT_GE(candidates.size(), 3u);
    const std::string folder = report->outputFolder;
    mendarix::test::WriteFile(folder + "/notes.txt", "the user's");

    grid->setCurrentIndex(grid->model()->index(0, 1));
    QTest::keyClick(grid, Qt::Key_Return);
    auto* view = frame->findChild<CandidatesView*>(QStringLiteral("candidatesView"));
    ASSERT_TRUE(view);
    WaitWhileDrawing(*view);
    QList<QFrame*> columns = view->findChildren<QFrame*>(QStringLiteral("candidate"));
    ASSERT_EQ(columns.size(), static_cast<int>(candidates.size()));
    for (int i = 0; i < columns.size(); ++i) {
        EXPECT_EQ(columns[i]->findChild<QLabel*>(QStringLiteral("candidateName"))->text().toStdString(),
                  mendarix::FileNameOf(candidates[static_cast<std::size_t>(i)].path));
        const QList<QLabel*> pictures = columns[i]->findChildren<QLabel*>(QStringLiteral("picture"));
        ASSERT_EQ(pictures.size(), 2) << "two pages alike everywhere: the first and the last";
        for (const QLabel* picture : pictures)
            EXPECT_FALSE(picture->pixmap().isNull()) << "a picture of candidate " << i;
        EXPECT_EQ(columns[i]->findChild<QLabel*>(QStringLiteral("recommendation")) != nullptr, i == 0);
    }
    EXPECT_TRUE(columns[0]->findChild<QLabel*>(QStringLiteral("recommendation"))->text().startsWith(
        QStringLiteral("Recommended: shows 2 of 2 pages alike")));

    // A click on a picture shows that page of every candidate, large enough to
    // read; the keys go to the next telling page and zoom.
    QLabel* lastPage = columns[0]->findChildren<QLabel*>(QStringLiteral("picture"))[1];
    QTest::mouseClick(lastPage, Qt::LeftButton);
    auto* comparison = view->findChild<PageComparison*>(QStringLiteral("pageComparison"));
    ASSERT_TRUE(comparison);
    auto drawn = [&] {
        WaitWhileDrawing(*comparison);
        int pictures = 0;
        for (const QLabel* picture : comparison->findChildren<QLabel*>(QStringLiteral("picture")))
            pictures += !picture->pixmap().isNull() && picture->pixmap().width() > CandidatesView::kPictureWidth * 2;
        return pictures;
    };
    EXPECT_EQ(comparison->Page(), 1);
    EXPECT_EQ(drawn(), static_cast<int>(candidates.size()));
    QTest::keyClick(comparison, Qt::Key_Left);
    EXPECT_EQ(comparison->Page(), 0);
    const int width = comparison->PictureWidth();
    QTest::keyClick(comparison, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_GT(comparison->PictureWidth(), width);
    EXPECT_EQ(drawn(), static_cast<int>(candidates.size()));
    comparison->close();

    columns[1]->findChild<QPushButton*>(QStringLiteral("open"))->click();
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(candidates[1].path))});

    prompts.answers = {true};
    columns[1]->findChild<QPushButton*>(QStringLiteral("keepOnly"))->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(mendarix::test::Entries(folder),
              (std::vector<std::string>{mendarix::FileNameOf(candidates[1].path), "notes.txt"}));
    EXPECT_EQ(view->findChildren<QFrame*>(QStringLiteral("candidate")).size(), 1);
    ASSERT_EQ(grid->Model().ReportOf(0)->candidates.size(), 1u);
    emit grid->clicked(grid->model()->index(0, 3));
    EXPECT_EQ(opened.back(), QUrl::fromLocalFile(QString::fromStdString(candidates[1].path)))
        << "the row's link opens the one kept";
}

// A long file's rebuild is a quarter of its bar in seconds; its pages take
// the minutes after. The estimate follows the last half minute's pace.
TEST(PaceEstimate, TheRestAtTheLastHalfMinutesPaceOnceThereIsOne)
{
    PaceEstimate pace;
    pace.Add(1000, 0.10);
    EXPECT_FALSE(pace.Left()) << "too early to tell";
    pace.Add(10000, 0.25);   // the rebuild, in ten seconds
    EXPECT_EQ(pace.Left(), 30000) << "no half minute yet: the pace so far";
    for (int second = 11; second <= 60; ++second)
        pace.Add(second * 1000, 0.25 + 0.001 * (second - 10));   // then the pages, slowly
    EXPECT_EQ(pace.Left(), 700000) << "0.7 of the batch at 0.001 a second";
}
