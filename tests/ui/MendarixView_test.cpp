#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <deque>
#include <sys/stat.h>

#include "settings/AppSettings.h"
#include "app/CMainFrame.h"
#include "ui/CMendarixView.h"
#include "ui/CandidatesView.h"
#include "ui/PageComparison.h"
#include "ui/FileListRules.h"
#include "jobs/FolderHelpers.h"
#include "PdfFixtures.h"
#include "localization/SettingsKeys.h"
#include "ui/ProgressGrid.h"
#include "ui/Prompts.h"
#include "ChildSupport.h"
#include "ScriptedPrompts.h"
#include "WindowFixture.h"
#include "localization/StringCatalog.h"
#include "TestSupport.h"

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

TEST(FormatFileSize, RoundsAboveHalfAKibibyte)
{
    mendarix::test::TempDir dir;
    // Sizes are rounded to whole KB and exactly half goes down: 1536 bytes are 1.5 KB and give "1
    // KB", one byte more gives "2 KB". 400 bytes (0.39) give "0 KB", 600 (0.59) give "1 KB".
    for (auto [bytes, text] : std::vector<std::pair<int, const char*>>{
             {0, "0 KB"}, {400, "0 KB"}, {600, "1 KB"}, {1536, "1 KB"}, {1537, "2 KB"}}) {
        mendarix::test::WriteFile(dir / "f.pdf", std::string(static_cast<std::size_t>(bytes), 'x'));
        EXPECT_EQ(FormatFileSize(QString::fromStdString(dir / "f.pdf")), QString::fromLatin1(text)) << bytes;
    }
    // A file that is not there reads like an empty one; the caller gets no separate sign of
    // failure.
    EXPECT_EQ(FormatFileSize(QString::fromStdString(dir / "missing.pdf")), QStringLiteral("0 KB"));
    // A FIFO is never opened (that would wait for a writer for good): 0 KB at once.
    ASSERT_EQ(::mkfifo((dir / "fifo.pdf").c_str(), 0600), 0);
    EXPECT_EQ(FormatFileSize(QString::fromStdString(dir / "fifo.pdf")), QStringLiteral("0 KB"));
}

// Opening a file with the desktop's program for it: when xdg-open finds none
// (it exits 3 after it started), the user is told, with the path.
TEST(OpenExternally, NoProgramToOpenWithIsToldWithThePath)
{
    mendarix::test::TempDir dir;
    // qputenv changes PATH for the whole process, so the old value is kept here and put back at
    // the end for the tests that follow.
    const QByteArray path = qgetenv("PATH");
    ScriptedPrompts prompts;
    // A pointer to a local object is handed over, so it must be reset to nullptr before this test
    // returns.
    SetOpenFailurePrompts(&prompts);
    // The failing round comes first: the one message it leaves must still be the only one after
    // the successful round.
    for (const int exitCode : {3, 0}) {
        mendarix::test::WriteFile(dir / "xdg-open", "#!/bin/sh\necho \"$1\" >> \"$(dirname \"$0\")/asked\"\nexit " +
                                                        std::to_string(exitCode) + "\n");
        ::chmod((dir / "xdg-open").c_str(), 0755);
        // The temporary folder goes in front so that this script is found before a real xdg-open.
        // It is built from the saved PATH each time, so the prefix does not pile up.
        qputenv("PATH", QByteArray::fromStdString(dir.Path()) + ":" + path);
        // True in both rounds, exit code 3 included: the result only tells that the program was
        // started. Its failure arrives later through the prompts.
        EXPECT_TRUE(OpenExternally(QUrl::fromLocalFile(QStringLiteral("/reports/Report.pdf"))));
        if (exitCode == 3) {
            // QTRY keeps processing events while it waits, which lets the end of the child process
            // be noticed.
            QTRY_COMPARE_WITH_TIMEOUT(prompts.messages.size(), 1, 60000);
        } else {
            // The count is 2 because the file still holds the line from the first round. A message
            // that must not come cannot be waited for, hence the fixed pause after this.
            QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(mendarix::test::ReadFile(dir / "asked")).count(u'\n'), 2,
                                      60000);
            QTest::qWait(500);   // its end told, had it failed
        }
    }
    qputenv("PATH", path);
    SetOpenFailurePrompts(nullptr);
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("Unable to open: /reports/Report.pdf")})
        << "only the open that found no program is told";
    // The script gets a plain path, not a file URL.
    EXPECT_EQ(mendarix::test::ReadFile(dir / "asked"), "/reports/Report.pdf\n/reports/Report.pdf\n");
}

TEST_F(ViewFixture, AddListsPdfsInTheOrderChosenAndRefusesDuplicates)
{
    Open();
    const QString a = File("a.pdf"), b = File("b.PDF"), c = File("c.pdf");
    // notes.txt is refused for its ending, not for being absent: another test lists a missing.pdf
    // that is never written. The ending of b.PDF shows that upper case is accepted.
    prompts.files = {{a, b, QString::fromStdString(dir / "notes.txt")}};
    Find("m_btnAdd")->click();
    EXPECT_EQ(Listed(), (QStringList{a, b})) << "the text file is not listed";

    // The doubled slash names the same file with a different string. It has to be listed in its
    // plain form, or a later comparison with c.pdf would miss the duplicate.
    QString doubled = c;
    doubled.replace(QStringLiteral("/c.pdf"), QStringLiteral("//c.pdf"));
    prompts.files = {{a, doubled}};
    Find("m_btnAdd")->click();
    EXPECT_EQ(Listed(), (QStringList{a, b, c})) << "new files after the listed ones";
    // Only the duplicate is reported, and it does not hold back the new file chosen along with it.
    EXPECT_EQ(prompts.messages, QStringList{a + QStringLiteral(" already exist in the list")});

    prompts.files = {{}};   // cancelled: nothing changes
    Find("m_btnAdd")->click();
    EXPECT_EQ(Listed(), (QStringList{a, b, c}));
    EXPECT_EQ(Find<QTreeWidget>("m_listFiles")->topLevelItem(0)->text(1), QStringLiteral("0 KB"));
}

TEST_F(ViewFixture, RemoveSelectedRemoveAllAndTheirRefusals)
{
    Open();
    // On an empty list both buttons give a message, and Remove All asks no question; the question
    // count at the end relies on that.
    Find("m_btnRemove")->click();
    Find("m_btnRemoveAll")->click();
    EXPECT_EQ(prompts.messages, (QStringList{QStringLiteral("Please select file to remove."),
                                              QStringLiteral("No file to remove.")}));

    QStringList five;
    for (const char* name : {"1.pdf", "2.pdf", "3.pdf", "4.pdf", "5.pdf"})
        five << File(name);
    prompts.files = {five};
    Find("m_btnAdd")->click();
    auto* list = Find<QTreeWidget>("m_listFiles");
    // The selection has gaps on purpose. Once row 0 is gone, old row 2 sits at index 1, so
    // removing by stale row numbers would take the wrong files.
    for (int row : {0, 2, 3})
        list->topLevelItem(row)->setSelected(true);
    Find("m_btnRemove")->click();
    EXPECT_EQ(Listed(), (QStringList{five[1], five[4]})) << "listed 1 2 3 4 5; rows 0, 2 and 3 go";

    // Answers are used up in order: No leaves both files listed, Yes empties the list.
    prompts.answers = {false, true};
    Find("m_btnRemoveAll")->click();
    EXPECT_EQ(Listed().size(), 2);
    Find("m_btnRemoveAll")->click();
    EXPECT_TRUE(Listed().isEmpty());
    EXPECT_EQ(prompts.questions.count(QStringLiteral("Are you sure you want to remove all files?")), 2);
}

TEST_F(ViewFixture, RepairNeedsFilesAndADestination)
{
    Open();
    Find("m_btnRepair")->click();
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("No file(s) added to repair.")});
    prompts.files = {{File("a.pdf")}};
    Find("m_btnAdd")->click();
    Find("m_btnRepair")->click();   // the folder chooser is cancelled
    // A cancelled chooser must leave no trace: still the list page, and no run marked as started.
    EXPECT_EQ(View().m_nPage, 0);
    EXPECT_FALSE(View().m_bStarted);
    EXPECT_TRUE(Find<QTreeWidget>("m_listFiles")->isVisible());
    // A folder that cannot take the files (gone meanwhile, read-only) is refused
    // before the run, not file by file.
    prompts.folders = {QString::fromStdString(dir / "gone")};
    Find("m_btnRepair")->click();
    EXPECT_EQ(prompts.messages.last(), QStringLiteral("Please provide appropriate path for saving repaired file(s)"));
    EXPECT_EQ(View().m_nPage, 0);
}

TEST_F(ViewFixture, AWholeRunMarksEveryRowAndBackReturnsToTheList)
{
    Open();
    const std::string pdf = mendarix::test::SoundPdf(2);
    const QString good = File("good.pdf", pdf.substr(0, pdf.rfind("xref")));
    const QString empty = File("empty.pdf", "%PDF-1.4\n1 0 obj\n<< >>\nendobj\n");
    const QString missing = QString::fromStdString(dir / "missing.pdf");
    prompts.files = {{good, empty, missing}};
    Find("m_btnAdd")->click();
    mendarix::CreateFolder(dir / "out");
    prompts.folders = {QString::fromStdString(dir / "out")};
    Find("m_btnRepair")->click();
    EXPECT_TRUE(Find<ProgressGrid>("m_gridProgress")->isVisible());
    RunUntilCompleted();

    auto* grid = Find<ProgressGrid>("m_gridProgress");
    ASSERT_EQ(grid->RowCount(), 3);
    struct Expect {
        QString source, status, link;
        QColor colour;
        QString end;   // what the progress cell says: one with the outcome
    } rows[] = {
        {good, QStringLiteral("Done"), QString::fromStdString(dir / "out/GOOD.PDF"), QColor(0, 255, 0), QStringLiteral("Done")},
        {empty, QStringLiteral("No data found"), QString(), QColor(255, 0, 0), QStringLiteral("Fail")},
        {missing, QStringLiteral("Unable to open source file"), QString(), QColor(255, 0, 0), QStringLiteral("Fail")},
    };
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(CellText(grid, row, 0), rows[row].source);
        EXPECT_EQ(CellText(grid, row, 1), rows[row].status);
        EXPECT_EQ(CellText(grid, row, 3), rows[row].link);
        EXPECT_EQ(Cell(grid, row, 1, Qt::ForegroundRole).value<QColor>(), rows[row].colour);
        EXPECT_EQ(Cell(grid, row, 2, BatchModel::kEndRole).toString(), rows[row].end);
    }
    EXPECT_TRUE(mendarix::test::Exists(dir / "out/GOOD.PDF/good.pdf"));
    EXPECT_EQ(prompts.completions, QStringList{QString::fromStdString(dir / "out/")});

    // The link opens the recommended file; the row's menu shows it in its
    // folder or opens the folder. A failed row has neither.
    QList<QUrl> opened;
    QStringList shown;
    grid->m_open = [&](const QUrl& url) { opened << url; return true; };
    grid->m_showItem = [&](const QString& path) { shown << path; return true; };
    const QString recommended = QString::fromStdString(dir / "out/GOOD.PDF/good.pdf");
    emit grid->clicked(grid->model()->index(0, 3));
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(recommended)});
    QMenu* menu = grid->RowMenu(0);
    ASSERT_NE(menu, nullptr);
    menu->findChild<QAction*>(QStringLiteral("showInFolder"))->trigger();
    EXPECT_EQ(shown, QStringList{recommended});
    menu->findChild<QAction*>(QStringLiteral("openFolder"))->trigger();
    EXPECT_EQ(opened.last(), QUrl::fromLocalFile(QString::fromStdString(dir / "out/GOOD.PDF")));
    EXPECT_EQ(grid->RowMenu(1), nullptr);
    EXPECT_TRUE(Find("m_btnBack")->isVisible());
    EXPECT_TRUE(Find("m_btnFinish")->isVisible());
    EXPECT_FALSE(Find("m_btnStop")->isVisible());
    EXPECT_TRUE(Find<QTextEdit>("m_richHint")->toPlainText().contains(QStringLiteral("Click Back button")));
    EXPECT_FALSE(View().IsBusy());

    Find("m_btnBack")->click();
    EXPECT_EQ(View().m_nPage, 0);
    EXPECT_EQ(Listed(), (QStringList{good, empty, missing}));
    EXPECT_TRUE(Find<QTreeWidget>("m_listFiles")->isVisible());
    // The next folder chooser opens where this run's files went (a setting).
    Find("m_btnRepair")->click();   // cancelled
    EXPECT_EQ(prompts.folderStarts.last(), QString::fromStdString(dir / "out/"));
}

TEST_F(ViewFixture, FilesHandedOverAfterTheListWasTakenWaitForTheNextRun)
{
    Open();
    const std::string pdf = mendarix::test::SoundPdf(2);
    StartRun({File("first.pdf", pdf)});
    RunUntilCompleted();
    const QString later = File("later.pdf", pdf);
    // The run is over but the progress page is still showing. The file is announced in the status
    // bar and appears in the list after Back.
    frame->TakeHandedOverFiles({later});
    EXPECT_EQ(frame->statusBar()->currentMessage(),
              QStringLiteral("1 file(s) handed over: listed for the next repair"));
    Find("m_btnBack")->click();
    EXPECT_TRUE(Listed().contains(later));
}

TEST_F(ViewFixture, ARowsToolTipNamesTheCandidatesItsToolsSkipped)
{
    // A renderer that never ends, and the time limit from the settings file.
    QSettings(app_settings::SettingsFilePath(), QSettings::IniFormat).setValue(mendarix::settings::kToolTimeout, 1);
    Open();
    PlaceTools("sleep 60\n");
    const std::string pdf = mendarix::test::SoundPdf(2);
    StartRun({File("good.pdf", pdf.substr(0, pdf.rfind("xref")))});
    RunUntilCompleted();
    QSettings(app_settings::SettingsFilePath(), QSettings::IniFormat).remove(mendarix::settings::kToolTimeout);

    auto* grid = Find<ProgressGrid>("m_gridProgress");
    EXPECT_EQ(CellText(grid, 0, 1), QStringLiteral("Done"));
    // The rebuild is the only candidate: recommended without being assessed.
    // Then what the repair met, counted, the first few with their codes.
    const QString notes = QStringLiteral("Recommended: good.pdf, not assessed\n  the only candidate\n"
                                         "Diagnostics: 4\n"
                                         "  [tool-time-limit] good.pdf_image_Rep.pdf: skipped: its tool ran past the time limit\n"
                                         "  [not-tried] good.pdf_Rep1.pdf: not tried: its input did not render\n"
                                         "  [tool-time-limit] good.pdf_image2_Rep.pdf: skipped: its tool ran past the time limit\n"
                                         "good.pdf_image_Rep.pdf: skipped: its tool ran past the time limit\n"
                                         "good.pdf_Rep1.pdf: not tried: its input did not render\n"
                                         "good.pdf_image2_Rep.pdf: skipped: its tool ran past the time limit\n"
                                         "good.pdf_Rep2.pdf: not tried: its input did not render");
    for (int column : {1, 3})
        EXPECT_EQ(Cell(grid, 0, column, Qt::ToolTipRole).toString(), notes);
    EXPECT_EQ(Cell(grid, 0, 0, Qt::ToolTipRole).toString(), QString::fromStdString(dir / "good.pdf") + u'\n' + notes)
        << "the source cell gives the whole path first";
    EXPECT_EQ(prompts.summaries, QStringList{QStringLiteral("1 file(s) repaired, 0 failed")});
}

TEST_F(BuiltToolsFixture, ARowsToolTipRecommendsACandidateAndSaysWhy)
{
    RepairACutFile();
    const QString toolTip = Cell(Find<ProgressGrid>("m_gridProgress"), 0, 1, Qt::ToolTipRole).toString();
    EXPECT_TRUE(toolTip.startsWith(QStringLiteral("Recommended: good.pdf, 2 pages, 2 alike in both renderers\n"
                                                  "  shows 2 of 2 pages alike in both renderers and keeps its text")))
        << toolTip.toStdString();
}

TEST_F(ViewFixture, RowsChangeWhileTheRunGoesOnBehindTheWindow)
{
    // A renderer that takes a second per file keeps the run going while the
    // window's thread looks at the grid; one worker, one file after the other.
    UseWorkers(1);
    Open();
    PlaceTools("sleep 1\n");
    const std::string pdf = mendarix::test::SoundPdf(2);
    StartRun({File("one.pdf", pdf), File("two.pdf", pdf)});

    auto* grid = Find<ProgressGrid>("m_gridProgress");
    QStringList seenWhileRunning;
    QElapsedTimer timer;
    timer.start();
    while (prompts.completions.isEmpty() && timer.elapsed() < 600000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (prompts.completions.isEmpty() && !seenWhileRunning.contains(CellText(grid, 0, 1)))
            seenWhileRunning << CellText(grid, 0, 1);
    }
    ASSERT_FALSE(prompts.completions.isEmpty());
    EXPECT_FALSE(seenWhileRunning.filter(QStringLiteral("Image of the rebuild")).isEmpty())
        << "the tool phase shows which candidate is made: " << seenWhileRunning.join(u'|').toStdString();
    EXPECT_TRUE(seenWhileRunning.contains(QStringLiteral("Done"))) << "the first row is finished while the second runs";
    EXPECT_EQ(CellText(grid, 1, 1), QStringLiteral("Done"));
    EXPECT_FALSE(View().IsBusy());
}

// The status bar tells the whole batch while it runs and "Ready" only when
// idle; a run that ends while another window is active is told on the desktop.
TEST_F(ViewFixture, TheStatusBarTellsTheBatchAndADesktopNotificationItsEnd)
{
    UseWorkers(1);
    Open();
    PlaceTools("sleep 1\n");
    QStringList notified;
    View().m_notify = [&](const QString& summary) { notified << summary; };
    View().m_notifyAfterSeconds = 0;
    QWidget elsewhere;
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    const std::string pdf = mendarix::test::SoundPdf(2);
    StartRun({File("one.pdf", pdf), File("two.pdf", pdf)});
    QStringList seen;
    QElapsedTimer timer;
    timer.start();
    while (prompts.completions.isEmpty() && timer.elapsed() < 600000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (View().IsBusy() && !seen.contains(frame->statusBar()->currentMessage()))
            seen << frame->statusBar()->currentMessage();
    }
    ASSERT_FALSE(prompts.completions.isEmpty());
    EXPECT_FALSE(seen.contains(QStringLiteral("Ready")));
    EXPECT_FALSE(seen.filter(QRegularExpression(QStringLiteral("^0 of 2 files done, 0:0\\d elapsed$"))).isEmpty())
        << seen.join(u'|').toStdString();
    EXPECT_FALSE(seen.filter(QRegularExpression(QStringLiteral("^1 of 2 files done, \\d+:\\d\\d elapsed")))
                     .isEmpty())
        << seen.join(u'|').toStdString();
    // The rest is estimated once the run has gone a few seconds.
    EXPECT_FALSE(seen.filter(QRegularExpression(QStringLiteral("^[01] of 2 files done, 0:0[3-9] elapsed, about \\d+:\\d\\d left$")))
                     .isEmpty())
        << seen.join(u'|').toStdString();
    EXPECT_EQ(frame->statusBar()->currentMessage(), QStringLiteral("Ready"));
    EXPECT_EQ(notified, QStringList{QStringLiteral("2 file(s) repaired, 0 failed")});

    // A status the column cannot hold is given whole in its tooltip.
    auto* grid = Find<ProgressGrid>("m_gridProgress");
    QStyleOptionViewItem option;
    option.initFrom(grid);
    option.rect = grid->visualRect(grid->model()->index(0, 1));
    const QModelIndex status = grid->model()->index(0, 1);
    EXPECT_FALSE(StatusDelegate::ToolTip(option, status).startsWith(QStringLiteral("Done")));
    option.rect.setWidth(20);
    EXPECT_TRUE(StatusDelegate::ToolTip(option, status).startsWith(QStringLiteral("Done")));
}

// Stop ends the work under way, however long it would take: the renderer is
// ended, nothing half made is kept, the rebuild already finished stays, and the
// next file is never started. Until the run is over the status says it stops.
TEST_F(ViewFixture, StopEndsTheWorkUnderWayAndKeepsWhatWasFinished)
{
    UseWorkers(1);   // files one after another, so that one is current
    Open();
    // A renderer that would outlast the test (and the tools' own limit).
    PlaceTools("echo $$ > '" + dir / "tool.pid" + "'\nexec sleep 3000\n");
    const QString big = File("big.pdf", mendarix::test::SoundPdf(20));
    const QString second = File("second.pdf", mendarix::test::SoundPdf(2));
    prompts.answers = {false, true};   // the first Stop is taken back, the second stands
    QStringList statuses;
    QObject::connect(&View(), &CMendarixView::batchStatus, frame.get(), [&](const QString& text) { statuses << text; });
    auto* grid = Find<ProgressGrid>("m_gridProgress");
    bool pressed = false;
    OnRowShown(grid, frame.get(), [&](int, const QString& status) {
        if (pressed || !status.startsWith(QStringLiteral("Image of the source")))
            return;
        pressed = true;
        Find("m_btnStop")->click();
        Find("m_btnStop")->click();
    });
    StartRun({big, second});
    RunUntilCompleted();
    EXPECT_EQ(prompts.questions.size(), 2);
    EXPECT_FALSE(mendarix::test::ProcessAlive(dir / "tool.pid"));
    EXPECT_TRUE(std::any_of(statuses.begin(), statuses.end(),
                            [](const QString& text) { return text.startsWith(QStringLiteral("Stopping…")); }));
    EXPECT_EQ(CellText(grid, 0, 1), QStringLiteral("Stopped"));
    EXPECT_EQ(CellText(grid, 1, 1), QStringLiteral("Pending.."));
    EXPECT_EQ(mendarix::test::Entries(dir / "out/BIG.PDF"), std::vector<std::string>{"big.pdf"});
    EXPECT_FALSE(mendarix::test::Exists(dir / "out/SECOND.PDF"));
    EXPECT_FALSE(Find("m_btnStop")->isVisible());
    EXPECT_EQ(prompts.summaries, QStringList{QStringLiteral("0 file(s) repaired, 0 failed, 2 not processed")});
}

// With two workers two rows are worked on at once (namesakes wait for each
// other, so that folders are named as by one worker: the job's tests show it).
TEST_F(ViewFixture, TwoWorkersWorkOnTwoRowsAtOnce)
{
    UseWorkers(2);
    Open();
    PlaceTools("sleep 1\n");
    const std::string pdf = mendarix::test::SoundPdf(2);
    const QStringList files{File("one.pdf", pdf), File("two.pdf", pdf)};
    auto* grid = Find<ProgressGrid>("m_gridProgress");
    int mostAtOnce = 0;
    OnRowShown(grid, frame.get(), [&](int, const QString&) {
        int working = 0;
        for (int row = 0; row < grid->RowCount(); ++row) {
            const QString status = CellText(grid, row, 1);
            working += status != QStringLiteral("Pending..") && status != QStringLiteral("Done") && !status.isEmpty();
        }
        mostAtOnce = std::max(mostAtOnce, working);
    });
    StartRun(files);
    RunUntilCompleted();
    EXPECT_EQ(mostAtOnce, 2);
    EXPECT_EQ(CellText(grid, 0, 3), QString::fromStdString(dir / "out/ONE.PDF"));
    EXPECT_EQ(CellText(grid, 1, 3), QString::fromStdString(dir / "out/TWO.PDF"));
}

// Locked files: the window asks for each one's password; one given "for the
// rest of the batch" opens the next file without a question; a wrong one
// asks again; Cancel leaves a file locked. One worker, so that the questions
// come in the list's order.
TEST_F(ViewFixture, APasswordIsAskedForEachLockedFileAndCanServeTheRest)
{
    UseWorkers(1);
    Open();
    const std::string plain = dir / "plain.pdf";
    mendarix::test::WriteFile(plain, mendarix::test::SoundPdf(2));
    auto locked = [&](const char* name, const char* password) {
        const std::string path = dir / name;
        EXPECT_EQ(mendarix::test::ExitCode(std::string("qpdf --encrypt ") + password +
                                           " owner 256 -- --object-streams=generate " + plain + " " + path + ".qpdf"),
                  0);
        return File(name, "junk before the header\n" + mendarix::test::ReadFile(path + ".qpdf"));
    };
    const QStringList files{locked("one.pdf", "sesame"), locked("two.pdf", "sesame"), locked("three.pdf", "other"),
                            locked("four.pdf", "unknown")};
    prompts.passwords = {PasswordAnswer{QStringLiteral("sesame"), true}, PasswordAnswer{QStringLiteral("0ther"), false},
                         PasswordAnswer{QStringLiteral("other"), false}, PasswordAnswer{}};
    StartRun(files);
    RunUntilCompleted();
    EXPECT_EQ(prompts.passwordQuestions, (QStringList{files[0], files[2] + " wrong", files[2] + " wrong", files[3] + " wrong"}));
    auto* grid = Find<ProgressGrid>("m_gridProgress");
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(CellText(grid, row, 1), QStringLiteral("Done")) << row;
    EXPECT_EQ(CellText(grid, 3, 1), QStringLiteral("No data found")) << "cancelled: locked";
    EXPECT_EQ(mendarix::test::Output("qpdf --show-npages --password=other " + dir / "out/THREE.PDF/three.pdf"), "2\n");
}

// Closing during a run asks once: No keeps the window and the run; Yes ends
// the run and its tools at once and closes, with no dialog after.
TEST_F(ViewFixture, CloseDuringARunAsksThenEndsTheRunAndItsTools)
{
    Open();
    PlaceTools("sleep 60; touch '" + dir / "tool-finished'\n");
    const std::string pdf = mendarix::test::SoundPdf(2);
    prompts.answers = {false, true};
    bool askedOnce = false, toolSeen = false, toolWasRunning = false, closed = false;
    // (the bracket keeps pgrep's own shell from matching)
    const std::string toolsRunning = "pgrep -f '" + dir / "progra[m]/'";
    auto* grid = Find<ProgressGrid>("m_gridProgress");
    OnRowShown(grid, frame.get(), [&](int, const QString& status) {
        if (closed)
            return;
        if (!askedOnce && status == QStringLiteral("Step 1 of 5 ")) {
            askedOnce = true;
            EXPECT_FALSE(frame->close()) << "No keeps the window";
        } else if (askedOnce && !toolSeen && status.startsWith(QStringLiteral("Image"))) {
            toolSeen = true;
            QTimer::singleShot(500, frame.get(), [&] {   // the renderer has started meanwhile
                toolWasRunning = mendarix::test::ExitCode(toolsRunning) == 0;
                closed = frame->close();
            });
        }
    });
    StartRun({File("good.pdf", pdf)});
    QElapsedTimer timer;
    timer.start();
    while (!closed && prompts.completions.isEmpty() && timer.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(View().IsBusy());
    EXPECT_EQ(prompts.questions.count(QStringLiteral("Stop the repair and quit?")), 2);
    EXPECT_TRUE(prompts.completions.isEmpty()) << "no completion dialog while quitting";
    EXPECT_FALSE(mendarix::test::Exists(dir / "tool-finished")) << "the tool was ended, not waited for";
    EXPECT_TRUE(toolWasRunning);
    EXPECT_NE(mendarix::test::ExitCode(toolsRunning), 0) << "no tool is left running";
}

TEST_F(ViewFixture, LanguagesSetButtonWidthsAndBoldTheButtonNamesInTheHints)
{
    struct Case {
        const char* language;
        int widths[3];
        QStringList step1Bold;
        QStringList step3Bold;   // the hint when a run is over
    } cases[] = {
        {"English", {90, 105, 120}, {QStringLiteral(" Add File(s) "), QStringLiteral("Repair")},
         {QStringLiteral(" Back"), QStringLiteral("Finish")}},
        {"French", {125, 143, 158}, {QStringLiteral("Ajouter des fichiers"), QStringLiteral("Réparation")},
         {QStringLiteral("Retour"), QStringLiteral("Finition")}},
        {"German", {130, 130, 145}, {QStringLiteral("Datei(en) hinzufügen"), QStringLiteral("Reparieren")},
         {QStringLiteral("Zurück"), QStringLiteral("Fertigstellen")}},
    };
    for (const Case& c : cases) {
        Open(QString::fromLatin1(c.language));
        // The language's widths, wider only where the text would not fit, and no overlap.
        int previousRight = 0;
        for (int i = 0; i < 3; ++i) {
            QPushButton* button = Find(i == 0 ? "m_btnAdd" : i == 1 ? "m_btnRemove" : "m_btnRemoveAll");
            EXPECT_EQ(button->width(), std::max(c.widths[i], button->sizeHint().width())) << c.language << i;
            EXPECT_GT(button->x(), previousRight) << c.language << i;
            previousRight = button->geometry().right();
        }
        // The bold runs of the hint panel: the buttons' names, whole.
        const auto boldRuns = [this] {
            QStringList bold;
            QTextDocument* document = Find<QTextEdit>("m_richHint")->document();
            for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
                for (auto it = block.begin(); !it.atEnd(); ++it)
                    if (it.fragment().charFormat().fontWeight() == QFont::Bold)
                        bold << it.fragment().text();
            return bold;
        };
        EXPECT_EQ(boldRuns(), c.step1Bold) << c.language;
        View().SetHintText(3);
        EXPECT_EQ(boldRuns(), c.step3Bold) << c.language;
        frame.reset();
    }
}

}  // namespace
