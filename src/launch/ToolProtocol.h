#pragma once

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

// What the job and its tools agree on, beside their arguments: the
// environment variables that pass limits and files, the pages the assessment
// looks at, and where the tools leave their renders. Both sides include this;
// a tool links it with the launcher and its own rendering engine, nothing more.
namespace mendarix {

// The sibling tools by the names they have in the program folder, and the
// token the renderer and the rewriter take as their first argument.
inline constexpr const char* kRendererTool = "Trelvex";    // pages to PNG images (MuPDF)
inline constexpr const char* kRewriterTool = "Trelvex1";   // a PDF written again (MuPDF)
inline constexpr const char* kToolToken = "varnokposter";
inline constexpr const char* kMupdfAssessTool = "mendarix-assess";
inline constexpr const char* kPopplerAssessTool = "mendarix-assess-poppler";
inline constexpr const char* kThumbnailsTool = "mendarix-thumbnails";

// Every child's standard output begins with one line that names the protocol
// of the lines after it and the tool: {"protocol":1,"tool":"Trelvex"}. A job
// counts the lines it cannot read (of another protocol, unknown, too long)
// and says how many (DiagnosticCode::ToolLines), never loses them silently.
inline constexpr int kToolProtocol = 1;
std::string ProtocolLine(const char* tool);
// The protocol a protocol line names; nothing for any other line.
std::optional<long> ProtocolOf(const std::string& line);

// The environment variables through which the renderer learns its per-page
// limit and where the low-resolution renders of the pages the assessment looks
// at go; and through which the assessing tools learn how long one candidate
// may take. What the renderer does it tells in lines (RenderLines.h).
inline constexpr const char* kPageSecondsVariable = "MENDARIX_PAGE_SECONDS";
inline constexpr const char* kPicturesFolderVariable = "MENDARIX_PICTURES_FOLDER";
inline constexpr const char* kCandidateSecondsVariable = "MENDARIX_CANDIDATE_SECONDS";
// A renderer starts at this page (1-based; 1 when unset) and, when a page does
// not stop after its time was up, says so ("stuck") and exits kStuckPageExit.
inline constexpr const char* kFirstPageVariable = "MENDARIX_FIRST_PAGE";
inline constexpr int kStuckPageExit = 4;
// Pages (1-based, comma-separated) a renderer leaves out: pages of this file
// that would not stop in a renderer before, and would only cost the same again.
inline constexpr const char* kSkipPagesVariable = "MENDARIX_SKIP_PAGES";
// Objects (comma-separated numbers) that held up a page of this file: a
// renderer leaves out every page that draws one, without waiting for it, and
// says so of each ("leftOut").
inline constexpr const char* kSkipObjectsVariable = "MENDARIX_SKIP_OBJECTS";
// The cores a tool may work on side by side (1 when unset): the engine's
// inflating, at most kMostToolThreads; the pages a renderer draws and the
// image writer makes ready, at most kMostPagesSideBySide, as each holds a
// whole page's pixels (and a renderer's worker a document of its own).
inline constexpr const char* kThreadsVariable = "MENDARIX_THREADS";
inline constexpr int kMostToolThreads = 8;
inline constexpr int kMostPagesSideBySide = 4;

// "1" when the job writes the password that opens the tool's files on its
// standard input (ToolWait::password), "0" when it gives none; at most
// kLongestPassword bytes, with no line end.
inline constexpr const char* kPasswordOnStdinVariable = "MENDARIX_PASSWORD_ON_STDIN";
inline constexpr std::size_t kLongestPassword = 4096;
// In a tool: the password its job gave it, read once; empty when none.
const std::string& PasswordFromJob();

// In a tool: the per-page limit its job gave it (kPageSecondsVariable; 20 s
// when unset, none for 0).
std::chrono::seconds PageLimitFromEnvironment();
// In a tool: the threads its job let it use (kThreadsVariable), 1 to kMostToolThreads.
int ThreadsFromEnvironment();
// In a tool: the pages (0-based) its job told it to leave out (kSkipPagesVariable).
std::set<int> SkippedPagesFromEnvironment();
// In a tool: the positive numbers of a comma-separated list in variable.
std::set<int> NumbersFromEnvironment(const char* variable);

// The low-resolution renders the assessment judges pages by.
inline constexpr double kAssessDpi = 16.0;
// Pages looked at per candidate: every candidate costs each engine these pages'
// interpretation, a hundredth of a second or so a page of a typical manual.
// Twelve recommend as well as sixteen and twenty-four did on the calibration
// set (bench/recommendation_bench.sh), for some three quarters of the time;
// ten and eight miss a damaged page there.
inline constexpr int kMostAssessedPages = 12;

// The 0-based pages to look at: all of up to `most` pages; else `most` pages
// spread evenly, the first and the last among them.
std::vector<int> AssessedPages(int pages, int most = kMostAssessedPages);

// Where the assessing tools put a 0-based page's render in folder: "page-000001.pgm".
std::string RenderPath(const std::string& folder, int page);
// Where the thumbnails tool puts a 0-based page's picture in folder: "page-000001.png".
std::string PicturePath(const std::string& folder, int page);

}  // namespace mendarix
