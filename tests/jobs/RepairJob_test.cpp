#include <gtest/gtest.h>

#include <stdexcept>

#include "FolderHelpers.h"
#include "RepairJob.h"
#include "StringCatalog.h"
#include "TestSupport.h"

namespace mendarix {
namespace {

using test::Exists;
using test::RecordingRows;
using test::TempDir;
using test::WriteFile;

// A source that opens and scans but holds no page object.
const std::string kNoPages = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n%%EOF\n";

struct JobFixture : ::testing::Test {
    TempDir dir;
    std::string destination = dir / "out";
    JobFolders folders = MakeJobFolders(dir / "program", dir / "private");
    RecordingRows rows;
    RepairJob::Hooks hooks;
    int finishedCalls = 0;
    bool busyWhenFinished = true;

    void SetUp() override
    {
        CreateFolder(destination);
        CreateFolder(folders.programFolder);
        CreateFolder(folders.privateFolder);
        hooks.toolRoutes = nullptr;
    }

    void Run(RepairJob::Hooks extra = {})
    {
        if (extra.pumpEvents)
            hooks.pumpEvents = extra.pumpEvents;
        if (extra.toolRoutes)
            hooks.toolRoutes = extra.toolRoutes;
        RepairJob* jobPointer = nullptr;
        hooks.runFinished = [&] {
            ++finishedCalls;
            busyWhenFinished = jobPointer->IsBusy();
        };
        RepairJob job(folders, hooks);
        jobPointer = &job;
        job.SetDestination(destination);
        EXPECT_EQ(job.RunRepairJob(rows), 1);
        EXPECT_FALSE(job.IsBusy());
    }
};

TEST_F(JobFixture, UniqueTargetPathsUpperCaseTheNameAndNumberTakenOnes)
{
    RepairJob job(folders, hooks);
    job.SetDestination(destination);
    EXPECT_EQ(job.Destination(), destination + "/");
    EXPECT_EQ(job.MakeUniqueTargetPath("/docs/Report.pdf"), destination + "/REPORT.PDF");
    EXPECT_EQ(job.MakeUniqueTargetPath("/docs/Ärger ß.pdf"), destination + "/ÄRGER ß.PDF");
    EXPECT_EQ(job.MakeUniqueTargetPath("/docs/"), destination + "/");

    WriteFile(destination + "/REPORT.PDF", "a file counts as taken");
    CreateFolder(destination + "/(1)REPORT.PDF");
    EXPECT_EQ(job.MakeUniqueTargetPath("/elsewhere/report.PDF"), destination + "/(2)REPORT.PDF");
}

TEST_F(JobFixture, FailedRowsShowTheEngineErrorInRedAndLeaveNoFolder)
{
    WriteFile(dir / "empty.pdf", kNoPages);
    rows.Add(dir / "missing.pdf");
    rows.Add(dir / "empty.pdf");
    Run();

    struct Expect {
        const char* status;
    } expected[] = {{"Unable to open source file"}, {"No data found"}};
    for (int i = 0; i < 2; ++i) {
        auto& row = rows.At(i);
        EXPECT_EQ(row.status.Text(), expected[i].status);
        EXPECT_TRUE(row.progress.m_bDone);
        EXPECT_TRUE(row.link.m_strLink.empty());
        for (GridCell* cell : {static_cast<GridCell*>(&row.source), static_cast<GridCell*>(&row.status),
                               static_cast<GridCell*>(&row.progress), static_cast<GridCell*>(&row.link)})
            EXPECT_EQ(cell->TextColor(), kColorFailed);
    }
    EXPECT_FALSE(Exists(destination + "/MISSING.PDF"));
    EXPECT_FALSE(Exists(destination + "/EMPTY.PDF"));
    EXPECT_FALSE(Exists(folders.workFolder));
    EXPECT_EQ(finishedCalls, 1);
    EXPECT_FALSE(busyWhenFinished);
    EXPECT_EQ(test::ReadFile(dir / "empty.pdf"), kNoPages);
}

TEST_F(JobFixture, ToolRoutesRunInAFreshWorkFolderAndKeepTheOutputFolder)
{
    CreateFolder(dir / "a");
    CreateFolder(dir / "b");
    WriteFile(dir / "a/report.pdf", kNoPages);
    WriteFile(dir / "b/REPORT.pdf", kNoPages);
    rows.Add(dir / "a/report.pdf");
    rows.Add(dir / "b/REPORT.pdf");

    std::vector<std::string> targets;
    std::vector<std::vector<std::string>> workContents;
    RepairJob::Hooks extra;
    extra.toolRoutes = [&](const JobFolders& f, const std::string& source, const std::string& target, const auto&) {
        EXPECT_EQ(FileNameOf(target), FileNameOf(source));
        targets.push_back(target);
        std::vector<std::string> names;
        ListFilesInFolder(names, f.workFolder);
        workContents.push_back(names);
        WriteFile(f.workFolder + "leftover", "x");
        WriteFile(target + "_Rep1.pdf", "candidate");
    };
    Run(extra);

    EXPECT_EQ(targets, (std::vector<std::string>{destination + "/REPORT.PDF/report.pdf",
                                                 destination + "/(1)REPORT.PDF/REPORT.pdf"}));
    EXPECT_EQ(workContents, (std::vector<std::vector<std::string>>{{}, {}}));
    EXPECT_TRUE(Exists(destination + "/REPORT.PDF/report.pdf_Rep1.pdf"));
    EXPECT_TRUE(Exists(destination + "/(1)REPORT.PDF/REPORT.pdf_Rep1.pdf"));
    // The routes never change the outcome.
    EXPECT_EQ(rows.At(0).status.Text(), "No data found");
    EXPECT_FALSE(Exists(folders.workFolder));
}

TEST_F(JobFixture, AnExceptionOutsideTheRebuildFailsOnlyItsFile)
{
    BuildCatalog("French");
    WriteFile(dir / "one.pdf", kNoPages);
    WriteFile(dir / "two.pdf", kNoPages);
    rows.Add(dir / "one.pdf");
    rows.Add(dir / "two.pdf");
    int calls = 0;
    RepairJob::Hooks extra;
    extra.toolRoutes = [&](const JobFolders&, const std::string&, const std::string&, const auto&) {
        if (++calls == 1)
            throw std::runtime_error("route failed");
    };
    Run(extra);
    BuildCatalog("English");

    EXPECT_EQ(calls, 2);
    EXPECT_EQ(rows.At(0).status.Text(), "Échouer");
    EXPECT_EQ(rows.At(0).status.TextColor(), kColorFailed);
    EXPECT_TRUE(rows.At(0).progress.m_bDone);
    EXPECT_EQ(rows.At(1).status.Text(), "No data found");
    EXPECT_EQ(finishedCalls, 1);
    EXPECT_FALSE(busyWhenFinished);
}

TEST_F(JobFixture, StopBeforeTheFirstFileChangesNoRow)
{
    rows.Add(dir / "missing.pdf");
    RepairJob* job = nullptr;
    bool sawWorkFolder = false;
    hooks.pumpEvents = [&] {
        sawWorkFolder = Exists(folders.workFolder);
        job->RequestStop();
    };
    RepairJob realJob(folders, hooks);
    job = &realJob;
    realJob.SetDestination(destination);
    realJob.RunRepairJob(rows);

    EXPECT_TRUE(sawWorkFolder);
    EXPECT_FALSE(Exists(folders.workFolder));
    EXPECT_EQ(rows.At(0).status.Text(), "Pending..");
    EXPECT_FALSE(rows.At(0).progress.m_bDone);
    EXPECT_TRUE(rows.At(0).status.m_shown.empty());
}

TEST_F(JobFixture, StopInsideTheRebuildFailsTheFileAndEndsTheRun)
{
    std::string big = "%PDF-1.4\n" + std::string(300000, ' ');
    WriteFile(dir / "big.pdf", big);
    rows.Add(dir / "big.pdf");
    rows.Add("");                  // skipped, keeps its waiting look
    rows.Add(dir / "big.pdf");     // never reached

    RepairJob* job = nullptr;
    // The Stop command arrives while the token scan runs, as events are pumped.
    struct StoppingCell : test::RecordingCell<> {
        RepairJob** job;
        void Redraw() override
        {
            test::RecordingCell<>::Redraw();
            if (Text() == "Step 1 of 5 " && *job)
                (*job)->RequestStop();
        }
    };
    StoppingCell stopper;
    stopper.job = &job;
    rows.At(0).cells.status = &stopper;

    RepairJob realJob(folders, hooks);
    job = &realJob;
    realJob.SetDestination(destination);
    realJob.RunRepairJob(rows);

    EXPECT_EQ(stopper.Text(), "Fail");
    EXPECT_EQ(stopper.TextColor(), kColorFailed);
    EXPECT_TRUE(rows.At(0).progress.m_bDone);
    EXPECT_EQ(rows.At(0).progress.Number(), 0) << "stopped before any progress";
    EXPECT_EQ(rows.At(1).status.Text(), "Pending..");
    EXPECT_EQ(rows.At(2).status.Text(), "Pending..");
    EXPECT_FALSE(rows.At(2).progress.m_bDone);
    // The partly written target stays, so its folder does too.
    EXPECT_TRUE(Exists(destination + "/BIG.PDF/big.pdf"));
}

}  // namespace
}  // namespace mendarix
