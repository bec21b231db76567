// ui_screenshots OUT-FOLDER DEST-FOLDER PDF...: shows the window with the PDFs
// listed and saves OUT/file-page.png, the same in three more looks
// (look-210.png, look-216.png, look-218.png) and the About box (about.png), then
// repairs the PDFs into DEST, saving OUT/running.png while the first one is worked
// on and OUT/progress-page.png once the run has ended.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "settings/AppSettings.h"
#include "app/CAboutDlg.h"
#include "app/CMainFrame.h"
#include "ui/CMendarixView.h"
#include "jobs/JobFolders.h"
#include <QTest>

#include "ui/CandidatesView.h"
#include "ui/PageComparison.h"
#include "ui/ProgressGrid.h"
#include "ScriptedPrompts.h"
#include "localization/SettingsKeys.h"
#include "localization/StringCatalog.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: ui_screenshots OUT-FOLDER DEST-FOLDER PDF...\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString language = qEnvironmentVariable("MENDARIX_LANGUAGE", QStringLiteral("English"));
    app_settings::StoreLanguage(language);   // the view reads it from the settings, as at a real start
    mendarix::BuildCatalog(language.toStdString());
    ScriptedPrompts prompts;
    prompts.folders = {QString::fromLocal8Bit(argv[2])};
    mendarix::JobFolders folders = mendarix::ResolveJobFolders();
    folders.programFolder += "../bin/";   // the window's tools, in the build tree
    CMainFrame frame(prompts, folders);
    frame.resize(1100, 640);
    frame.show();
    QStringList files;
    for (int i = 3; i < argc; ++i)
        files << QString::fromLocal8Bit(argv[i]);
    frame.View()->AppendToFileList(files);
    auto settle = [] {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    settle();
    frame.grab().save(out + QStringLiteral("/file-page.png"));
    for (int look : {210, 216, 218}) {
        frame.SetApplicationLook(look);
        settle();
        frame.grab().save(out + QStringLiteral("/look-%1.png").arg(look));
    }
    frame.SetApplicationLook(215);
    {
        CAboutDlg about(&frame);
        about.show();
        settle();
        about.grab().save(out + QStringLiteral("/about.png"));
    }

    // One shot while a file is halfway through a step, in any language.
    auto* grid = frame.findChild<ProgressGrid*>(QStringLiteral("m_gridProgress"));
    bool running = false;
    QObject::connect(grid->model(), &QAbstractItemModel::dataChanged, &frame, [&](const QModelIndex& from) {
        const int percent = grid->Model().Row(from.row()).percent;
        if (!running && percent >= 40 && percent < 100) {
            running = true;
            frame.grab().save(out + QStringLiteral("/running.png"));
        }
    });
    frame.findChild<QPushButton*>(QStringLiteral("m_btnRepair"))->click();
    QElapsedTimer timer;
    timer.start();
    while (prompts.completions.isEmpty() && timer.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    settle();
    frame.grab().save(out + QStringLiteral("/progress-page.png"));

    // The candidates of the last file that has several, side by side.
    for (int row = grid->RowCount(); row-- > 0;) {
        const mendarix::FileReport* report = grid->Model().ReportOf(row);
        if (!report || report->candidates.size() < 2)
            continue;
        grid->setCurrentIndex(grid->model()->index(row, 1));
        emit grid->candidatesRequested(row);
        if (auto* view = frame.findChild<CandidatesView*>(QStringLiteral("candidatesView"))) {
            timer.restart();
            while (view->Drawing() && timer.elapsed() < 120000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            settle();
            view->grab().save(out + QStringLiteral("/candidates.png"));
            // Its first picture clicked: that page of every candidate, large.
            if (auto* picture = view->findChild<QLabel*>(QStringLiteral("picture"))) {
                QTest::mouseClick(picture, Qt::LeftButton);
                if (auto* comparison = view->findChild<PageComparison*>(QStringLiteral("pageComparison"))) {
                    timer.restart();
                    while (comparison->Drawing() && timer.elapsed() < 120000)
                        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                    settle();
                    comparison->grab().save(out + QStringLiteral("/page-comparison.png"));
                }
            }
        }
        break;
    }
    return prompts.completions.isEmpty() ? 1 : 0;
}
