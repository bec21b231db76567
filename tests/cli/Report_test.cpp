#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/Report.h"
#include "localization/StringCatalog.h"

namespace mendarix {
namespace {

// A script reads the outcome as a code whatever language the run shows; the
// displayed text comes beside it.
TEST(ReportLine, TheOutcomeIsACodeTheStatusTheDisplayedText)
{
    BuildCatalog("French");
    struct Case {
        Outcome outcome;
        const char* code;
    } cases[] = {{Outcome::Repaired, "repaired"}, {Outcome::NoData, "no-data"}, {Outcome::CannotOpen, "cannot-open"},
                 {Outcome::AlreadyRepaired, "already-repaired"}, {Outcome::Stopped, "stopped"},
                 {Outcome::Pending, "pending"}};
    for (const Case& c : cases) {
        FileReport report;
        report.source = "/in/a.pdf";
        report.outcome = c.outcome;
        report.status = Message("No data found");
        const auto line = nlohmann::json::parse(ReportLine(report));
        EXPECT_EQ(line["outcome"], c.code);
        EXPECT_EQ(line["status"], "Aucune donnée trouvée");
        EXPECT_TRUE(line["recommended"].is_null());
        EXPECT_TRUE(line["outputFolder"].is_null());
    }
    BuildCatalog("English");
}

TEST(ReportLine, ANameThatIsNotUtf8StaysStrictJsonAndKeepsItsBytes)
{
    FileReport report;
    report.source = "/in/caf\xe9 \"quoted\".pdf";
    report.outcome = Outcome::Repaired;
    CandidateAssessment candidate;
    candidate.path = "/out/CAF\xc9.PDF/caf\xe9.pdf_Rep2.pdf";
    candidate.kind = CandidateKind::RewriteOfRebuild;
    candidate.madeFrom = CandidateInput::Salvage;
    candidate.assessed = true;
    candidate.pages = 3;
    candidate.pagesAlike = 3;
    candidate.mupdf = {true, 3, 120, 1};
    candidate.poppler = {true, 3, 118, 0};
    report.candidates = {candidate};
    const std::string text = ReportLine(report);
    EXPECT_EQ(text.find('\n'), std::string::npos) << "one line";
    const auto line = nlohmann::json::parse(text);   // throws on anything but strict UTF-8 JSON
    EXPECT_EQ(line["source"], "/in/caf\xef\xbf\xbd \"quoted\".pdf");
    EXPECT_EQ(line["sourceBytes"], "L2luL2NhZukgInF1b3RlZCIucGRm");
    EXPECT_EQ(line["candidates"][0]["poppler"]["textCharacters"], 118);
    EXPECT_EQ(line["candidates"][0]["kind"], "rewrite-of-rebuild");
    EXPECT_EQ(line["candidates"][0]["madeFrom"], "salvage");
    EXPECT_EQ(line["recommended"], "/out/CAF\xef\xbf\xbd.PDF/caf\xef\xbf\xbd.pdf_Rep2.pdf");
    EXPECT_EQ(line["reason"], "shows 3 of 3 pages alike in both renderers and keeps its text");
}

}  // namespace
}  // namespace mendarix
