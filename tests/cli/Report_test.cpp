/*
 * Checks what scripts read from a run: the JSON line for a file, and the codes for outcomes,
 * failures, diagnostics and candidates. Lines are parsed back with nlohmann::json, so broken JSON
 * fails as well as a wrong value. The last test holds the code tables against the user guide and
 * the JSON schema, both read from the source tree. Tests that choose another language share one
 * catalog with the rest and must set it back to English when they end.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "cli/Report.h"
#include "base/DiagnosticCode.h"
#include "localization/StringCatalog.h"

namespace mendarix {
namespace {

// A script reads the outcome as a code whatever language the run shows; the
// displayed text comes beside it.
TEST(ReportLine, TheOutcomeIsACodeTheStatusTheDisplayedText)
{
    // With a language other than English, a code that was translated by mistake would show up at
    // once.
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
        // The status is set in English and translated when the line is written. It is the same for
        // all the outcomes, so the code cannot have been drawn from it.
        report.status = Message("No data found");
        const auto line = nlohmann::json::parse(ReportLine(report));
        EXPECT_EQ(line["outcome"], c.code);
        EXPECT_EQ(line["status"], "Aucune donnée trouvée");
        // Both keys must be present with a null value, not left out: the parsed line is const, and
        // nlohmann's const operator[] must not be given a missing key.
        EXPECT_TRUE(line["recommended"].is_null());
        EXPECT_TRUE(line["outputFolder"].is_null());
    }
    // A failed EXPECT does not leave the test, so this line is still reached and later tests find
    // English.
    BuildCatalog("English");
}

TEST(ReportLine, ANameThatIsNotUtf8StaysStrictJsonAndKeepsItsBytes)
{
    FileReport report;
    // The byte e9 followed by a space is not valid UTF-8, and the quotes have to be escaped in
    // JSON.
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
    // Nothing here names a recommendation: it is worked out from the candidates, and this single
    // one, assessed with 3 of 3 pages alike, is chosen.
    report.candidates = {candidate};
    const std::string text = ReportLine(report);
    EXPECT_EQ(text.find('\n'), std::string::npos) << "one line";
    const auto line = nlohmann::json::parse(text);   // throws on anything but strict UTF-8 JSON
    // The stray byte is shown as U+FFFD, which is ef bf bd in UTF-8. That loses the real name, so
    // sourceBytes carries the raw bytes in base64.
    EXPECT_EQ(line["source"], "/in/caf\xef\xbf\xbd \"quoted\".pdf");
    EXPECT_EQ(line["sourceBytes"], "L2luL2NhZukgInF1b3RlZCIucGRm");
    EXPECT_EQ(line["candidates"][0]["poppler"]["textCharacters"], 118);
    EXPECT_EQ(line["candidates"][0]["kind"], "rewrite-of-rebuild");
    EXPECT_EQ(line["candidates"][0]["madeFrom"], "salvage");
    EXPECT_EQ(line["recommended"], "/out/CAF\xef\xbf\xbd.PDF/caf\xef\xbf\xbd.pdf_Rep2.pdf");
    EXPECT_EQ(line["reason"], "shows 3 of 3 pages alike in both renderers and keeps its text");
}

// A failed rebuild's outcome comes from why it failed, and the user reads why
// in the chosen language.
TEST(RebuildFailures, EachHasItsOutcomeAndIsShownInTheUsersLanguage)
{
    BuildCatalog("German");
    // DoesNotOpen is the one failure here whose outcome has another name, Failed.
    const std::pair<RebuildFailure, Outcome> cases[] = {
        {RebuildFailure::CannotOpen, Outcome::CannotOpen},     {RebuildFailure::TooLarge, Outcome::TooLarge},
        {RebuildFailure::CannotCreate, Outcome::CannotCreate}, {RebuildFailure::LongName, Outcome::LongName},
        {RebuildFailure::NoData, Outcome::NoData},             {RebuildFailure::DoesNotOpen, Outcome::Failed},
    };
    for (const auto& [failure, outcome] : cases) {
        EXPECT_EQ(OutcomeOf(failure), outcome) << failure;
        const std::string text(FailureText(failure));
        // The English text is itself what the catalog is asked for, so a text that comes back
        // unchanged has no German translation.
        EXPECT_NE(TranslateText(text), text) << failure;
        EXPECT_EQ(FailureNamed(FailureCode(failure)), failure);
    }
    BuildCatalog("English");
}

// A file that cannot be opened gives an empty string. It then shows up as codes missing from the
// guide, or as a parse error for the schema.
std::string SourceFile(const std::string& path)
{
    std::ifstream in(std::string(MENDARIX_SOURCE_DIR) + "/" + path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Scripts read the codes: the one table of them, the user guide's list and the
// report's schema say the same, and each code reads back as itself.
TEST(DiagnosticCodes, TheTableTheReadmeAndTheSchemaAgree)
{
    const std::string readme = SourceFile("docs/user-guide.md");
    const auto schema = nlohmann::json::parse(SourceFile("docs/report.schema.json"));
    std::vector<std::string> codes;
    for (const DiagnosticCodeRow& row : DiagnosticCodes()) {
        codes.emplace_back(row.text);
        // The code is searched for with its backquotes, so one that is merely part of a longer
        // code does not pass.
        EXPECT_NE(readme.find("`" + std::string(row.text) + "`"), std::string::npos) << row.text << " is not in the user guide";
        EXPECT_EQ(DiagnosticCodeNamed(row.text), row.code) << row.text;
        EXPECT_FALSE(row.meaning.empty()) << row.text;
    }
    // JSON arrays compare element by element, so the schema must list the codes in the table's
    // order.
    EXPECT_EQ(schema["properties"]["diagnostics"]["items"]["properties"]["code"]["enum"], nlohmann::json(codes));
    EXPECT_EQ(DiagnosticCodeNamed("no-such-code"), std::nullopt);

    // The outcomes, the candidates' kinds and what they are made from, each
    // in its enum's order.
    std::vector<std::string> outcomes, kinds, inputs;
    // This relies on Stopped being the last outcome and on the values running from 0 without gaps;
    // an outcome added after Stopped would not be checked.
    for (int i = 0; i <= static_cast<int>(Outcome::Stopped); ++i)
        outcomes.emplace_back(OutcomeCode(static_cast<Outcome>(i)));
    for (std::size_t i = 0; i < kCandidateKinds; ++i)
        kinds.emplace_back(CodeOf(static_cast<CandidateKind>(i)));
    // The inputs are listed by hand, so a new one has to be added here as well as to the schema.
    for (CandidateInput input : {CandidateInput::Source, CandidateInput::Rebuild, CandidateInput::Salvage})
        inputs.emplace_back(CodeOf(input));
    EXPECT_EQ(schema["properties"]["outcome"]["enum"], nlohmann::json(outcomes));
    const auto& candidate = schema["properties"]["candidates"]["items"]["properties"];
    EXPECT_EQ(candidate["kind"]["enum"], nlohmann::json(kinds));
    EXPECT_EQ(candidate["madeFrom"]["enum"], nlohmann::json(inputs));
}

}  // namespace
}  // namespace mendarix
