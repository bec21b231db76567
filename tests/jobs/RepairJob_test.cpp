#include <gtest/gtest.h>

#include <new>

#include <csignal>
#include <functional>
#include <dirent.h>
#include <map>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

#include "files/BinaryFile.h"
#include "jobs/CandidateFiles.h"
#include "enginechild/EngineLines.h"
#include "jobs/FolderHelpers.h"
#include "PdfFixtures.h"
#include "RecordedRows.h"
#include "jobs/OutputFolder.h"
#include "jobs/RepairJob.h"
#include "jobs/ToolRoutes.h"
#include "localization/StringCatalog.h"
#include "TestSupport.h"

namespace mendarix {
namespace {

using test::Entries;
using test::Exists;
using test::RecordedRows;
using test::TempDir;
using test::WriteFile;

// A source that opens and scans but holds no page object.
const std::string kNoPages = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n%%EOF\n";

struct JobFixture : ::testing::Test {
    TempDir dir;
    std::string destination = dir / "out";
    JobFolders folders = MakeJobFolders(dir / "program", dir / "private");
    RecordedRows rows;
    RepairJob::Hooks hooks;
    int finishedCalls = 0;
    bool busyWhenFinished = true;
    std::map<int, Outcome> outcomes;   // per row, what the last Run reported

    void SetUp() override
    {
        CreateFolder(destination);
        CreateFolder(folders.programFolder);
        CreateFolder(folders.workBase);
        ASSERT_EQ(::symlink(MENDARIX_ENGINE, (folders.programFolder + kEngineProgram).c_str()), 0);
        hooks.toolRoutes = nullptr;
    }

    void Run(RepairJob::Hooks extra = {}, int workers = 1, bool skipExisting = false)
    {
        if (extra.toolRoutes)
            hooks.toolRoutes = extra.toolRoutes;
        RepairJob* jobPointer = nullptr;
        outcomes.clear();
        if (!hooks.fileReported)
            hooks.fileReported = [&](int row, const FileReport& report) { outcomes[row] = report.outcome; };
        hooks.runFinished = [&] {
            ++finishedCalls;
            busyWhenFinished = jobPointer->IsBusy();
        };
        RepairJob job(folders, rows.Hooks(hooks));
        jobPointer = &job;
        job.SetDestination(destination);
        job.SetWorkers(workers);
        job.SetSkipExisting(skipExisting);
        EXPECT_EQ(job.RunRepairJob(rows.Files()), 1);
        EXPECT_FALSE(job.IsBusy());
        EXPECT_EQ(Entries(folders.workBase), std::vector<std::string>()) << "the run's work folder goes at its end";
    }
};

TEST_F(JobFixture, UniqueTargetPathsUpperCaseTheNameNumberTakenOnesAndClaimThem)
{
    RepairJob job(folders, hooks);
    job.SetDestination(destination);
    EXPECT_EQ(job.Destination(), destination + "/");
    EXPECT_EQ(job.MakeUniqueTargetPath("/docs/Report.pdf"), destination + "/REPORT.PDF");
    EXPECT_EQ(job.MakeUniqueTargetPath("/docs/Ärger ß.pdf"), destination + "/ÄRGER ß.PDF");
    EXPECT_EQ(job.MakeUniqueTargetPath("/docs/"), destination + "/");
    EXPECT_TRUE(Exists(destination + "/REPORT.PDF")) << "the folder is made as its name is chosen";

    WriteFile(destination + "/OTHER.PDF", "a file counts as taken");
    CreateFolder(destination + "/(1)OTHER.PDF");
    EXPECT_EQ(::symlink("/", (destination + "/(2)OTHER.PDF").c_str()), 0);   // so does a link, never followed
    EXPECT_EQ(job.MakeUniqueTargetPath("/elsewhere/other.PDF"), destination + "/(3)OTHER.PDF");
    EXPECT_EQ(job.MakeUniqueTargetPath("/elsewhere/other.PDF"), destination + "/(4)OTHER.PDF");
}

// With no private folder to be had for the tools (neither the program's, the
// per-user cache nor TMPDIR takes one), the rebuild is still made, and each
// route's candidate says why it was not.
TEST_F(JobFixture, WithoutAPrivateWorkFolderEachRouteSaysWhyItWasNotTried)
{
    WriteFile(dir / "a.pdf", test::SoundPdf(2));
    WriteFile(dir / "file", "no folder");
    folders.workBase = dir / "file/";
    const std::string cache = std::getenv("XDG_CACHE_HOME") ? std::getenv("XDG_CACHE_HOME") : "";
    const std::string tmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    ::setenv("XDG_CACHE_HOME", (dir / "file").c_str(), 1);
    ::setenv("TMPDIR", (dir / "file").c_str(), 1);
    rows.Add(dir / "a.pdf");
    RepairJob::Hooks extra;
    extra.toolRoutes = RunToolRoutes;
    Run(extra);
    cache.empty() ? ::unsetenv("XDG_CACHE_HOME") : ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    tmp.empty() ? ::unsetenv("TMPDIR") : ::setenv("TMPDIR", tmp.c_str(), 1);
    EXPECT_EQ(outcomes[0], Outcome::Repaired);
    const std::string why = ": not tried: no private work folder could be made for its tool";
    EXPECT_EQ(rows.At(0).Notes(), "a.pdf_image_Rep.pdf" + why + "\na.pdf_Rep1.pdf" + why + "\na.pdf_image2_Rep.pdf" + why +
                                      "\na.pdf_Rep2.pdf" + why);
}

// A file's folder is made 0700, so that no other user can open it and hold its
// lock before the run takes it (the run never waits for one), and then takes
// the mode the umask gives a new folder.
TEST_F(JobFixture, AFilesFolderIsOthersOnlyOnceItIsLocked)
{
    WriteFile(dir / "a.pdf", test::SoundPdf(2));
    rows.Add(dir / "a.pdf");
    const mode_t before = ::umask(027);
    Run();
    ::umask(before);
    struct stat info {};
    ASSERT_EQ(::stat((destination + "/A.PDF").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0750u);
}

// One bar for all of a file's work: the rebuild's share, then each route's in
// its turn; it only moves forward and is not full before the row is done.
TEST_F(JobFixture, TheBarCoversAllOfAFilesWorkAndOnlyMovesForward)
{
    WriteFile(dir / "a.pdf", test::SoundPdf(2));
    rows.Add(dir / "a.pdf");
    RepairJob::Hooks extra;
    extra.toolRoutes = [](const RouteContext& context, const std::string&, const std::string&) {
        for (FileStage stage : {FileStage::ImageOfSource, FileStage::RewriteOfSource, FileStage::ImageOfRebuild,
                                FileStage::RewriteOfRebuild})
            for (int percent : {0, 50, 100, -1})
                context.Progress(stage, Message("working"), percent);
    };
    Run(extra);
    const std::vector<int>& bar = rows.At(0).bars;
    EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end())) << ::testing::PrintToString(bar);
    for (int share : {20, 37, 85})   // the rebuild done, half the source's image, the last route done
        EXPECT_NE(std::find(bar.begin(), bar.end(), share), bar.end()) << share << " in " << ::testing::PrintToString(bar);
    EXPECT_LT(bar.back(), 100);
    EXPECT_EQ(rows.At(0).shown.state, RowState::Repaired);
}

TEST_F(JobFixture, FailedRowsShowTheEngineErrorAndLeaveNoFolder)
{
    WriteFile(dir / "empty.pdf", kNoPages);
    ASSERT_EQ(::mkfifo((dir / "pipe.pdf").c_str(), 0600), 0);
    rows.Add(dir / "missing.pdf");
    rows.Add(dir / "empty.pdf");
    rows.Add(dir / "pipe.pdf");   // no writer ever comes: opening it must not wait for one
    rows.Add(dir / "folder.pdf/");   // names no file: would make the destination the output folder
    rows.Add(dir / "x.pdf/..");
    Run();

    const Outcome outcome[] = {Outcome::CannotOpen, Outcome::NoData, Outcome::CannotOpen, Outcome::CannotOpen,
                               Outcome::CannotOpen};
    const char* expected[] = {"Unable to open source file", "No data found", "Unable to open source file",
                              "Unable to open source file", "Unable to open source file"};
    for (int i = 0; i < 5; ++i) {
        const test::RecordedRow& row = rows.At(i);
        EXPECT_EQ(outcomes[i], outcome[i]) << i;
        EXPECT_EQ(row.Status(), expected[i]) << i;
        EXPECT_EQ(row.shown.state, RowState::Failed) << i;
        EXPECT_TRUE(row.shown.outputFolder.empty());
    }
    EXPECT_TRUE(Exists(destination)) << "the destination itself is never removed";
    EXPECT_EQ(Entries(destination), std::vector<std::string>()) << "empty output folders are removed";
    EXPECT_EQ(finishedCalls, 1);
    EXPECT_FALSE(busyWhenFinished);
    EXPECT_EQ(test::ReadFile(dir / "empty.pdf"), kNoPages);
}

TEST_F(JobFixture, ToolRoutesRunInAPrivateWorkFolderAndKeepTheOutputFolder)
{
    CreateFolder(dir / "a");
    CreateFolder(dir / "b");
    WriteFile(dir / "a/report.pdf", kNoPages);
    WriteFile(dir / "b/REPORT.pdf", kNoPages);
    rows.Add(dir / "a/report.pdf");
    rows.Add(dir / "b/REPORT.pdf");

    std::vector<std::string> targets;
    std::vector<ino_t> targetFolders;   // the folders the targets lie in, reached however the path goes
    std::vector<std::vector<std::string>> workContents;
    RepairJob::Hooks extra;
    extra.toolRoutes = [&](const RouteContext& context, const std::string& source, const std::string& target) {
        const std::string& work = context.folders.workFolder;
        EXPECT_EQ(work.rfind(folders.workBase, 0), 0u) << work;
        struct stat info {};
        EXPECT_EQ(::lstat(FolderOf(work.substr(0, work.size() - 1)).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << "the run's folder is closed to others";
        EXPECT_EQ(FileNameOf(target), FileNameOf(source));
        targets.push_back(target);
        EXPECT_EQ(::stat(FolderOf(target).c_str(), &info), 0);
        targetFolders.push_back(info.st_ino);
        workContents.push_back(Entries(work));
        WriteFile(work + "leftover", "x");
        EXPECT_EQ(::symlink(dir.Path().c_str(), (work + "link-out").c_str()), 0);   // removing it must not follow it
        WriteFile(target + "_Rep1.pdf", "candidate");
    };
    Run(extra);

    const auto inode = [](const std::string& path) {
        struct stat info {};
        ::stat(path.c_str(), &info);
        return info.st_ino;
    };
    EXPECT_EQ(targetFolders, (std::vector<ino_t>{inode(destination + "/REPORT.PDF"), inode(destination + "/(1)REPORT.PDF")}));
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(FileNameOf(targets[0]) + " " + FileNameOf(targets[1]), "report.pdf REPORT.pdf");
    EXPECT_EQ(workContents, (std::vector<std::vector<std::string>>{{}, {}}));
    EXPECT_TRUE(Exists(destination + "/REPORT.PDF/report.pdf_Rep1.pdf"));
    EXPECT_TRUE(Exists(destination + "/(1)REPORT.PDF/REPORT.pdf_Rep1.pdf"));
    EXPECT_EQ(test::ReadFile(dir / "a/report.pdf"), kNoPages) << "nothing behind the link was touched";
    // The routes never change the outcome.
    EXPECT_EQ(outcomes[0], Outcome::NoData);
}

TEST_F(JobFixture, TheRoutesNeverChangeTheOutcomeAndTheirFailuresAreNamed)
{
    BuildCatalog("French");
    WriteFile(dir / "one.pdf", test::SoundPdf(2));
    WriteFile(dir / "two.pdf", kNoPages);
    rows.Add(dir / "one.pdf");
    rows.Add(dir / "two.pdf");
    int calls = 0;
    RepairJob::Hooks extra;
    extra.toolRoutes = [&](const RouteContext& context, const std::string&, const std::string& target) {
        ++calls;
        context.Report(CandidatePath(target, CandidateKind::ImageOfSource), CandidateProblem::TimedOut);
        throw FileException("write failed on the image-only PDF", 28);
    };
    Run(extra);

    EXPECT_EQ(calls, 2);
    // The rows get messages, which a front end shows in its language: the
    // rebuild's steps with the blank they end in kept.
    const std::vector<std::string>& shown = rows.At(1).statuses;
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Step 2 of 5 "), shown.end());
    EXPECT_EQ(TranslatedText(Message("Step 2 of 5 ")), "Étape 2 de 5 ");
    EXPECT_EQ(outcomes[0], Outcome::Repaired);
    EXPECT_EQ(TranslatedText(rows.At(0).shown.status), "Fait");
    EXPECT_EQ(rows.At(0).shown.state, RowState::Repaired);
    EXPECT_EQ(rows.At(0).shown.outputFolder, destination + "/ONE.PDF");
    std::vector<std::string> notes;
    for (const Message& note : rows.At(0).shown.notes)
        notes.push_back(TranslatedText(note));
    EXPECT_EQ(notes, (std::vector<std::string>{"one.pdf_image_Rep.pdf: ignoré : son outil a dépassé le délai",
                                               "Certains candidats n'ont pas pu être créés"}));
    EXPECT_EQ(outcomes[1], Outcome::NoData);
    EXPECT_EQ(TranslatedText(rows.At(1).shown.status), "Aucune donnée trouvée");
    EXPECT_EQ(finishedCalls, 1);
    EXPECT_FALSE(busyWhenFinished);
    BuildCatalog("English");
}

TEST_F(JobFixture, ACandidateFarLargerThanItsSourceIsSaidWithItsSize)
{
    // An image-only candidate of 120 MB (sparse: no disk is filled) beside a
    // rewrite of 50 MB: only the one past both the ratio and the floor is said.
    const std::string source = test::SoundPdf(1);
    WriteFile(dir / "one.pdf", source);
    RepairJob::Hooks extra;
    extra.toolRoutes = [&](const RouteContext&, const std::string&, const std::string& target) {
        for (auto [kind, megabytes] : {std::pair{CandidateKind::ImageOfSource, 120}, {CandidateKind::RewriteOfSource, 50}}) {
            WriteFile(CandidatePath(target, kind), "");
            ASSERT_EQ(::truncate(CandidatePath(target, kind).c_str(), off_t{megabytes} << 20), 0);
        }
    };
    rows.Add(dir / "one.pdf");
    Run(extra);

    std::vector<std::string> notes;
    for (const Message& note : rows.At(0).shown.notes)
        notes.push_back(TranslatedText(note));
    const std::string times = std::to_string((120u << 20) / source.size());
    EXPECT_EQ(notes, std::vector<std::string>{"one.pdf_image_Rep.pdf: 120 MB, " + times + " times the size of the source"});
    const std::vector<Diagnostic>& met = rows.At(0).report.diagnostics;
    EXPECT_EQ(std::count_if(met.begin(), met.end(), [](const Diagnostic& d) { return d.code == DiagnosticCode::CandidateLarge; }), 1);
    EXPECT_EQ(outcomes[0], Outcome::Repaired);
}

TEST_F(JobFixture, StopBeforeTheFirstFileChangesNoRow)
{
    rows.Add(dir / "missing.pdf");
    RepairJob* job = nullptr;
    bool sawWorkFolder = false;
    hooks.fileTaken = [&](int) {
        sawWorkFolder = !Entries(folders.workBase).empty();
        job->RequestStop(StopKind::FinishCurrent);
    };
    RepairJob realJob(folders, rows.Hooks(hooks));
    job = &realJob;
    realJob.SetDestination(destination);
    realJob.RunRepairJob(rows.Files());

    EXPECT_TRUE(sawWorkFolder);
    EXPECT_EQ(Entries(folders.workBase), std::vector<std::string>());
    EXPECT_EQ(rows.At(0).changes, 0) << "the row stays waiting";
    EXPECT_EQ(rows.OutcomeOf(0), Outcome::Pending);
}

// A stop asked for while the run is being set up, before it starts, holds:
// the run starts no file.
TEST_F(JobFixture, AStopAskedForBeforeTheRunStartsHolds)
{
    WriteFile(dir / "a.pdf", test::SoundPdf(1));
    rows.Add(dir / "a.pdf");
    for (bool abort : {false, true}) {
        RepairJob job(folders, rows.Hooks(hooks));
        job.SetDestination(destination);
        job.RequestStop(abort ? StopKind::EndNow : StopKind::FinishCurrent);
        job.RunRepairJob(rows.Files());
        EXPECT_EQ(rows.At(0).changes, 0) << abort;
        EXPECT_EQ(Entries(destination), std::vector<std::string>()) << abort;
    }
}

// Whatever ends the engine's child process without its result (a signal, memory
// that ran out where it could not say so, the file's time budget) fails that
// file only, named in its notes and diagnostics; nothing half-made stays, and
// the next file is repaired.
TEST_F(JobFixture, AnEngineThatDiesOrOverrunsFailsOnlyItsFile)
{
    struct Case {
        const char* engine;   // the child's script, in place of the engine
        const char* code;
        const char* note;
    };
    const Case cases[] = {
        {"kill -s FPE $$", "engine-crashed", "bad.pdf: not made: the repair engine ended abnormally"},
        {"exit 3", "engine-out-of-memory", "bad.pdf: not written: the machine ran out of memory"},
        {"exec sleep 600", "engine-timed-out", "bad.pdf: not made: the repair engine ran past the file's time budget"},
    };
    WriteFile(dir / "good.pdf", test::SoundPdf(2));
    WriteFile(dir / "bad.pdf", test::SoundPdf(2));
    const std::string engine = folders.programFolder + kEngineProgram;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine);
        DeleteFolderTree(destination);
        CreateFolder(destination);
        // The good file's turn runs the real engine; the bad one's the script,
        // which first leaves a half-written target behind, as a killed rebuild would.
        ::unlink(engine.c_str());
        WriteFile(engine, std::string("#!/bin/sh\ncase \"$4\" in *bad.pdf) ;; *) exec '") + MENDARIX_ENGINE +
                              "' \"$@\";; esac\necho x > \"$(dirname \"$5\")/.partial-0123456789ab\"\n" + c.engine + "\n");
        ::chmod(engine.c_str(), 0755);
        RecordedRows rows;
        for (const char* name : {"good.pdf", "bad.pdf", "good.pdf"})
            rows.Add(dir / name);
        RepairJob job(folders, rows.Hooks(hooks));
        ToolLimits limits;
        limits.fileSeconds = 15;   // far more than the good file's engine takes, even on a loaded machine
        job.SetToolLimits(limits);
        job.SetDestination(destination);
        job.RunRepairJob(rows.Files());
        const FileReport reports[] = {rows.At(0).report, rows.At(1).report, rows.At(2).report};

        EXPECT_EQ(reports[0].outcome, Outcome::Repaired);
        EXPECT_EQ(reports[2].outcome, Outcome::Repaired) << "the batch goes on after the bad file";
        EXPECT_EQ(reports[1].outcome, Outcome::Failed);
        ASSERT_EQ(reports[1].diagnostics.size(), 1u);
        EXPECT_EQ(CodeText(reports[1].diagnostics[0].code), c.code);
        EXPECT_EQ(rows.At(1).Notes(), c.note);
        EXPECT_EQ(Entries(destination), (std::vector<std::string>{"(1)GOOD.PDF", "GOOD.PDF"}))
            << "the bad file's folder held only what its engine left half-written";
    }
}

// An encrypted file whose /Length gives an empty RC4 key (it once divided by
// zero and ended the whole batch) between two sound ones: every file gets its
// outcome, and the bad one is opened with the key length the empty password
// takes, as qpdf opens it, and said to be mended.
TEST_F(JobFixture, AFileWithAnEmptyCipherKeyEndsNoBatch)
{
    WriteFile(dir / "plain.pdf", test::SoundPdf(2));
    ASSERT_EQ(test::ExitCode("qpdf --allow-weak-crypto --encrypt '' owner 128 --use-aes=n -- --object-streams=generate " +
                             dir / "plain.pdf " + dir / "sealed.pdf"),
              0);
    std::string hostile = test::ReadFile(dir / "sealed.pdf");
    hostile.replace(hostile.find("/Length 128"), 11, "/Length 0  ");
    WriteFile(dir / "hostile.pdf", hostile);
    for (const char* name : {"plain.pdf", "hostile.pdf", "plain.pdf"})
        rows.Add(dir / name);
    std::vector<FileReport> reports(3);
    hooks.fileReported = [&](int row, const FileReport& report) { reports[static_cast<std::size_t>(row)] = report; };
    Run();
    EXPECT_EQ(reports[0].outcome, Outcome::Repaired);
    EXPECT_EQ(reports[1].outcome, Outcome::Repaired);
    EXPECT_EQ(reports[2].outcome, Outcome::Repaired);
    ASSERT_FALSE(reports[1].diagnostics.empty());
    EXPECT_EQ(reports[1].diagnostics.front().code, DiagnosticCode::KeyMended);
    EXPECT_FALSE(reports[1].sourceSound);
    EXPECT_TRUE(reports[0].sourceSound);
}

// An engine that goes down in the salvage, after its rebuild was published:
// the rebuild stands, and the missing salvage is what the notes name.
TEST_F(JobFixture, AnEngineThatDiesInTheSalvageKeepsItsRebuild)
{
    WriteFile(dir / "a.pdf", test::SoundPdf(2));
    const std::string engine = folders.programFolder + kEngineProgram;
    ::unlink(engine.c_str());
    WriteFile(engine, std::string("#!/bin/sh\n'") + MENDARIX_ENGINE + "' --rebuild -- \"$4\" \"$5\" \"$6\" >/dev/null\n"
                                                        "kill -s SEGV $$\n");
    ::chmod(engine.c_str(), 0755);
    rows.Add(dir / "a.pdf");
    FileReport reported;
    hooks.fileReported = [&](int, const FileReport& report) { reported = report; };
    Run();
    EXPECT_EQ(reported.outcome, Outcome::Repaired);
    EXPECT_EQ(rows.At(0).Notes(), "a.pdf_salvage.pdf: not made: the repair engine ended abnormally");
    ASSERT_FALSE(reported.diagnostics.empty());
    EXPECT_EQ(reported.diagnostics.back().code, DiagnosticCode::EngineCrashed);
    EXPECT_EQ(Entries(destination + "/A.PDF"), std::vector<std::string>{"a.pdf"});
    EXPECT_FALSE(ReadCompletionRecord(destination + "/A.PDF")) << "the folder is not complete";

    // A resume with a sound engine takes the folder up and does the salvage's
    // part: the file is not "Already repaired", and it keeps its one folder.
    ::unlink(engine.c_str());
    WriteFile(engine, std::string("#!/bin/sh\nexec '") + MENDARIX_ENGINE + "' \"$@\"\n");
    ::chmod(engine.c_str(), 0755);
    Run({}, 1, true);
    EXPECT_EQ(reported.outcome, Outcome::Repaired);
    EXPECT_EQ(Entries(destination), std::vector<std::string>{"A.PDF"});
    ASSERT_TRUE(ReadCompletionRecord(destination + "/A.PDF"));
}

// Renderers that look at every candidate and open none: no reader opens what
// the folder holds, and the file is not called repaired.
// A damaged file whose pages lie in object streams its user password locks.
// The window asks for the password until one opens it, the engine runs again
// with it, and every tool of the file gets it; one given for the whole run
// (--password-file) that does not open a file fails that file alone; with
// none given the file is rebuilt locked, as before.
TEST_F(JobFixture, APasswordIsAskedForUntilOneOpensTheFileAndItsToolsGetIt)
{
    WriteFile(dir / "plain.pdf", test::SoundPdf(2));
    ASSERT_EQ(test::ExitCode("qpdf --encrypt sesame keeper 256 -- --object-streams=generate " + dir / "plain.pdf " +
                             dir / "encrypted.pdf"),
              0);
    WriteFile(dir / "locked.pdf", "junk before the header\n" + test::ReadFile(dir / "encrypted.pdf"));
    rows.Add(dir / "locked.pdf");
    std::vector<bool> asked;   // wrongBefore, each time
    std::vector<std::string> answers = {"Sesame", "sesame"};
    hooks.askPassword = [&](int row, bool wrongBefore) -> std::optional<std::string> {
        EXPECT_EQ(row, 0);
        asked.push_back(wrongBefore);
        if (answers.empty())
            return std::nullopt;
        const std::string answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    };
    std::vector<std::string> toolPasswords;
    std::vector<bool> sealed;
    RepairJob::Hooks routes;
    routes.toolRoutes = [&](const RouteContext& context, const std::string&, const std::string&) {
        toolPasswords.push_back(context.wait.password);
        sealed.push_back(context.seal.has_value());
    };
    Run(routes);
    EXPECT_EQ(asked, (std::vector<bool>{false, true}));
    EXPECT_EQ(outcomes[0], Outcome::Repaired);
    EXPECT_EQ(toolPasswords, (std::vector<std::string>{"sesame"}));
    EXPECT_EQ(sealed, (std::vector<bool>{true}));
    const std::string folder = destination + "/LOCKED.PDF";
    EXPECT_EQ(test::Output("qpdf --show-npages --password=sesame " + folder + "/locked.pdf"), "2\n");
    EXPECT_EQ(test::Output("qpdf --show-npages --password=keeper " + folder + "/locked.pdf"), "2\n");
    EXPECT_EQ(test::ExitCode("qpdf --show-npages " + folder + "/locked.pdf"), 2) << "still encrypted";

    // The run's own password, wrong for this file and never asked again.
    hooks.askPassword = nullptr;
    hooks.runFinished = nullptr;   // Run's, which looks at the job it made
    toolPasswords.clear();
    {
        RepairJob job(folders, rows.Hooks(hooks));
        job.SetDestination(destination);
        job.SetPassword("open sesame");
        job.RunRepairJob(rows.Files());
    }
    EXPECT_EQ(outcomes[0], Outcome::Failed);
    EXPECT_EQ(EnglishText(rows.At(0).shown.status), "The password does not open it");
    EXPECT_EQ(toolPasswords, std::vector<std::string>()) << "no tool sees a file its password does not open";
    EXPECT_FALSE(Exists(destination + "/(1)LOCKED.PDF")) << "nothing made, no folder left";

    // No password at all: nothing of its pages can be read.
    Run(routes);
    EXPECT_EQ(outcomes[0], Outcome::NoData);
}

// A fault of the job's own that ends a file's work fails that file, and its
// report says what the fault said; the next file is worked on as ever.
TEST_F(JobFixture, AFaultThatEndsAFilesWorkIsSaidInItsReport)
{
    WriteFile(dir / "one.pdf", test::SoundPdf(1));
    WriteFile(dir / "two.pdf", test::SoundPdf(1));
    rows.Add(dir / "one.pdf");
    rows.Add(dir / "two.pdf");
    std::map<int, std::vector<Diagnostic>> said;
    hooks.fileReported = [&](int row, const FileReport& report) {
        outcomes[row] = report.outcome;
        said[row] = report.diagnostics;
    };
    RepairJob::Hooks recorded = rows.Hooks(hooks);
    bool thrown = false;
    recorded.rowChanged = [&, record = recorded.rowChanged](int row, const FileRow& shown) {
        if (row == 0 && !thrown) {
            thrown = true;
            throw std::runtime_error("the grid went away");
        }
        record(row, shown);
    };
    RepairJob job(folders, recorded);
    job.SetDestination(destination);
    job.RunRepairJob(rows.Files());
    EXPECT_EQ(outcomes[0], Outcome::Failed);
    ASSERT_FALSE(said[0].empty());
    EXPECT_EQ(said[0].back().code, DiagnosticCode::FileFailed);
    EXPECT_EQ(said[0].back().message, "the file's work stopped: the grid went away");
    EXPECT_EQ(outcomes[1], Outcome::Repaired);
}

// No page object survived: there is no rebuild, but the salvage makes the
// pages of the content streams that did, and the file is repaired by it.
TEST_F(JobFixture, AFileWhosePageObjectsAreAllLostIsRepairedByItsSalvage)
{
    WriteFile(dir / "pageless.pdf",
              test::PdfOfObjects({{4, test::StreamBody("", "BT /F1 24 Tf 20 50 Td (Lost one) Tj ET")},
                                  {6, test::StreamBody("", "BT /F1 24 Tf 20 50 Td (Lost two) Tj ET")}}));
    rows.Add(dir / "pageless.pdf");
    Run();
    EXPECT_EQ(outcomes[0], Outcome::Repaired);
    const std::string folder = destination + "/PAGELESS.PDF";
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"pageless.pdf_salvage.pdf"});
    EXPECT_EQ(test::Output("pdftotext -q " + folder + "/pageless.pdf_salvage.pdf -"), "Lost one\n\n\fLost two\n\n\f");
    std::vector<std::string> notes;
    for (const Message& note : rows.At(0).shown.notes)
        notes.push_back(EnglishText(note));
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "pageless.pdf: not made: no page object survived; the salvage's pages are made of the "
                         "content streams that did",
                         "pageless.pdf_salvage.pdf: 2 pages made of content streams whose page objects were lost, "
                         "each where its page object stood"}));
}

TEST_F(JobFixture, AFileWhoseCandidatesNoRendererOpensIsNotDone)
{
    WriteFile(dir / "a.pdf", test::SoundPdf(2));
    for (const char* tool : {kMupdfAssessTool, kPopplerAssessTool}) {
        const std::string path = folders.programFolder + tool;
        WriteFile(path, "#!/bin/sh\ni=0\nwhile [ $# -ge 2 ]; do\n"
                        "  echo \"{\\\"candidate\\\":$i,\\\"opens\\\":false,\\\"pages\\\":0,\\\"sampled\\\":false}\"\n"
                        "  echo \"{\\\"candidate\\\":$i,\\\"done\\\":true,\\\"warnings\\\":0}\"\n"
                        "  i=$((i + 1)); shift 2\ndone\n");
        ::chmod(path.c_str(), 0755);
    }
    RepairJob::Hooks extra;
    extra.toolRoutes = [](const RouteContext&, const std::string&, const std::string& target) {
        WriteFile(CandidatePath(target, CandidateKind::RewriteOfSource), test::ReadFile(target));
    };
    rows.Add(dir / "a.pdf");
    FileReport reported;
    hooks.fileReported = [&](int, const FileReport& report) { reported = report; };
    Run(extra);
    EXPECT_EQ(reported.outcome, Outcome::Failed);
    EXPECT_EQ(EnglishText(rows.At(0).shown.status), "The rebuilt file does not open");
    ASSERT_EQ(reported.candidates.size(), 2u);
    EXPECT_TRUE(reported.candidates[0].refused && reported.candidates[1].refused);
}

// A first stop lets the file under way finish, as it says; an abort ends its
// engine at once and leaves nothing half made of it. Neither starts another file.
TEST_F(JobFixture, AStopLetsTheRebuildUnderWayFinishAnAbortEndsIt)
{
    WriteFile(dir / "big.pdf", test::SoundPdf(300));
    for (const bool abort : {false, true}) {
        SCOPED_TRACE(abort ? "abort" : "stop");
        DeleteFolderTree(destination);
        CreateFolder(destination);
        RecordedRows rows;
        rows.Add(dir / "big.pdf");
        rows.Add("");                  // skipped, keeps its waiting look
        rows.Add(dir / "big.pdf");     // never reached
        RepairJob* job = nullptr;
        // The stop arrives while the engine tells its first step.
        RepairJob::Hooks stopping = rows.Hooks(hooks);
        stopping.rowChanged = [&, record = rows.Recorder()](int index, const FileRow& shown) {
            record(index, shown);
            if (EnglishText(shown.status) == "Step 1 of 5 ")
                job->RequestStop(abort ? StopKind::EndNow : StopKind::FinishCurrent);
        };

        RepairJob realJob(folders, stopping);
        job = &realJob;
        realJob.SetDestination(destination);
        realJob.RunRepairJob(rows.Files());

        const std::vector<Outcome> outcomes{rows.OutcomeOf(0), rows.OutcomeOf(1), rows.OutcomeOf(2)};
        EXPECT_EQ(outcomes, (std::vector<Outcome>{abort ? Outcome::Stopped : Outcome::Repaired, Outcome::Pending,
                                                  Outcome::Pending}));
        EXPECT_EQ(rows.At(0).shown.state, abort ? RowState::Stopped : RowState::Repaired);
        EXPECT_EQ(rows.At(1).changes, 0);
        EXPECT_EQ(rows.At(2).changes, 0);
        if (!abort) {
            EXPECT_EQ(Entries(destination), std::vector<std::string>{"BIG.PDF"});
            continue;
        }
        // Nothing half made is left. On a busy machine the engine may have
        // published its rebuild, whole and read back, before the abort reached
        // it: that stays, as what was finished does.
        const std::vector<std::string> left = Entries(destination);
        if (left.empty())
            continue;
        EXPECT_EQ(left, std::vector<std::string>{"BIG.PDF"});
        EXPECT_EQ(Entries(destination + "/BIG.PDF"), std::vector<std::string>{"big.pdf"});
        EXPECT_EQ(test::ExitCode("qpdf --check '" + destination + "/BIG.PDF/big.pdf' >/dev/null"), 0);
        EXPECT_EQ(rows.At(0).shown.outputFolder, destination + "/BIG.PDF") << "what it finished is reached from its row";
    }
}

// An abort after the rebuild, while the other candidates are made: the row
// reads Stopped, and its finished rebuild is one click away.
TEST_F(JobFixture, AStoppedRowReachesTheRebuildItFinished)
{
    WriteFile(dir / "a.pdf", test::SoundPdf(2));
    rows.Add(dir / "a.pdf");
    RepairJob* job = nullptr;
    hooks.toolRoutes = [](const RouteContext&, const std::string&, const std::string&) {};
    RepairJob::Hooks aborting = rows.Hooks(hooks);
    aborting.rowChanged = [&, record = rows.Recorder()](int index, const FileRow& shown) {
        record(index, shown);
        if (EnglishText(shown.status) == "Step 5 of 5 ")
            job->RequestStop(StopKind::EndNow);
    };
    RepairJob realJob(folders, aborting);
    job = &realJob;
    realJob.SetDestination(destination);
    realJob.RunRepairJob(rows.Files());
    EXPECT_EQ(rows.OutcomeOf(0), Outcome::Stopped);
    EXPECT_EQ(rows.At(0).shown.state, RowState::Stopped);
    EXPECT_EQ(rows.At(0).shown.outputFolder, destination + "/A.PDF");
    EXPECT_EQ(Entries(destination + "/A.PDF"), std::vector<std::string>{"a.pdf"});
}

// Every file of every output folder, with its bytes.
std::map<std::string, std::string> Contents(const std::string& destination)
{
    std::map<std::string, std::string> contents;
    for (const std::string& folder : Entries(destination))
        for (const std::string& file : Entries(destination + "/" + folder))
            contents[folder + "/" + file] = test::ReadFile(destination + "/" + folder + "/" + file);
    return contents;
}

TEST_F(JobFixture, OutputFolderNamesDoNotDependOnTheNumberOfWorkers)
{
    // Same names in several folders, a name that looks numbered, and files that
    // fail (a failed file's folder is removed, so the next file of that name takes it).
    const std::vector<std::pair<std::string, std::string>> files = {
        {"a/report.pdf", kNoPages},         {"b/Report.pdf", test::SoundPdf(2)}, {"c/(1)report.pdf", test::SoundPdf(3)},
        {"d/other.pdf", test::SoundPdf(4)}, {"e/REPORT.pdf", test::SoundPdf(5)}, {"f/other.pdf", kNoPages},
        {"g/report.pdf", test::SoundPdf(6)}};
    for (const auto& [path, bytes] : files) {
        CreateFolder(FolderOf(dir / path));
        WriteFile(dir / path, bytes);
    }
    RepairJob::Hooks extra;
    extra.toolRoutes = [](const RouteContext&, const std::string&, const std::string&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));   // lets the workers overlap
    };
    std::vector<std::map<std::string, std::string>> results;
    for (int workers : {1, 3}) {
        DeleteFolderTree(destination);
        CreateFolder(destination);
        rows.Clear();
        for (const auto& file : files)
            rows.Add(dir / file.first);
        Run(extra, workers);
        results.push_back(Contents(destination));
    }
    EXPECT_EQ(results[0], results[1]);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : results[0])
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"(1)REPORT.PDF/(1)report.pdf", "(2)REPORT.PDF/REPORT.pdf",
                                               "(3)REPORT.PDF/report.pdf", "OTHER.PDF/other.pdf",
                                               "REPORT.PDF/Report.pdf"}));
}

// Runs body in a child process whose files cannot grow past maxBytes: a write
// past it fails (EFBIG) as one on a full disk would. Returns body's exit code.
int WithFileSizeLimit(rlim_t maxBytes, const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{maxBytes, maxBytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(JobFixture, AFullDiskNeverYieldsDoneWithACutFile)
{
    const std::string big = test::SoundPdf(400);   // its rebuild passes the limit below
    WriteFile(dir / "big.pdf", big);
    WriteFile(dir / "small.pdf", test::SoundPdf(2));
    ASSERT_GT(big.size(), 40000u);
    rows.Add(dir / "big.pdf");
    rows.Add(dir / "small.pdf");
    // The small file's rebuild fits; a candidate of 60 KB does not.
    hooks.toolRoutes = [](const RouteContext& context, const std::string&, const std::string& target) {
        const std::string candidate = CandidatePath(target, CandidateKind::ImageOfSource);
        if (!PublishCandidate(candidate, [](const std::string& path) {
                BinaryFile file;
                if (!file.OpenForWriting(path))
                    return false;
                file.Write(std::string(60000, 'x'));
                file.Close();
                return true;
            }))
            context.Report(candidate, CandidateProblem::NotWritten);
    };
    const int code = WithFileSizeLimit(20000, [&] {
        RepairJob job(folders, rows.Hooks(hooks));
        job.SetDestination(destination);
        job.RunRepairJob(rows.Files());
        const bool bigFailed = rows.OutcomeOf(0) == Outcome::Failed &&
                               rows.At(0).Notes() ==
                                   "big.pdf: could not be written (File too large)\n"
                                   "big.pdf_image_Rep.pdf: could not be written";
        const bool smallDone = rows.OutcomeOf(1) == Outcome::Repaired &&
                               rows.At(1).Notes() == "small.pdf_image_Rep.pdf: could not be written";
        if (!bigFailed || !smallDone)
            std::fprintf(stderr, "big: %s [%s]\nsmall: %s [%s]\n", rows.At(0).Status().c_str(),
                         rows.At(0).Notes().c_str(), rows.At(1).Status().c_str(), rows.At(1).Notes().c_str());
        return bigFailed && smallDone ? 0 : 1;
    });
    EXPECT_EQ(code, 0) << "the big file fails and names its rebuild; the small one is Done and names its candidate";
    EXPECT_EQ(Entries(destination), std::vector<std::string>{"SMALL.PDF"});
    EXPECT_EQ(Entries(destination + "/SMALL.PDF"), std::vector<std::string>{"small.pdf"}) << "no cut file, no .partial";
    EXPECT_EQ(test::ExitCode("qpdf --check '" + destination + "/SMALL.PDF/small.pdf'"), 0);
}

TEST_F(JobFixture, TwoRunsAtOnceIntoOneDestinationKeepEveryCandidate)
{
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"})
        WriteFile(dir / name, test::SoundPdf(3));
    // Each route leaves a file in its work folder and finds it again later:
    // another run emptying that folder meanwhile would show.
    hooks.toolRoutes = [](const RouteContext& context, const std::string&, const std::string& target) {
        const std::string mark = context.folders.workFolder + "mine";
        WriteFile(mark, "x");
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const bool kept = Exists(mark);
        PublishCandidate(CandidatePath(target, CandidateKind::RewriteOfSource), [&](const std::string& path) {
            WriteFile(path, kept ? "kept" : "emptied by another run");
            return true;
        });
    };
    RecordedRows second;
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) {
        rows.Add(dir / name);
        second.Add(dir / name);
    }
    auto run = [&](RecordedRows& list) {
        RepairJob job(folders, list.Hooks(hooks));
        job.SetDestination(destination);
        job.RunRepairJob(list.Files());
    };
    std::thread other([&] { run(second); });
    run(rows);
    other.join();

    const std::vector<std::string> folders = Entries(destination);
    EXPECT_EQ(folders, (std::vector<std::string>{"(1)A.PDF", "(1)B.PDF", "(1)C.PDF", "A.PDF", "B.PDF", "C.PDF"}));
    for (const std::string& folder : folders) {
        std::string name = folder.substr(folder[0] == '(' ? 3 : 0);   // "(1)A.PDF" holds a.pdf
        std::transform(name.begin(), name.end(), name.begin(), ::tolower);
        EXPECT_EQ(Entries(destination + "/" + folder), (std::vector<std::string>{name, name + "_Rep1.pdf"}))
            << folder;
        EXPECT_EQ(test::ReadFile(destination + "/" + folder + "/" + name + "_Rep1.pdf"), "kept") << folder;
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows.OutcomeOf(i), Outcome::Repaired);
        EXPECT_EQ(second.OutcomeOf(i), Outcome::Repaired);
    }
}

TEST_F(JobFixture, SkipExistingTrustsOnlyTheCompletionRecordAndFinishesWhatARunLeft)
{
    CreateFolder(dir / "a");
    CreateFolder(dir / "b");
    WriteFile(dir / "a/report.pdf", test::SoundPdf(2));
    WriteFile(dir / "b/report.pdf", test::SoundPdf(3));
    WriteFile(dir / "other.pdf", test::SoundPdf(4));
    auto listAll = [&] {
        rows.Clear();
        for (const char* name : {"a/report.pdf", "b/report.pdf", "other.pdf"})
            rows.Add(dir / name);
    };
    listAll();
    Run();
    EXPECT_TRUE(ReadCompletionRecord(destination + "/REPORT.PDF")) << "every finished folder gets its record";
    // other.pdf's rebuild was cut by a kill: only a temporary file is left,
    // beside a file of the user's with a look-alike name and a link.
    ::unlink((destination + "/OTHER.PDF/" + kCompletionRecordName).c_str());
    ::rename((destination + "/OTHER.PDF/other.pdf").c_str(),
             (destination + "/OTHER.PDF/.partial-0123456789ab").c_str());
    WriteFile(destination + "/OTHER.PDF/.partial-notes", "the user's");
    EXPECT_EQ(::symlink((dir / "other.pdf").c_str(), (destination + "/OTHER.PDF/.partial-aaaaaaaaaaaa").c_str()), 0);
    // (1)REPORT.PDF's run was killed after its rebuild: the rebuild stays as it is.
    ::unlink((destination + "/(1)REPORT.PDF/" + kCompletionRecordName).c_str());
    const std::string kept = test::ReadFile(destination + "/(1)REPORT.PDF/report.pdf");
    WriteFile(destination + "/(1)REPORT.PDF/report.pdf", kept + "% the rebuild a run before made\n");

    listAll();
    Run({}, 1, true);
    EXPECT_EQ(outcomes[0], Outcome::AlreadyRepaired);
    EXPECT_EQ(rows.At(0).shown.outputFolder, destination + "/REPORT.PDF");
    EXPECT_EQ(outcomes[1], Outcome::Repaired) << "no record: not complete, finished in its own folder";
    EXPECT_EQ(rows.At(1).shown.outputFolder, destination + "/(1)REPORT.PDF");
    EXPECT_EQ(test::ReadFile(destination + "/(1)REPORT.PDF/report.pdf"), kept + "% the rebuild a run before made\n");
    EXPECT_EQ(outcomes[2], Outcome::Repaired);
    EXPECT_EQ(rows.At(2).shown.outputFolder, destination + "/OTHER.PDF");
    EXPECT_EQ(Entries(destination + "/OTHER.PDF"),
              (std::vector<std::string>{".partial-aaaaaaaaaaaa", ".partial-notes", "other.pdf"}))
        << "only the run's own temporary file goes";
    EXPECT_EQ(test::ReadFile(dir / "other.pdf"), test::SoundPdf(4)) << "the link's target is untouched";
    EXPECT_EQ(Entries(destination), (std::vector<std::string>{"(1)REPORT.PDF", "OTHER.PDF", "REPORT.PDF"}));

    listAll();
    Run({}, 1, true);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(outcomes[row], Outcome::AlreadyRepaired) << row;
}

// A folder is skipped only for the source its record names: a file of the same
// name from elsewhere, or the same file changed since, is repaired into the
// next folder.
TEST_F(JobFixture, SkipExistingSkipsOnlyTheSourceTheRecordNames)
{
    CreateFolder(dir / "a");
    CreateFolder(dir / "b");
    WriteFile(dir / "a/report.pdf", test::SoundPdf(2));
    WriteFile(dir / "b/report.pdf", test::SoundPdf(3));
    rows.Add(dir / "a/report.pdf");
    Run();
    struct Case {
        const char* listed;
        Outcome outcome;
        const char* folder;
    };
    // b's record lies in (1), where a one-worker run of this list would not
    // look: it is found there all the same, whatever the list.
    const Case cases[] = {{"a/report.pdf", Outcome::AlreadyRepaired, "/REPORT.PDF"},
                          {"b/report.pdf", Outcome::Repaired, "/(1)REPORT.PDF"},
                          {"b/report.pdf", Outcome::AlreadyRepaired, "/(1)REPORT.PDF"}};
    for (const Case& c : cases) {
        rows.Clear();
        rows.Add(dir / c.listed);
        Run({}, 1, true);
        EXPECT_EQ(outcomes[0], c.outcome) << c.listed;
        EXPECT_EQ(rows.At(0).shown.outputFolder, destination + c.folder) << c.listed;
    }
    // a/report.pdf put in place of another of the same size and time (a
    // new inode): another file.
    {
        const std::string bytes = test::ReadFile(dir / "a/report.pdf");
        struct stat before {};
        ASSERT_EQ(::stat((dir / "a/report.pdf").c_str(), &before), 0);
        WriteFile(dir / "a/replacement.pdf", bytes);
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "a/replacement.pdf").c_str(), times, 0), 0);
        ASSERT_EQ(::rename((dir / "a/replacement.pdf").c_str(), (dir / "a/report.pdf").c_str()), 0);
        EXPECT_FALSE(IdentityOf(dir / "a/report.pdf") == ReadCompletionRecord(destination + "/REPORT.PDF")->source);
    }
    // a/report.pdf changed since its folder was made: another file now.
    WriteFile(dir / "a/report.pdf", test::SoundPdf(4));
    rows.Clear();
    rows.Add(dir / "a/report.pdf");
    Run({}, 1, true);
    EXPECT_EQ(outcomes[0], Outcome::Repaired);
    EXPECT_EQ(rows.At(0).shown.outputFolder, destination + "/(2)REPORT.PDF");
}

// Keep-best in a destination others can write into: mid-run the output folder
// is renamed and a link to another folder of the user's put in its place. What
// the run removes and records goes through the folder it made and locked;
// nothing behind the link is touched.
TEST_F(JobFixture, KeepBestThroughASwappedFolderTouchesNothingBehindTheLink)
{
    for (const char* tool : {"mendarix-assess", "mendarix-assess-poppler"})
        ASSERT_EQ(::symlink((FolderOf(MENDARIX_ENGINE) + tool).c_str(), (folders.programFolder + tool).c_str()), 0);
    WriteFile(dir / "report.pdf", test::SoundPdf(2));
    const std::string victim = dir / "victim";
    CreateFolder(victim);
    for (const char* name : {"report.pdf", "report.pdf_Rep1.pdf", "report.pdf_Rep2.pdf", "report.pdf_salvage.pdf"})
        WriteFile(victim + "/" + name, test::SoundPdf(1));
    const std::string folder = destination + "/REPORT.PDF";
    hooks.toolRoutes = [&](const RouteContext&, const std::string&, const std::string& target) {
        for (CandidateKind kind : {CandidateKind::RewriteOfSource, CandidateKind::RewriteOfRebuild})
            WriteFile(CandidatePath(target, kind), test::ReadFile(target));
        ASSERT_EQ(::rename(folder.c_str(), (destination + "/moved").c_str()), 0);
        ASSERT_EQ(::symlink(victim.c_str(), folder.c_str()), 0);
    };
    rows.Add(dir / "report.pdf");
    RepairJob job(folders, rows.Hooks(hooks));
    job.SetDestination(destination);
    job.SetKeepBest(true);
    job.RunRepairJob(rows.Files());

    EXPECT_EQ(Entries(victim), (std::vector<std::string>{"report.pdf", "report.pdf_Rep1.pdf", "report.pdf_Rep2.pdf",
                                                         "report.pdf_salvage.pdf"}));
    EXPECT_EQ(Entries(destination + "/moved").size(), 1u) << "the one candidate kept, in the folder the run made";
    EXPECT_TRUE(ReadCompletionRecord(destination + "/moved"));
}

TEST_F(JobFixture, FoldersSwappedForLinksMidRunAreNeverWrittenThrough)
{
    // While the first file's routes run, its folder and then the destination
    // itself are renamed and replaced by links to decoys: the candidate the
    // routes write, the second file's folder and its rebuild (the engine's
    // child) go where the run began.
    WriteFile(dir / "one.pdf", test::SoundPdf(1));
    WriteFile(dir / "two.pdf", test::SoundPdf(1));
    const std::string folderDecoy = dir / "folder-decoy";
    const std::string destinationDecoy = dir / "destination-decoy";
    CreateFolder(folderDecoy);
    CreateFolder(destinationDecoy);
    const std::string moved = dir / "moved";
    RepairJob::Hooks swapping;
    swapping.toolRoutes = [&](const RouteContext&, const std::string& source, const std::string& target) {
        if (FileNameOf(source) != "one.pdf")
            return;
        ASSERT_EQ(::rename((destination + "/ONE.PDF").c_str(), (destination + "/ONE.moved").c_str()), 0);
        ASSERT_EQ(::symlink(folderDecoy.c_str(), (destination + "/ONE.PDF").c_str()), 0);
        WriteFile(CandidatePath(target, CandidateKind::RewriteOfSource), test::ReadFile(target));
        ASSERT_EQ(::rename(destination.c_str(), moved.c_str()), 0);
        ASSERT_EQ(::symlink(destinationDecoy.c_str(), destination.c_str()), 0);
    };
    rows.Add(dir / "one.pdf");
    rows.Add(dir / "two.pdf");
    Run(swapping);

    EXPECT_EQ(Entries(folderDecoy), std::vector<std::string>());
    EXPECT_EQ(Entries(destinationDecoy), std::vector<std::string>());
    EXPECT_EQ(Entries(moved), (std::vector<std::string>{"ONE.PDF", "ONE.moved", "TWO.PDF"}));
    EXPECT_EQ(Entries(moved + "/ONE.moved"), (std::vector<std::string>{"one.pdf", "one.pdf_Rep1.pdf"}));
    EXPECT_EQ(Entries(moved + "/TWO.PDF"), (std::vector<std::string>{"two.pdf"}));
    EXPECT_TRUE(ReadCompletionRecord(moved + "/TWO.PDF"));
    EXPECT_EQ(outcomes[1], Outcome::Repaired);
    EXPECT_EQ(rows.At(1).shown.outputFolder, destination + "/TWO.PDF") << "shown by the name the user gave";
}

TEST_F(JobFixture, AListNamingOneFileManyTimesNumbersItsFoldersInOrder)
{
    // Every other copy fails, so its folder goes and the next copy takes its number.
    WriteFile(dir / "good.pdf", test::SoundPdf(1));
    CreateFolder(dir / "bad");
    WriteFile(dir / "bad/good.pdf", kNoPages);
    for (int i = 0; i < 6; ++i)
        rows.Add(dir / (i % 2 ? "bad/good.pdf" : "good.pdf"));
    CreateFolder(destination + "/(1)GOOD.PDF");   // a folder of the user's, taken
    Run();
    EXPECT_EQ(Entries(destination), (std::vector<std::string>{"(1)GOOD.PDF", "(2)GOOD.PDF", "(3)GOOD.PDF", "GOOD.PDF"}));
    EXPECT_EQ(rows.At(4).shown.outputFolder, destination + "/(3)GOOD.PDF");
}

}  // namespace
}  // namespace mendarix
