#include <gtest/gtest.h>

#include <cerrno>
#include <sys/wait.h>

#include "FolderHelpers.h"
#include "PdfFixtures.h"
#include "RepairJob.h"
#include "TestSupport.h"
#include "ToolRoutes.h"

namespace mendarix {
namespace {

TEST(RunSiblingTool, ArgumentsArriveAsGivenAndTheChildIsReaped)
{
    test::TempDir dir;
    const std::string tool = dir / "tool";
    test::WriteFile(tool, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"\nsleep 0.2\n");
    ASSERT_EQ(::chmod(tool.c_str(), 0755), 0);
    int pumps = 0;
    const std::vector<std::string> arguments{"varnokposter", dir / "in $(touch pwned) \"q\".pdf", dir / "out; rm -rf x"};
    RunSiblingTool(tool, arguments, [&] { ++pumps; });
    EXPECT_EQ(test::ReadFile(dir / "args"), arguments[0] + "\n" + arguments[1] + "\n" + arguments[2] + "\n");
    EXPECT_FALSE(test::Exists("pwned"));
    EXPECT_GE(pumps, 2) << "events are pumped while the tool runs";
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "no child is left to reap";
    EXPECT_EQ(errno, ECHILD);

    RunSiblingTool(dir / "missing-tool", arguments, [&] { ++pumps; });   // not started: returns at once
}

// A whole job over one damaged file, with the program folder holding the tools named.
struct RouteRun {
    test::TempDir dir;
    std::string destination = dir / "out";
    std::string folder = destination + "/REPORT.PDF/";

    explicit RouteRun(std::initializer_list<const char*> tools)
    {
        CreateFolder(dir / "program");
        CreateFolder(dir / "private");
        CreateFolder(destination);
        for (const char* tool : tools) {
            const std::string built = std::string(tool) == "Trelvex" ? TRELVEX : TRELVEX1;
            EXPECT_EQ(::symlink(built.c_str(), (dir / "program/" + tool).c_str()), 0);
        }
        const std::string pdf = test::SoundPdf(3);
        test::WriteFile(dir / "Report.pdf", pdf.substr(0, pdf.rfind("xref")));
        test::RecordingRows rows;
        rows.Add(dir / "Report.pdf");
        RepairJob job(MakeJobFolders(dir / "program", dir / "private"), {});
        job.SetDestination(destination);
        job.RunRepairJob(rows);
        EXPECT_EQ(rows.At(0).status.Text(), "Done");
    }
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        ListFilesInFolder(names, folder);
        return names;
    }
};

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
    EXPECT_FALSE(test::Exists(run.dir / "private/Temp")) << "the work folder goes at the end";
}

TEST(RunToolRoutes, MissingToolsLeaveTheStructuralResult)
{
    RouteRun noRewriter({"Trelvex"});
    EXPECT_EQ(noRewriter.Files(), std::vector<std::string>{"Report.pdf"});
    RouteRun noRenderer({"Trelvex1"});
    EXPECT_EQ(noRenderer.Files(), std::vector<std::string>{"Report.pdf"});
}

}  // namespace
}  // namespace mendarix
