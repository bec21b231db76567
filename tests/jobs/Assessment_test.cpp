#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>

#include "Assessment.h"
#include "FolderHelpers.h"
#include "RepairJob.h"
#include "TestSupport.h"

namespace mendarix {
namespace {

CandidateAssessment Candidate(const char* name, int withContent, long long characters, int warnings,
                              bool assessed = true)
{
    CandidateAssessment candidate;
    candidate.path = std::string("/out/") + name;
    candidate.assessed = assessed;
    candidate.opens = assessed;
    candidate.pages = 10;
    candidate.pagesWithContent = withContent;
    candidate.textCharacters = characters;
    candidate.warnings = warnings;
    return candidate;
}

TEST(RankCandidates, ContentThenTextThenWarningsThenTheGivenOrder)
{
    struct Case {
        const char* what;
        std::vector<CandidateAssessment> given;   // in the tie-breaking order
        const char* best;
    } cases[] = {
        {"more pages that draw", {Candidate("a.pdf", 8, 900, 0), Candidate("a.pdf_Rep1.pdf", 9, 10, 5)}, "a.pdf_Rep1.pdf"},
        {"then more text: the rebuild beats an image of the same pages",
         {Candidate("a.pdf_image2_Rep.pdf", 9, 0, 0), Candidate("a.pdf", 9, 400, 2)}, "a.pdf"},
        {"then fewer warnings", {Candidate("a.pdf_Rep1.pdf", 9, 400, 3), Candidate("a.pdf_Rep2.pdf", 9, 400, 1)},
         "a.pdf_Rep2.pdf"},
        {"then the given order", {Candidate("a.pdf_salvage.pdf", 9, 400, 0), Candidate("a.pdf", 9, 400, 0)},
         "a.pdf_salvage.pdf"},
        {"one the tool could not assess comes last",
         {Candidate("a.pdf", 0, 0, 0, false), Candidate("a.pdf_image_Rep.pdf", 1, 0, 9)}, "a.pdf_image_Rep.pdf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileNameOf(RankCandidates(c.given).front().path), c.best) << c.what;
}

TEST(AssessCandidates, ACandidateThatCrashesOrHangsTheToolIsNotAssessedAndTheRestAre)
{
    test::TempDir dir;
    CreateFolder(dir / "program");
    CreateFolder(dir / "work");
    const std::string tool = dir / "program/mendarix-assess";
    test::WriteFile(tool, "#!/bin/sh\n"
                          "case \"$1\" in *crash*) kill -SEGV $$ ;; *hang*) sleep 60 ;; esac\n"
                          "printf '{\"file\":\"%s\",\"opens\":true,\"pages\":3,\"pagesWithContent\":2,"
                          "\"textCharacters\":40,\"warnings\":1}\\n' \"$1\"\n");
    ::chmod(tool.c_str(), 0755);
    RouteContext context;
    context.folders = MakeJobFolders(dir / "program", "");
    context.folders.workFolder = dir / "work/";
    context.wait.limits.wallSeconds = 1;
    const auto start = std::chrono::steady_clock::now();
    const std::vector<CandidateAssessment> assessed =
        AssessCandidates(context, {dir / "crash.pdf", dir / "hang.pdf", dir / "good.pdf"});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(45));
    ASSERT_EQ(assessed.size(), 3u);
    EXPECT_FALSE(assessed[0].assessed);
    EXPECT_FALSE(assessed[1].assessed);
    EXPECT_TRUE(assessed[2].assessed);
    EXPECT_EQ(assessed[2].pagesWithContent, 2);
    EXPECT_EQ(assessed[2].textCharacters, 40);
    EXPECT_EQ(FileNameOf(RankCandidates(assessed).front().path), "good.pdf");
    EXPECT_TRUE(test::Entries(dir / "work").empty()) << "the tool's outputs are removed";
}

}  // namespace
}  // namespace mendarix
