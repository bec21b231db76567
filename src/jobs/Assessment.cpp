#include "Assessment.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sys/stat.h>

#include "CandidateFiles.h"
#include "FolderHelpers.h"
#include "GuidText.h"
#include "PageRenders.h"
#include "StringCatalog.h"

namespace mendarix {
namespace {

// Each engine's look at one candidate, and all of a file's assessing together.
constexpr int kEngineSeconds = 60;
constexpr std::uint64_t kEngineAddressSpace = 1ull << 30;
constexpr int kFileAssessmentSeconds = 180;

// The value after "key": in one line of a tool's output; flat numbers and
// booleans only, which is all the tools write.
std::string JsonField(const std::string& line, const char* key)
{
    const std::string quoted = std::string("\"") + key + "\":";
    const std::size_t at = line.find(quoted);
    if (at == std::string::npos)
        return {};
    const std::size_t start = at + quoted.size();
    return line.substr(start, line.find_first_of(",}", start) - start);
}

// What an engine's tool printed: the file's figures, and per page looked at
// (0-based) its characters of text.
struct EngineRun {
    bool opens = false;
    int pages = 0;
    bool sampled = false;
    int warnings = 0;
    std::map<int, long long> textOfPage;
};

EngineRun RunEngine(const RouteContext& context, const ToolWait& wait, const std::string& tool,
                    const std::string& candidate, const std::string& renders)
{
    EngineRun run;
    ToolWait engineWait = wait;
    engineWait.outputFile = context.folders.workFolder + NewGuidText() + ".jsonl";
    ::mkdir(renders.c_str(), 0700);
    RunSiblingTool(tool, {candidate, renders}, engineWait);
    // Whatever the tool printed before it ended (or was ended) counts.
    if (FILE* out = std::fopen(engineWait.outputFile.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, out)) {
            const std::string line = buffer;
            if (const std::string page = JsonField(line, "page"); !page.empty()) {
                run.textOfPage[std::atoi(page.c_str()) - 1] = std::atoll(JsonField(line, "text").c_str());
            } else if (!JsonField(line, "opens").empty()) {
                run.opens = JsonField(line, "opens") == "true";
                run.pages = std::atoi(JsonField(line, "pages").c_str());
                run.sampled = JsonField(line, "sampled") == "true";
            } else if (!JsonField(line, "done").empty()) {
                run.warnings = std::atoi(JsonField(line, "warnings").c_str());
            }
        }
        std::fclose(out);
    }
    std::remove(engineWait.outputFile.c_str());
    return run;
}

int Scaled(long long count, int looked, int pages)
{
    return looked == 0 ? 0 : static_cast<int>(std::llround(static_cast<double>(count) * pages / looked));
}

// Both engines' runs turned into the candidate's figures: per page looked at,
// what each engine's render shows and whether the two agree.
void Combine(CandidateAssessment& candidate, const EngineRun& mupdf, const EngineRun& poppler,
             const std::string& mupdfRenders, const std::string& popplerRenders)
{
    candidate.assessed = mupdf.opens || poppler.opens;
    candidate.pages = std::max(mupdf.pages, poppler.pages);
    candidate.sampled = mupdf.sampled || poppler.sampled;
    std::map<int, bool> looked;
    for (const auto& [page, text] : mupdf.textOfPage)
        looked[page] = true;
    for (const auto& [page, text] : poppler.textOfPage)
        looked[page] = true;
    long long shownMupdf = 0, shownPoppler = 0, alike = 0, textMupdf = 0, textPoppler = 0;
    for (const auto& [page, unused] : looked) {
        const auto renderMupdf = ReadGrayPgm(RenderPath(mupdfRenders, page));
        const auto renderPoppler = ReadGrayPgm(RenderPath(popplerRenders, page));
        const bool showsMupdf = renderMupdf && ShowsSomething(*renderMupdf);
        const bool showsPoppler = renderPoppler && ShowsSomething(*renderPoppler);
        shownMupdf += showsMupdf;
        shownPoppler += showsPoppler;
        alike += showsMupdf && showsPoppler && DrawnAlike(*renderMupdf, *renderPoppler);
    }
    for (const auto& [page, text] : mupdf.textOfPage)
        textMupdf += text;
    for (const auto& [page, text] : poppler.textOfPage)
        textPoppler += text;
    const int count = static_cast<int>(looked.size());
    const int pages = candidate.sampled ? candidate.pages : count;
    candidate.pagesAlike = Scaled(alike, count, pages);
    candidate.mupdf = {mupdf.opens, Scaled(shownMupdf, count, pages), Scaled(textMupdf, count, pages), mupdf.warnings};
    candidate.poppler = {poppler.opens, Scaled(shownPoppler, count, pages), Scaled(textPoppler, count, pages),
                         poppler.warnings};
}

double Score(const CandidateAssessment& c)
{
    const int mupdfOnly = std::max(0, c.mupdf.pagesShown - c.pagesAlike);
    const int popplerOnly = std::max(0, c.poppler.pagesShown - c.pagesAlike);
    return c.pagesAlike + 0.5 * popplerOnly + 0.25 * mupdfOnly + (c.TextCharacters() > 0 ? 0.1 * c.pages : 0.0);
}

}  // namespace

std::vector<std::string> ExistingCandidates(const std::string& structuralTarget)
{
    std::vector<std::string> found;
    for (const std::string& path :
         {CandidatePath(structuralTarget, kSalvageSuffix), structuralTarget,
          CandidatePath(structuralTarget, kRewriteOfRebuildSuffix), CandidatePath(structuralTarget, kRewriteOfSourceSuffix),
          CandidatePath(structuralTarget, kImageOfRebuildSuffix), CandidatePath(structuralTarget, kImageOfSourceSuffix)})
        if (PathExists(path))
            found.push_back(path);
    return found;
}

std::vector<CandidateAssessment> AssessCandidates(const RouteContext& context,
                                                  const std::vector<std::string>& candidates)
{
    std::vector<CandidateAssessment> assessed;
    ToolWait wait = context.wait;
    wait.limits.wallSeconds = wait.limits.wallSeconds > 0 ? std::min(wait.limits.wallSeconds, kEngineSeconds)
                                                          : kEngineSeconds;
    wait.limits.addressSpaceBytes = wait.limits.addressSpaceBytes > 0
                                        ? std::min(wait.limits.addressSpaceBytes, kEngineAddressSpace)
                                        : 0;
    const auto budget = std::chrono::steady_clock::now() + std::chrono::seconds(kFileAssessmentSeconds);
    wait.fileDeadline = wait.fileDeadline ? std::min(*wait.fileDeadline, budget) : budget;
    const std::string renders = context.folders.workFolder + "renders/";
    if (!context.folders.workFolder.empty())
        ::mkdir(renders.c_str(), 0700);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        CandidateAssessment candidate;
        candidate.path = candidates[i];
        if (!context.folders.workFolder.empty() && !context.Aborting()) {
            const std::string mupdfRenders = renders + std::to_string(i) + "-mupdf";
            const std::string popplerRenders = renders + std::to_string(i) + "-poppler";
            const EngineRun mupdf =
                RunEngine(context, wait, context.folders.programFolder + "mendarix-assess", candidate.path, mupdfRenders);
            const EngineRun poppler = RunEngine(context, wait, context.folders.programFolder + "mendarix-assess-poppler",
                                                candidate.path, popplerRenders);
            Combine(candidate, mupdf, poppler, mupdfRenders, popplerRenders);
        }
        assessed.push_back(candidate);
    }
    return assessed;
}

std::vector<CandidateAssessment> RankCandidates(std::vector<CandidateAssessment> candidates)
{
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const CandidateAssessment& a, const CandidateAssessment& b) {
                         if (a.assessed != b.assessed)
                             return a.assessed;
                         if (const double sa = Score(a), sb = Score(b); sa != sb)
                             return sa > sb;
                         if (a.TextCharacters() != b.TextCharacters())
                             return a.TextCharacters() > b.TextCharacters();
                         return a.mupdf.warnings < b.mupdf.warnings;
                     });
    return candidates;
}

std::string RecommendationReason(const std::vector<CandidateAssessment>& ranked, bool translated)
{
    const auto text = [&](const char* english) { return translated ? TranslateText(english) : std::string(english); };
    if (ranked.size() == 1 && !ranked.front().assessed)
        return text("the only candidate");
    if (ranked.empty() || !ranked.front().assessed)
        return text("not assessed: chosen by its kind");
    const CandidateAssessment& best = ranked.front();
    std::string reason = text(best.TextCharacters() > 0
                                  ? "shows %1 of %2 pages alike in both renderers and keeps its text"
                                  : "shows %1 of %2 pages alike in both renderers; its text is not selectable");
    reason.replace(reason.find("%1"), 2, std::to_string(best.pagesAlike));
    reason.replace(reason.find("%2"), 2, std::to_string(best.pages));
    if (best.sampled)
        reason += " " + text("(pages sampled)");
    return reason;
}

std::string DescribeCandidate(const CandidateAssessment& candidate)
{
    std::string text = FileNameOf(candidate.path) + ", ";
    if (!candidate.assessed)
        return text + TranslateText("not assessed");
    std::string figures = TranslateText("%1 pages, %2 alike in both renderers");
    figures.replace(figures.find("%1"), 2, std::to_string(candidate.pages));
    figures.replace(figures.find("%2"), 2, std::to_string(candidate.pagesAlike));
    return text + figures;
}

}  // namespace mendarix
