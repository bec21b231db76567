#include "Report.h"

#include "JsonText.h"

namespace mendarix {

std::string ReportLine(const FileReport& report)
{
    std::string line = "{\"source\":" + JsonString(report.source) + ",\"size\":" + std::to_string(report.sourceSize) +
                       ",\"outcome\":" + JsonString(report.outcome) +
                       ",\"outputFolder\":" + (report.outputFolder.empty() ? "null" : JsonString(report.outputFolder)) +
                       ",\"candidates\":[";
    for (std::size_t i = 0; i < report.candidates.size(); ++i) {
        const CandidateAssessment& c = report.candidates[i];
        line += std::string(i ? "," : "") + "{\"file\":" + JsonString(c.path) +
                ",\"assessed\":" + (c.assessed ? "true" : "false") + ",\"opens\":" + (c.opens ? "true" : "false") +
                ",\"pages\":" + std::to_string(c.pages) + ",\"pagesWithContent\":" + std::to_string(c.pagesWithContent) +
                ",\"textCharacters\":" + std::to_string(c.textCharacters) + ",\"warnings\":" + std::to_string(c.warnings) +
                "}";
    }
    line += "],\"recommended\":" +
            (report.candidates.empty() ? std::string("null") : JsonString(report.candidates.front().path)) + "}";
    return line;
}

}  // namespace mendarix
