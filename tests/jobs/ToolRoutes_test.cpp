#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <map>
#include <sys/wait.h>

#include "ChildSupport.h"
#include "jobs/FolderHelpers.h"
#include "PdfFixtures.h"
#include "RecordedRows.h"
#include "jobs/RepairJob.h"
#include "TestSupport.h"
#include "jobs/ToolRoutes.h"

namespace mendarix {
namespace {

using test::ExpectNoChildLeft;
using test::WriteScript;


TEST(RunImageRoute, TellsHowFarTheRendererIs)
{
    // A renderer that starts slowly, gives its page count, then one page every
    // 0.4 s, in its lines; two lines of its output are none of them.
    test::TempDir dir;
    CreateFolder(dir / "program");
    CreateFolder(dir / "work");
    WriteScript(dir / "program/Trelvex", "echo '{\"protocol\":1,\"tool\":\"Trelvex\"}'\nsleep 0.6\n"
                                          "echo '{\"pages\":3}'\nmkdir \"$3\"\necho 'rendering...'\n"
                                          "echo '{\"warning\":\"a code of a later protocol\"}'\n"
                                          "for p in 1 2 3; do sleep 0.4; touch \"$3/page-00000$p.png\"; "
                                          "echo \"{\\\"page\\\":$p}\"; done\n");
    test::WriteFile(dir / "in.pdf", "%PDF-1.4\n");
    RouteContext context;
    context.folders = MakeJobFolders(dir / "program", "");
    context.folders.workFolder = dir / "work/";
    std::vector<std::pair<std::string, int>> shown;
    context.progress = [&](FileStage, const Message& message, int percent) {
        const std::string status = EnglishText(message);
        if (shown.empty() || shown.back().first != status)
            shown.emplace_back(status, percent);
    };
    std::vector<std::string> diagnosed;
    context.diagnose = [&](DiagnosticCode code, const std::string& message) {
        diagnosed.push_back(std::string(CodeText(code)) + " " + message);
    };
    RunImageRoute(context, dir / "in.pdf", "copy.pdf", "pages", dir / "out.pdf", CandidateKind::ImageOfRebuild);
    EXPECT_EQ(diagnosed, std::vector<std::string>{"tool-lines Trelvex printed lines the job does not read: 2 "
                                                  "(0 too long to read)"});
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.front(), std::make_pair(std::string("Image of the rebuild"), 0));
    EXPECT_EQ(shown[1].first.rfind("Image of the rebuild: 0 pages", 0), std::string::npos)
        << "nothing said of pages before the renderer told its count";
    EXPECT_NE(std::find(shown.begin(), shown.end(), std::make_pair(std::string("Image of the rebuild: 1 of 3 pages"), 33)),
              shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), std::make_pair(std::string("Image of the rebuild: 2 of 3 pages"), 66)),
              shown.end());
}

// A program folder holding only a renderer of the given script, a work folder
// and an input, and the routes' context over them.
RouteContext RendererOnly(const test::TempDir& dir, const std::string& renderer)
{
    CreateFolder(dir / "program");
    CreateFolder(dir / "work");
    WriteScript(dir / "program/Trelvex", renderer);
    test::WriteFile(dir / "in.pdf", "%PDF-1.4\n");
    RouteContext context;
    context.folders = MakeJobFolders(dir / "program", "");
    context.folders.workFolder = dir / "work/";
    return context;
}

TEST(RunImageRoute, AnImageCandidateWithoutAPageIsNamedNotPublished)
{
    // A renderer whose only page image cannot be read.
    test::TempDir dir;
    RouteContext context = RendererOnly(dir, "mkdir \"$3\"\necho 'not a PNG' > \"$3/page-000001.png\"\n");
    std::vector<std::pair<std::string, CandidateProblem>> reported;
    context.report = [&](const std::string& path, CandidateProblem problem, const std::string&) {
        reported.emplace_back(path, problem);
    };
    RunImageRoute(context, dir / "in.pdf", "copy.pdf", "pages", dir / "out.pdf");
    EXPECT_FALSE(test::Exists(dir / "out.pdf"));
    EXPECT_EQ(reported, (std::vector<std::pair<std::string, CandidateProblem>>{{dir / "out.pdf", CandidateProblem::NoPage}}));
    EXPECT_EQ(test::Entries(dir.Path()), (std::vector<std::string>{"in.pdf", "program", "work"})) << "no partial file left";
}

// A renderer that fails names the run's copy of its input: the diagnostic
// says "its input", not a path in the work folder the user never gave.
TEST(RunImageRoute, AToolThatFailsIsNamedWithItsLastWordsAndNoWorkPath)
{
    test::TempDir dir;
    RouteContext context = RendererOnly(dir, "echo \"Trelvex: cannot open $2: invalid key in dict\" >&2\nexit 1\n");
    std::vector<std::string> said;
    context.unmade = [&](const std::string&, DiagnosticCode code, const char*, const std::string& detail) {
        said.push_back(std::string(CodeText(code)) + " " + detail);
    };
    RunImageRoute(context, dir / "in.pdf", "copy.pdf", "pages", dir / "out.pdf");
    EXPECT_EQ(said, std::vector<std::string>{
                        "tool-failed Trelvex exited with status 1: Trelvex: cannot open its input: invalid key in dict"});
}

// A page whose one image decodes for minutes, deaf to its abort: the renderer
// is ended a grace period after the page's limit, the page is named, and the
// renderer starts again after it, so the next page is still drawn. The three
// pages after it that draw the same image are left out without a wait of
// their own, and named with it: the image costs its wait once. With four
// workers the pages that share the image stick side by side, and the renderer
// ends only once the next page, drawn beside them, is in the folder.
TEST(RunImageRoute, APageThatIgnoresItsAbortIsLeftOutAndTheNextPageIsDrawn)
{
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        test::TempDir dir;
        CreateFolder(dir / "program");
        CreateFolder(dir / "work");
        ASSERT_EQ(::symlink(TRELVEX, (dir / "program/Trelvex").c_str()), 0);
        test::WriteFile(dir / "in.pdf", test::StuckPagePdf(3));
        RouteContext context;
        context.folders = MakeJobFolders(dir / "program", "");
        context.folders.workFolder = dir / "work/";
        context.wait.limits.pageSeconds = 1;
        context.threads = threads;
        std::vector<std::tuple<std::string, long, std::vector<long>>> leftOut;
        context.pageLeftOut = [&](const std::string& candidate, long page, const std::vector<long>& sharing) {
            leftOut.emplace_back(candidate, page, sharing);
        };
        EXPECT_TRUE(RunImageRoute(context, dir / "in.pdf", "copy.pdf", "pages", dir / "out.pdf"));
        EXPECT_EQ(leftOut,
                  (std::vector<std::tuple<std::string, long, std::vector<long>>>{{dir / "out.pdf", 1, {3, 4, 5}}}));
        EXPECT_EQ(*context.stuckPages, (std::set<long>{1, 3, 4, 5})) << "every later renderer leaves them out";
        EXPECT_EQ(test::Output("qpdf --show-npages " + dir / "out.pdf"), "1\n") << "the second page, drawn";
        EXPECT_EQ(test::Entries(dir / "work"), std::vector<std::string>()) << "nothing of the renderer's runs is left";
    }
}

// A whole job over one damaged file, with the program folder holding the tools named.
struct RouteRun {
    test::TempDir dir;
    std::string destination = dir / "out";
    std::string folder;
    test::RecordedRows rows;

    RouteRun(std::initializer_list<const char*> tools, const std::string& name = "Report.pdf",
             ToolLimits limits = ToolLimits())
    {
        CreateFolder(dir / "program");
        CreateFolder(dir / "private");
        CreateFolder(destination);
        folder = destination + "/" + UpperCaseAscii(name) + "/";
        EXPECT_EQ(::symlink(MENDARIX_ENGINE, (dir / "program/mendarix-engine").c_str()), 0);
        for (const char* tool : tools) {
            const std::string built = std::string(tool) == "Trelvex" ? TRELVEX : TRELVEX1;
            EXPECT_EQ(::symlink(built.c_str(), (dir / "program/" + tool).c_str()), 0);
        }
        const std::string pdf = test::SoundPdf(3);
        test::WriteFile(dir / name, pdf.substr(0, pdf.rfind("xref")));
        rows.Add(dir / name);
        RepairJob job(MakeJobFolders(dir / "program", dir / "private"), rows.Hooks());
        job.SetDestination(destination);
        job.SetToolLimits(limits);
        job.RunRepairJob(rows.Files());
        EXPECT_EQ(rows.OutcomeOf(0), Outcome::Repaired);
    }
    std::vector<std::string> Files() const
    {
        return test::Entries(folder);
    }
};

// Where an image-only candidate would not fit (half a megabyte a page, about), no
// route of that input is tried, and each candidate says so: a batch never
// fills the user's disk. With room enough both are made.
TEST(RunToolRoutes, ARouteWhoseImageWouldNotFitIsNotTried)
{
    for (const std::uint64_t free : {std::uint64_t{1} << 20, std::uint64_t{1} << 40}) {
        test::TempDir dir;
        CreateFolder(dir / "program");
        CreateFolder(dir / "work");
        CreateFolder(dir / "out");
        for (const char* tool : {"Trelvex", "Trelvex1"})
            ASSERT_EQ(::symlink(std::string(tool) == std::string("Trelvex") ? TRELVEX : TRELVEX1,
                                (dir / "program/" + tool).c_str()),
                      0);
        test::WriteFile(dir / "Report.pdf", test::SoundPdf(3));
        test::WriteFile(dir / "out/Report.pdf", test::SoundPdf(3));
        RouteContext context;
        context.folders = MakeJobFolders(dir / "program", "");
        context.folders.workFolder = dir / "work/";
        context.expectedPages = 3;
        context.freeBytes = [free](const std::string&) { return std::optional<std::uint64_t>(free); };
        std::vector<std::string> notTried;
        context.unmade = [&](const std::string& candidate, DiagnosticCode code, const char* key, const std::string&) {
            if (code == DiagnosticCode::NotTried && std::string(key) == "not tried: too little free space where it would be written")
                notTried.push_back(FileNameOf(candidate));
        };
        RunToolRoutes(context, dir / "Report.pdf", dir / "out/Report.pdf");
        if (free < (std::uint64_t{3} << 19)) {
            EXPECT_EQ(notTried, (std::vector<std::string>{"Report.pdf_image_Rep.pdf", "Report.pdf_Rep1.pdf",
                                                          "Report.pdf_image2_Rep.pdf", "Report.pdf_Rep2.pdf"}));
            EXPECT_EQ(test::Entries(dir / "out"), std::vector<std::string>{"Report.pdf"});
        } else {
            EXPECT_TRUE(notTried.empty());
            EXPECT_EQ(test::Entries(dir / "out").size(), 5u);
        }
    }
}

TEST(RunToolRoutes, FiveCandidatesThatAllReadersAccept)
{
    RouteRun run({"Trelvex", "Trelvex1"});
    EXPECT_EQ(run.Files(), (std::vector<std::string>{"Report.pdf", "Report.pdf_Rep1.pdf", "Report.pdf_Rep2.pdf",
                                                     "Report.pdf_image2_Rep.pdf", "Report.pdf_image_Rep.pdf"}));
    for (const std::string& name : run.Files()) {
        const std::string path = run.folder + name;
        EXPECT_EQ(test::ExitCode("qpdf --check '" + path + "'"), 0) << name;
        EXPECT_EQ(test::Output("qpdf --show-npages '" + path + "'"), "3\n") << name;
    }
    // One image per page, at the source's page size.
    EXPECT_NE(test::Output("pdfinfo '" + run.folder + "Report.pdf_image_Rep.pdf'").find("300 x 100 pts"),
              std::string::npos);
    EXPECT_TRUE(run.rows.At(0).shown.notes.empty());
    std::vector<std::string> work;
    ListFilesInFolder(work, run.dir / "private");
    EXPECT_TRUE(work.empty()) << "the work folder goes at the end";
}

TEST(RunToolRoutes, ALongNameShortensTheCandidatesStemSoEveryCandidateIsMade)
{
    // The longest suffix, _image2_Rep.pdf, has 15 bytes: 244 + 15 = 259 is over the usual 255-byte
    // limit for a file name, while the stem without .pdf gives 240 + 15 = 255, which just fits.
    // All four candidates share that shortened stem.
    const std::string name = std::string(240, 'n') + ".pdf";   // 244 bytes: room for no suffix
    RouteRun run({"Trelvex", "Trelvex1"}, name);
    const std::string stem(240, 'n');
    EXPECT_EQ(run.Files(), (std::vector<std::string>{name, stem + "_Rep1.pdf", stem + "_Rep2.pdf",
                                                     stem + "_image2_Rep.pdf", stem + "_image_Rep.pdf"}));
}

TEST(RunToolRoutes, ARebuildThatLacksItsFontGetsASalvageWhichTheRebuildsRoutesUse)
{
    // The font object destroyed: the rebuild's pages name a font it does not hold.
    test::TempDir dir;
    std::map<int, std::size_t> at;
    std::string pdf = test::SoundPdf(3, &at);
    pdf.replace(at[5], at[10] - at[5], std::string(at[10] - at[5], ' '));
    test::WriteFile(dir / "Report.pdf", pdf.substr(0, pdf.rfind("xref")));
    CreateFolder(dir / "program");
    CreateFolder(dir / "out");
    for (const char* tool : {"Trelvex", "Trelvex1"})
        ASSERT_EQ(::symlink(std::string(tool) == "Trelvex" ? TRELVEX : TRELVEX1, (dir / "program/" + tool).c_str()), 0);
    ASSERT_EQ(::symlink(MENDARIX_ENGINE, (dir / "program/mendarix-engine").c_str()), 0);
    test::RecordedRows rows;
    rows.Add(dir / "Report.pdf");
    RepairJob job(MakeJobFolders(dir / "program", dir.Path()), rows.Hooks());
    job.SetDestination(dir / "out");
    job.RunRepairJob(rows.Files());
    EXPECT_EQ(rows.OutcomeOf(0), Outcome::Repaired);
    EXPECT_EQ(test::Entries(dir / "out/REPORT.PDF"), (std::vector<std::string>{"Report.pdf", "Report.pdf_Rep1.pdf", "Report.pdf_Rep2.pdf",
                                               "Report.pdf_image2_Rep.pdf", "Report.pdf_image_Rep.pdf",
                                               "Report.pdf_salvage.pdf"}));
    // The rewrite of the rebuild's route is the salvage's: it holds the substitute font.
    EXPECT_NE(test::Output("pdffonts " + dir / "out/REPORT.PDF/Report.pdf_Rep2.pdf").find("Times-Roman"),
              std::string::npos);
}

// The tools read the source where it is, never from a second full copy in the
// work folder (a sparse 2 GB file once cost 3.8 GB there); a source the
// rebuild refuses for its size is not given to them at all.
TEST(RunToolRoutes, ToolsReadTheSourceWhereItIsAndATooLargeOneIsNotRouted)
{
    test::TempDir dir;
    CreateFolder(dir / "program");
    CreateFolder(dir / "out");
    ASSERT_EQ(::symlink(MENDARIX_ENGINE, (dir / "program/mendarix-engine").c_str()), 0);
    for (const char* tool : {"Trelvex", "Trelvex1"})
        WriteScript(dir / "program/" + tool, "stat -L -c %i \"$2\" >> \"$(dirname \"$0\")/inputs\"\nexit 1\n");
    const std::string pdf = test::SoundPdf(2);
    test::WriteFile(dir / "damaged.pdf", pdf.substr(0, pdf.rfind("xref")));
    test::WriteFile(dir / "huge.pdf", "%PDF-1.4\n");
    ASSERT_EQ(::truncate((dir / "huge.pdf").c_str(), 1ll << 31), 0);   // sparse: 2 GB, a few bytes on disk
    test::RecordedRows rows;
    rows.Add(dir / "damaged.pdf");
    rows.Add(dir / "huge.pdf");
    RepairJob job(MakeJobFolders(dir / "program", dir.Path()), rows.Hooks());
    job.SetDestination(dir / "out");
    job.RunRepairJob(rows.Files());
    const FileReport& huge = rows.At(1).report;

    struct stat source {};
    ASSERT_EQ(::stat((dir / "damaged.pdf").c_str(), &source), 0);
    const std::string inputs = test::ReadFile(dir / "program/inputs");
    EXPECT_EQ(inputs.substr(0, inputs.find('\n')), std::to_string(source.st_ino)) << "the renderer read the source itself";
    EXPECT_EQ(huge.outcome, Outcome::TooLarge);
    ASSERT_FALSE(huge.diagnostics.empty());
    EXPECT_EQ(huge.diagnostics.back().code, DiagnosticCode::NotTried);
    EXPECT_EQ(std::count(inputs.begin(), inputs.end(), '\n'), 2) << "the damaged file's two renders; none of the huge one";
}

TEST(RunToolRoutes, MissingToolsLeaveTheStructuralResult)
{
    // Either tool missing drops both routes entirely: a renderer without the rewriter does not
    // even leave its image candidates. The job still ends as Done, which the constructor checks.
    RouteRun noRewriter({"Trelvex"});
    EXPECT_EQ(noRewriter.Files(), std::vector<std::string>{"Report.pdf"});
    RouteRun noRenderer({"Trelvex1"});
    EXPECT_EQ(noRenderer.Files(), std::vector<std::string>{"Report.pdf"});
}

TEST(RunToolRoutes, ARendererPastItsLimitOrItsFilesBudgetIsEndedAndItsCandidatesNamed)
{
    // A renderer that never ends, beside the real rewriter: held by its own
    // limit, or by the file's budget, which leaves the second route no time.
    struct Case {
        int wallSeconds;
        int fileSeconds;
        const char* note;
        const char* rewriteNote;   // a renderer its own limit ended failed to render; one the budget ended, not
    } cases[] = {{1, 0, "skipped: its tool ran past the time limit", "not tried: its input did not render"},
                 {600, 10, "skipped: the file's time budget was spent", "skipped: the file's time budget was spent"}};
    for (const Case& c : cases) {
        test::TempDir scripts;
        WriteScript(scripts / "Trelvex", "sleep 60\n");
        ToolLimits limits;
        limits.wallSeconds = c.wallSeconds;
        limits.fileSeconds = c.fileSeconds;
        RouteRun run({"Trelvex1"}, "Report.pdf", limits);
        // The renderer is placed after the fact: RouteRun links the real tools only.
        ASSERT_EQ(::symlink((scripts / "Trelvex").c_str(), (run.dir / "program/Trelvex").c_str()), 0);
        test::RecordedRows rows;
        rows.Add(run.dir / "Report.pdf");
        RepairJob job(MakeJobFolders(run.dir / "program", run.dir / "private"), rows.Hooks());
        job.SetDestination(run.destination);
        job.SetToolLimits(limits);
        job.RunRepairJob(rows.Files());

        EXPECT_EQ(rows.OutcomeOf(0), Outcome::Repaired);
        // Each missing candidate named: the images by their renderer's end, the rewrites by why they were not made.
        EXPECT_EQ(rows.At(0).Notes(), std::string("Report.pdf_image_Rep.pdf: ") + c.note + "\nReport.pdf_Rep1.pdf: " +
                                          c.rewriteNote + "\nReport.pdf_image2_Rep.pdf: " + c.note +
                                          "\nReport.pdf_Rep2.pdf: " + c.rewriteNote);
        EXPECT_EQ(test::Entries(run.destination + "/(1)REPORT.PDF"), std::vector<std::string>{"Report.pdf"});
        ExpectNoChildLeft();
    }
}

}  // namespace
}  // namespace mendarix
