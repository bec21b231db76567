#pragma once

#include <cerrno>

// A main window over a temporary program folder, answered by scripted prompts.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSettings>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "settings/AppSettings.h"
#include "localization/SettingsKeys.h"
#include "app/CMainFrame.h"
#include "ui/CMendarixView.h"
#include "jobs/FolderHelpers.h"
#include "ScriptedPrompts.h"
#include "localization/StringCatalog.h"
#include "PdfFixtures.h"
#include "TestSupport.h"
#include "ui/ProgressGrid.h"

// What a cell of the run's grid shows in a role.
inline QVariant Cell(ProgressGrid* grid, int row, int column, int role = Qt::DisplayRole)
{
    return grid->model()->index(row, column).data(role);
}

inline QString CellText(ProgressGrid* grid, int row, int column)
{
    return Cell(grid, row, column).toString();
}

// Calls `seen` with each row the grid shows anew, and the status it shows.
inline void OnRowShown(ProgressGrid* grid, QObject* context, std::function<void(int row, const QString& status)> seen)
{
    QObject::connect(grid->model(), &QAbstractItemModel::dataChanged, context,
                     [grid, seen](const QModelIndex& from, const QModelIndex& to) {
                         for (int row = from.row(); row <= to.row(); ++row)
                             seen(row, CellText(grid, row, BatchModel::StatusColumn));
                     });
}

struct ViewFixture : ::testing::Test {
    mendarix::test::TempDir dir;
    ScriptedPrompts prompts;
    std::unique_ptr<CMainFrame> frame;

    void Open(const QString& language = QStringLiteral("English"))
    {
        app_settings::StoreLanguage(language);
        mendarix::BuildCatalog(language.toStdString());
        mendarix::CreateFolder(dir / "program");
        // The engine's child process: every rebuild runs in it (a second
        // opening in one test finds the link the first made).
        if (::symlink(MENDARIX_ENGINE, (dir / "program/mendarix-engine").c_str()) != 0) {
            EXPECT_EQ(errno, EEXIST);
        }
        frame = std::make_unique<CMainFrame>(prompts, mendarix::MakeJobFolders(dir / "program", dir / "program"));
        frame->resize(1000, 640);
        frame->show();
    }
    // Files worked on at once by the window's runs (the setting; gone after the test).
    void UseWorkers(int workers)
    {
        QSettings(app_settings::SettingsFilePath(), QSettings::IniFormat).setValue(mendarix::settings::kWorkers, workers);
    }
    void TearDown() override
    {
        frame.reset();
        QSettings(app_settings::SettingsFilePath(), QSettings::IniFormat).remove(mendarix::settings::kWorkers);
        app_settings::StoreLanguage(QStringLiteral("English"));
        mendarix::BuildCatalog("English");
    }

    CMendarixView& View() { return *frame->View(); }
    template <typename T = QPushButton>
    T* Find(const char* name)
    {
        return frame->findChild<T*>(QString::fromLatin1(name));
    }
    QStringList Listed() { return View().ListedPaths(); }
    QString File(const char* name, const std::string& bytes = "%PDF-1.4\n")
    {
        mendarix::test::WriteFile(dir / name, bytes);
        return QString::fromStdString(dir / name);
    }
    // Puts sibling tools in the program folder: shell scripts of the given body.
    void PlaceTools(const std::string& body)
    {
        for (const char* tool : {"Trelvex", "Trelvex1"}) {
            const std::string path = dir / "program/" + tool;
            mendarix::test::WriteFile(path, "#!/bin/sh\n" + body);
            ::chmod(path.c_str(), 0755);
        }
    }
    // Lists files and starts their repair into dir/out.
    void StartRun(const QStringList& files)
    {
        prompts.files = {files};
        Find("m_btnAdd")->click();
        mendarix::CreateFolder(dir / "out");
        prompts.folders = {QString::fromStdString(dir / "out")};
        Find("m_btnRepair")->click();
    }
    // Runs the event loop until the run has ended (the completion dialog came up).
    void RunUntilCompleted()
    {
        QElapsedTimer timer;
        timer.start();
        while (prompts.completions.isEmpty() && timer.elapsed() < 600000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(prompts.completions.isEmpty()) << "the run did not end";
    }
};

// A window whose program folder holds the built tools.
struct BuiltToolsFixture : ViewFixture {
    void SetUp() override
    {
        Open();
        for (const auto& [tool, built] :
             {std::pair{"Trelvex", TRELVEX}, std::pair{"Trelvex1", TRELVEX1}, std::pair{"mendarix-assess", MENDARIX_ASSESS},
              std::pair{"mendarix-assess-poppler", MENDARIX_ASSESS_POPPLER},
              std::pair{"mendarix-thumbnails", MENDARIX_THUMBNAILS}})
            ASSERT_EQ(::symlink(built, (dir / "program/" + tool).c_str()), 0);
    }
    // A two-page file cut before its cross-reference table, repaired.
    void RepairACutFile()
    {
        const std::string pdf = mendarix::test::SoundPdf(2);
        StartRun({File("good.pdf", pdf.substr(0, pdf.rfind("xref")))});
        RunUntilCompleted();
    }
};
