/*
 * Turns an assessing tool's findings into one-line JSON texts and parses such a line back into an
 * AssessLine. The three writers emit no line break, so the caller adds it. The reader tells the
 * kinds apart by which key is present, so a key renamed in a writer must be renamed in the reader
 * too.
 */
#include "launch/AssessLines.h"

#include <cstdio>

#include <nlohmann/json.hpp>

namespace mendarix {

std::string OpenedLine(int candidate, bool opens, int pages, bool sampled)
{
    // Even with every number at its longest the text stays under 100 characters, so snprintf never
    // cuts it.
    char line[128];
    std::snprintf(line, sizeof line, "{\"candidate\":%d,\"opens\":%s,\"pages\":%d,\"sampled\":%s}", candidate,
                  opens ? "true" : "false", pages, sampled ? "true" : "false");
    return line;
}

std::string PageLine(int candidate, int page, long long textCharacters, int complaints)
{
    char line[128];
    std::snprintf(line, sizeof line, "{\"candidate\":%d,\"page\":%d,\"text\":%lld,\"complaints\":%d}", candidate,
                  page + 1, textCharacters, complaints);
    return line;
}

std::string DoneLine(int candidate, int warnings)
{
    char line[96];
    std::snprintf(line, sizeof line, "{\"candidate\":%d,\"done\":true,\"warnings\":%d}", candidate, warnings);
    return line;
}

std::optional<AssessLine> ReadAssessLine(const std::string& text)
{
    // With exceptions off, broken JSON gives a discarded value, which is no object and so fails
    // the next check.
    const nlohmann::json line = nlohmann::json::parse(text, nullptr, false);
    // A negative candidate parses as a signed number and is refused here, before the conversion to
    // size_t.
    if (!line.is_object() || !line.contains("candidate") || !line["candidate"].is_number_unsigned())
        return std::nullopt;
    AssessLine read;
    try {
        read.candidate = line["candidate"].get<std::size_t>();
        // An opened line has "pages", not "page", so it doesn't match here.
        if (line.contains("page")) {
            read.kind = AssessLine::Kind::Page;
            // Back to 0-based: "page":1 gives 0, while "page":0 gives -1 and is refused below.
            read.page = line.value("page", 0) - 1;
            read.textCharacters = line.value("text", 0ll);
            read.complaints = line.value("complaints", 0);
            if (read.page < 0)
                return std::nullopt;
        } else if (line.contains("opens")) {
            read.kind = AssessLine::Kind::Opened;
            read.opens = line.value("opens", false);
            read.pages = line.value("pages", 0);
            read.sampled = line.value("sampled", false);
        } else if (line.contains("done")) {
            read.kind = AssessLine::Kind::Done;
            read.warnings = line.value("warnings", 0);
        } else {
            return std::nullopt;
        }
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;   // a field of the wrong type: not a line of the tools
    }
    return read;
}

}  // namespace mendarix
