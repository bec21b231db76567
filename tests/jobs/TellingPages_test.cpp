#include <gtest/gtest.h>

#include <map>

#include "jobs/TellingPages.h"

namespace mendarix {
namespace {

// A candidate of `pages` pages, looked at on every fifth page: alike in both
// renderers except where `shown` says otherwise ('b' blank in both, 'm' MuPDF
// alone shows it, 'u' both show it, drawn unlike).
CandidateAssessment Looked(int pages, const std::map<int, char>& shown = {})
{
    CandidateAssessment candidate;
    candidate.assessed = true;
    candidate.pages = pages;
    for (int page = 0; page < pages; page += 5) {
        const char look = shown.count(page) ? shown.at(page) : 'a';
        candidate.looks.push_back({page, look == 'a' || look == 'm' || look == 'u', look == 'a' || look == 'u',
                                   look == 'a'});
    }
    return candidate;
}

TEST(TellingPages, TheFirstPageThenWhereTheCandidatesDifferMost)
{
    struct Case {
        const char* what;
        std::vector<CandidateAssessment> ranked;   // the recommended one first
        std::vector<int> pages;
    } cases[] = {
        {"all alike: the first and the last page looked at", {Looked(30), Looked(30), Looked(30)}, {0, 25}},
        {"pages two candidates lose before one that one draws unlike, then the earlier",
         {Looked(30), Looked(30, {{5, 'b'}, {10, 'u'}}), Looked(30, {{5, 'b'}, {20, 'm'}})}, {0, 5, 10}},
        {"a page past a candidate's end is one it lost", {Looked(30), Looked(16)}, {0, 20, 25}},
        {"a page the recommended one itself shows in one renderer only", {Looked(30, {{15, 'm'}}), Looked(30, {{15, 'm'}})},
         {0, 15}},
        {"the recommended one lost what others show", {Looked(30, {{10, 'b'}}), Looked(30)}, {0, 10}},
        {"nothing looked at: the first page", {CandidateAssessment{}}, {0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TellingPages(c.ranked), c.pages) << c.what;
    EXPECT_EQ(TellingPages({}), std::vector<int>{}) << "no candidates";
    EXPECT_EQ(TellingPages({Looked(30), Looked(16)}, 2), (std::vector<int>{0, 20})) << "at most the pages asked for";
}

}  // namespace
}  // namespace mendarix
