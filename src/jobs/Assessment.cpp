#include "Assessment.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "CandidateFiles.h"
#include "FolderHelpers.h"
#include "GuidText.h"
#include "StringCatalog.h"

namespace mendarix {
namespace {

// The value after "key": in one line of the tool's output; flat numbers and
// booleans only, which is all it writes.
std::string JsonField(const std::string& line, const char* key)
{
    const std::string quoted = std::string("\"") + key + "\":";
    const std::size_t at = line.find(quoted);
    if (at == std::string::npos)
        return {};
    const std::size_t start = at + quoted.size();
    return line.substr(start, line.find_first_of(",}", start) - start);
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
    const std::string tool = context.folders.programFolder + "mendarix-assess";
    for (const std::string& path : candidates) {
        CandidateAssessment candidate;
        candidate.path = path;
        if (!context.folders.workFolder.empty() && !context.Aborting()) {
            ToolWait wait = context.wait;
            wait.outputFile = context.folders.workFolder + NewGuidText() + ".json";
            if (RunSiblingTool(tool, {path}, wait) == ToolEnd::Finished) {
                std::string line;
                if (FILE* out = std::fopen(wait.outputFile.c_str(), "r")) {
                    char buffer[4096];
                    if (std::fgets(buffer, sizeof buffer, out))
                        line = buffer;
                    std::fclose(out);
                }
                candidate.assessed = JsonField(line, "opens") == "true" || JsonField(line, "opens") == "false";
                candidate.opens = JsonField(line, "opens") == "true";
                candidate.pages = std::atoi(JsonField(line, "pages").c_str());
                candidate.pagesWithContent = std::atoi(JsonField(line, "pagesWithContent").c_str());
                candidate.textCharacters = std::atoll(JsonField(line, "textCharacters").c_str());
                candidate.warnings = std::atoi(JsonField(line, "warnings").c_str());
            }
            std::remove(wait.outputFile.c_str());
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
                         if (a.pagesWithContent != b.pagesWithContent)
                             return a.pagesWithContent > b.pagesWithContent;
                         if (a.textCharacters != b.textCharacters)
                             return a.textCharacters > b.textCharacters;
                         return a.warnings < b.warnings;
                     });
    return candidates;
}

std::string DescribeCandidate(const CandidateAssessment& candidate)
{
    std::string text = FileNameOf(candidate.path) + ", ";
    if (!candidate.assessed)
        return text + TranslateText("not assessed");
    std::string figures = TranslateText("%1 pages, %2 with content");
    figures.replace(figures.find("%1"), 2, std::to_string(candidate.pages));
    figures.replace(figures.find("%2"), 2, std::to_string(candidate.pagesWithContent));
    return text + figures;
}

}  // namespace mendarix
