#pragma once

#include <string>
#include <vector>

#include "ToolRoutes.h"

namespace mendarix {

// What the assessing tool found in one candidate.
struct CandidateAssessment {
    std::string path;
    bool assessed = false;     // false: the tool crashed, hung or could not run on it
    bool opens = false;
    int pages = 0;
    int pagesWithContent = 0;   // pages that draw something
    long long textCharacters = 0;
    int warnings = 0;           // what MuPDF had to repair while loading it
};

// The candidates of a structural target that exist on disk, in the order that
// breaks ties: salvage, rebuild, _Rep2, _Rep1, _image2_Rep, _image_Rep.
std::vector<std::string> ExistingCandidates(const std::string& structuralTarget);

// Assesses each candidate with mendarix-assess from the program folder, one run
// each under the tools' limits, its output in the work folder.
std::vector<CandidateAssessment> AssessCandidates(const RouteContext& context,
                                                  const std::vector<std::string>& candidates);

// The candidates best first: most pages that draw something, then most text
// characters (a rebuild that keeps text beats an image of the same page), then
// fewest warnings, then the order given; those not assessed come last. It
// cannot see a page that draws the wrong thing.
std::vector<CandidateAssessment> RankCandidates(std::vector<CandidateAssessment> candidates);

// "Report.pdf_Rep1.pdf, 12 pages, 12 with content" (in the catalog's language).
std::string DescribeCandidate(const CandidateAssessment& candidate);

}  // namespace mendarix
