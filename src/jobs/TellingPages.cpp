#include "jobs/TellingPages.h"

#include <algorithm>
#include <map>
#include <optional>

namespace mendarix {
namespace {

enum class Look { Missing, Blank, MupdfOnly, PopplerOnly, Unlike, Alike };

// How a candidate showed a page; nothing when the page was not looked at.
std::optional<Look> LookOf(const CandidateAssessment& candidate, int page)
{
    if (page >= candidate.pages)
        return Look::Missing;
    const PageLook* found = candidate.LookAt(page);
    if (!found)
        return std::nullopt;
    if (found->alike)
        return Look::Alike;
    if (found->mupdfShows && found->popplerShows)
        return Look::Unlike;
    return found->mupdfShows ? Look::MupdfOnly : found->popplerShows ? Look::PopplerOnly : Look::Blank;
}

}  // namespace

std::vector<int> TellingPages(const std::vector<CandidateAssessment>& ranked, int most)
{
    if (ranked.empty() || most < 1)
        return {};
    // Every page some candidate was looked at on, with how many candidates
    // show it otherwise than the recommended one.
    std::map<int, int> differing;
    for (const CandidateAssessment& candidate : ranked)
        for (const PageLook& look : candidate.looks)
            differing.emplace(look.page, 0);
    for (auto& [page, count] : differing) {
        const std::optional<Look> recommended = LookOf(ranked.front(), page);
        for (std::size_t i = 1; i < ranked.size(); ++i) {
            const std::optional<Look> other = LookOf(ranked[i], page);
            count += recommended && other && *other != *recommended;
        }
        // A page the recommended one itself shows badly tells too.
        count += recommended && *recommended != Look::Alike;
    }
    std::vector<int> pages{0};
    std::vector<std::pair<int, int>> telling;   // (-differing, page): most first, then earlier
    for (const auto& [page, count] : differing)
        if (page != 0 && count > 0)
            telling.emplace_back(-count, page);
    std::sort(telling.begin(), telling.end());
    for (std::size_t i = 0; i < telling.size() && static_cast<int>(pages.size()) < most; ++i)
        pages.push_back(telling[i].second);
    if (telling.empty() && most > 1 && !differing.empty() && differing.rbegin()->first > 0)
        pages.push_back(differing.rbegin()->first);
    std::sort(pages.begin(), pages.end());
    return pages;
}

}  // namespace mendarix
