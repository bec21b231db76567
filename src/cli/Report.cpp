/*
 * Turns repair and check results into single-line JSON records and stores such lines as one
 * report. ReportLine and CheckReportLine build an ordered JSON object, so keys keep their
 * insertion order, and both end in Dumped. ReportFile takes the finished lines: Open must come
 * first, as it settles the target and creates the temporary file, then Commit writes everything in
 * one go. The destructor clears up whatever Commit did not complete.
 */
#include "cli/Report.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "jobs/FolderHelpers.h"
#include "jobs/JsonText.h"

#include <nlohmann/json.hpp>

namespace mendarix {
namespace {

// The mask can only be read by setting it, so it is replaced for a moment and put back. It belongs
// to the whole process: a file another thread creates between the two calls gets 022.
mode_t CurrentUmask()
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

using Json = nlohmann::ordered_json;

// The source as listed; a name that is not UTF-8 shows its bad bytes as
// U+FFFD, and its exact bytes follow in base64.
void PutSource(Json& line, const std::string& source)
{
    line["source"] = source;
    if (!IsValidUtf8(source))
        line["sourceBytes"] = Base64(source);
}

// Starts as an array, so that no diagnostics gives [] and not null.
Json DiagnosticsJson(const std::vector<Diagnostic>& diagnostics)
{
    Json list = Json::array();
    for (const Diagnostic& diagnostic : diagnostics)
        list.push_back({{"code", CodeText(diagnostic.code)},
                        {"offset", diagnostic.offset},
                        {"object", diagnostic.object},
                        {"message", diagnostic.message}});
    return list;
}

// Strict UTF-8 whatever the bytes of the paths: what is not UTF-8 becomes U+FFFD.
std::string Dumped(const Json& line)
{
    // Indent -1 keeps the object on one line, as JSON Lines needs. Without the replace handler,
    // dump throws on bytes that are not UTF-8.
    return line.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::string ReportLine(const FileReport& report)
{
    const auto engine = [](const EngineFigures& figures) {
        return Json{{"opens", figures.opens},
                    {"pagesShown", figures.pagesShown},
                    {"textCharacters", figures.textCharacters},
                    {"warnings", figures.warnings}};
    };
    Json line;
    PutSource(line, report.source);
    line["size"] = report.sourceSize;
    line["outcome"] = OutcomeCode(report.outcome);
    // Follows the user's language, unlike the outcome code above and the reason below, which stays
    // in English.
    line["status"] = TranslatedText(report.status);   // as the table shows it
    line["outputFolder"] = report.outputFolder.empty() ? Json(nullptr) : Json(report.outputFolder);
    line["sourceSound"] = report.sourceSound;
    line["candidates"] = Json::array();
    for (const CandidateAssessment& c : report.candidates)
        line["candidates"].push_back({{"file", c.path},
                                      {"kind", CodeOf(c.kind)},
                                      {"madeFrom", CodeOf(c.madeFrom)},
                                      {"assessed", c.assessed},
                                      {"sampled", c.sampled},
                                      {"pages", c.pages},
                                      {"pagesAlike", c.pagesAlike},
                                      {"mupdf", engine(c.mupdf)},
                                      {"poppler", engine(c.poppler)}});
    // Relies on the candidates arriving best first; front() needs the check for an empty list.
    line["recommended"] = report.candidates.empty() ? Json(nullptr) : Json(report.candidates.front().path);
    line["reason"] =
        report.candidates.empty() ? Json(nullptr) : Json(EnglishText(RecommendationReason(report.candidates, report.sourceSound)));
    line["assessingMilliseconds"] = report.assessingMilliseconds;
    line["diagnostics"] = DiagnosticsJson(report.diagnostics);
    return Dumped(line);
}

std::string CheckReportLine(const CheckResult& check)
{
    Json line;
    PutSource(line, check.source);
    line["size"] = check.size;
    line["verdict"] = CheckVerdictCode(check.verdict);
    line["pages"] = check.pages;
    line["encryption"] = EncryptionCode(check.encryption);
    line["failure"] = check.failure.empty() ? Json(nullptr) : Json(check.failure);
    line["diagnostics"] = DiagnosticsJson(check.diagnostics);
    return Dumped(line);
}

ReportFile::~ReportFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_temporary.empty())
        ::unlink(m_temporary.c_str());
}

bool ReportFile::Open(const std::string& path, std::string& error)
{
    m_path = path;
    if (path == "-")
        return true;
    struct stat info {};
    // lstat looks at the link itself, where stat would follow it. A path that does not exist yet
    // passes.
    if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        error = S_ISLNK(info.st_mode) ? "is a symbolic link" : S_ISDIR(info.st_mode) ? "is a folder" : "is not a regular file";
        return false;
    }
    // Same folder as the target, because rename cannot cross file systems.
    std::string pattern = FolderOf(path) + "." + FileNameOf(path) + ".XXXXXX";
    m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (m_fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // mkostemp has filled in the X's by now. Set only on success, so the destructor never unlinks
    // a name that was not created.
    m_temporary = pattern;
    return true;
}

bool ReportFile::Commit(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    if (m_path == "-") {
        // Output is buffered, so a full disk may show only at the flush; both results count.
        const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
        return std::fflush(stdout) == 0 && written;
    }
    // mkostemp creates the file as 0600. This gives it the usual rights: a umask of 027 makes
    // 0640.
    bool written = m_fd >= 0 && ::fchmod(m_fd, 0644 & ~CurrentUmask()) == 0;
    // write may take only part of the text, so done advances by what was taken; an interrupted
    // call is simply tried again.
    for (std::size_t done = 0; written && done < text.size();) {
        const ssize_t put = ::write(m_fd, text.data() + done, text.size() - done);
        written = put > 0 || (put < 0 && errno == EINTR);
        done += put > 0 ? static_cast<std::size_t>(put) : 0;
    }
    // The data reaches the disk before the rename, so the final name does not appear over
    // half-written content.
    written = written && ::fsync(m_fd) == 0;
    // close stands first so that it runs even after a failed write.
    written = ::close(m_fd) == 0 && written;
    m_fd = -1;
    if (!written || ::rename(m_temporary.c_str(), m_path.c_str()) != 0)
        return false;
    // The temporary name is gone; an empty string tells the destructor to leave things alone.
    m_temporary.clear();
    return true;
}

}  // namespace mendarix
