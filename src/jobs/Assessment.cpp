#include "jobs/Assessment.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <functional>
#include <system_error>
#include <thread>

#include "jobs/CandidateFiles.h"
#include "jobs/FolderHelpers.h"
#include "jobs/PageRenders.h"
#include "launch/AssessLines.h"

namespace mendarix {
namespace {

// Each engine's look at one candidate, and all of a file's assessing together.
constexpr int kEngineSeconds = 60;
constexpr std::uint64_t kEngineAddressSpace = 1ull << 30;
constexpr int kFileAssessmentSeconds = 180;

// What an engine's tool printed of one candidate: the file's figures, and per
// page looked at (0-based) its characters of text.
struct EngineRun {
    bool opens = false;
    int pages = 0;
    bool sampled = false;
    int warnings = 0;
    bool done = false;
    bool answered = false;   // it said whether it opens the candidate
    std::map<int, long long> textOfPage;
    std::map<int, int> complaintsOfPage;
};

// Reads the tool's lines into runs, counting "candidate" from first; a line
// that is not what the tools write is passed over.
// One line an assessing tool printed of the candidates from `first` on, as
// it came; false for a line the job does not read (of another protocol, or
// none of the tools' lines, or of a candidate it was not given).
bool ReadAssessedLine(const std::string& text, std::size_t first, std::vector<EngineRun>& runs)
{
    if (const std::optional<long> protocol = ProtocolOf(text))
        return *protocol == kToolProtocol;
    const std::optional<AssessLine> line = ReadAssessLine(text);
    if (!line || first >= runs.size() || line->candidate >= runs.size() - first)
        return false;
    EngineRun& run = runs[first + line->candidate];
    switch (line->kind) {
    case AssessLine::Kind::Page:
        run.textOfPage[line->page] = line->textCharacters;
        run.complaintsOfPage[line->page] = line->complaints;
        break;
    case AssessLine::Kind::Opened:
        run.answered = true;
        run.opens = line->opens;
        run.pages = line->pages;
        run.sampled = line->sampled;
        break;
    case AssessLine::Kind::Done:
        run.done = true;
        run.warnings = line->warnings;
        break;
    }
    return true;
}

// One engine's tool on the candidates at `which`, all in one process; the runs
// of the others stay empty. A candidate that crashes or hangs the tool keeps
// what the tool printed of it, and the tool starts again on those after it.
// unread counts the lines the tool printed that the job does not read.
std::vector<EngineRun> RunEngine(const RouteContext& context, const ToolWait& wait, const std::string& tool,
                                 const std::vector<std::string>& candidates, const std::vector<std::string>& renders,
                                 const std::vector<std::size_t>& which, std::atomic<std::size_t>& unread)
{
    std::vector<EngineRun> runs(candidates.size());
    std::vector<EngineRun> looked(which.size());
    for (std::size_t first = 0; first < which.size() && !context.Aborting();) {
        std::vector<std::string> arguments;
        for (std::size_t k = first; k < which.size(); ++k) {
            ::mkdir(renders[which[k]].c_str(), 0700);
            arguments.push_back(candidates[which[k]]);
            arguments.push_back(renders[which[k]]);
        }
        ToolWait engineWait = wait;
        engineWait.limits.wallSeconds = wait.limits.wallSeconds * static_cast<int>(which.size() - first);
        engineWait.environment.push_back(std::string(kCandidateSecondsVariable) + "=" +
                                         std::to_string(wait.limits.wallSeconds));
        // Whatever the tool printed before it ended (or was ended) counts.
        engineWait.onLine = [&](const std::string& line) {
            if (!ReadAssessedLine(line, first, looked))
                ++unread;
        };
        const ChildEnd end = RunChild(tool, arguments, engineWait);
        unread += end.droppedLines;
        while (first < which.size() && looked[first].done)
            ++first;
        if (end.end == ToolEnd::Finished || end.end == ToolEnd::Aborted || end.end == ToolEnd::NotStarted ||
            wait.BudgetSpent())
            break;
        ++first;   // the candidate the tool ended on
    }
    for (std::size_t k = 0; k < which.size(); ++k)
        runs[which[k]] = looked[k];
    return runs;
}

// Where the kept renders of an image candidate go in the work folder, with
// the file that holds its page count.
std::string PicturesFolder(const std::string& workFolder, CandidateKind imageCandidate)
{
    return workFolder + "renders/" +
           (imageCandidate == CandidateKind::ImageOfRebuild ? "pictures-of-rebuild" : "pictures-of-source");
}

constexpr const char* kPicturesPageCount = "/pages";

// An image candidate's look from the renders kept when it was made: every page
// looked at shows what its picture shows, and holds no text.
std::optional<EngineRun> PicturesRun(const std::string& pictures)
{
    std::ifstream count(pictures + kPicturesPageCount);
    int pages = 0;
    if (!(count >> pages) || pages <= 0)
        return std::nullopt;
    EngineRun run;
    run.answered = true;
    run.opens = true;
    run.done = true;
    run.pages = pages;
    const std::vector<int> looked = AssessedPages(pages);
    run.sampled = looked.size() < static_cast<std::size_t>(pages);
    for (int page : looked)
        run.textOfPage[page] = 0;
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
    candidate.refused = mupdf.answered && poppler.answered && !candidate.assessed;
    candidate.pages = std::max(mupdf.pages, poppler.pages);
    candidate.sampled = mupdf.sampled || poppler.sampled;
    std::map<int, bool> looked;
    for (const auto& [page, text] : mupdf.textOfPage)
        looked[page] = true;
    for (const auto& [page, text] : poppler.textOfPage)
        looked[page] = true;
    long long shownMupdf = 0, shownPoppler = 0, alike = 0, alikeComplained = 0, textMupdf = 0, textPoppler = 0;
    auto complainedOf = [](const EngineRun& run, int page) {
        const auto found = run.complaintsOfPage.find(page);
        return found != run.complaintsOfPage.end() && found->second > 0;
    };
    for (const auto& [page, unused] : looked) {
        const auto renderMupdf = ReadGrayPgm(RenderPath(mupdfRenders, page));
        const auto renderPoppler = ReadGrayPgm(RenderPath(popplerRenders, page));
        const bool showsMupdf = renderMupdf && ShowsSomething(*renderMupdf);
        const bool showsPoppler = renderPoppler && ShowsSomething(*renderPoppler);
        const bool drawnAlike = showsMupdf && showsPoppler && DrawnAlike(*renderMupdf, *renderPoppler);
        shownMupdf += showsMupdf;
        shownPoppler += showsPoppler;
        const bool complained = complainedOf(mupdf, page) || complainedOf(poppler, page);
        alike += drawnAlike;
        alikeComplained += drawnAlike && complained;
        candidate.looks.push_back({page, showsMupdf, showsPoppler, drawnAlike, complained});
    }
    for (const auto& [page, text] : mupdf.textOfPage)
        textMupdf += text;
    for (const auto& [page, text] : poppler.textOfPage)
        textPoppler += text;
    const int count = static_cast<int>(looked.size());
    const int pages = candidate.sampled ? candidate.pages : count;
    candidate.pagesAlike = Scaled(alike, count, pages);
    candidate.pagesAlikeComplained = Scaled(alikeComplained, count, pages);
    candidate.mupdf = {mupdf.opens, Scaled(shownMupdf, count, pages), Scaled(textMupdf, count, pages), mupdf.warnings};
    candidate.poppler = {poppler.opens, Scaled(shownPoppler, count, pages), Scaled(textPoppler, count, pages),
                         poppler.warnings};
}

// What a page both engines draw alike counts when one of them complained drawing it.
constexpr double kComplainedPageWeight = 0.5;

double Score(const CandidateAssessment& c)
{
    // Pages shown but not alike: by both engines, drawn unlike (as many as
    // the fewer of the two shows beyond the pages alike), else by one alone.
    const int mupdfShown = std::max(0, c.mupdf.pagesShown - c.pagesAlike);
    const int popplerShown = std::max(0, c.poppler.pagesShown - c.pagesAlike);
    const int unlike = std::min(mupdfShown, popplerShown);
    return c.pagesAlike - (1.0 - kComplainedPageWeight) * c.pagesAlikeComplained + 0.25 * unlike +
           0.5 * (popplerShown - unlike) + 0.25 * (mupdfShown - unlike) + (c.TextCharacters() > 0 ? 0.15 * c.pages : 0.0);
}

// An image-only candidate pictures another's pages, complaints and all:
// _image2_Rep the salvage's (its route runs on the salvage when there is one)
// or the rebuild's, _image_Rep the source's, whose rewrite _Rep1 tells them
// (the rebuild, when there is none).
void TakeOverComplaints(std::vector<CandidateAssessment>& candidates)
{
    auto find = [&](auto matches) -> const CandidateAssessment* {
        const auto found = std::find_if(candidates.begin(), candidates.end(), matches);
        return found == candidates.end() || !found->assessed ? nullptr : &*found;
    };
    auto ofKind = [&](CandidateKind kind) {
        return find([kind](const CandidateAssessment& c) { return c.kind == kind; });
    };
    const CandidateAssessment* salvage = ofKind(CandidateKind::Salvage);
    const CandidateAssessment* rebuild = ofKind(CandidateKind::Rebuild);
    const CandidateAssessment* sourceRewrite = ofKind(CandidateKind::RewriteOfSource);
    for (CandidateAssessment& image : candidates) {
        const CandidateAssessment* pictured = image.kind == CandidateKind::ImageOfRebuild
                                                  ? (salvage ? salvage : rebuild)
                                              : image.kind == CandidateKind::ImageOfSource
                                                  ? (sourceRewrite ? sourceRewrite : rebuild)
                                                  : nullptr;
        if (!pictured || image.looks.empty())
            continue;
        int complained = 0;
        for (PageLook& look : image.looks) {
            const PageLook* drawn = pictured->LookAt(look.page);
            look.complained = drawn && drawn->complained;
            complained += look.alike && look.complained;
        }
        const int looked = static_cast<int>(image.looks.size());
        image.pagesAlikeComplained = Scaled(complained, looked, image.sampled ? image.pages : looked);
    }
}

}  // namespace

std::vector<Candidate> ExistingCandidates(const std::string& structuralTarget)
{
    const bool hasSalvage = PathExists(CandidatePath(structuralTarget, CandidateKind::Salvage));
    std::vector<Candidate> found;
    for (CandidateKind kind : kListingOrder)
        if (const std::string path = CandidatePath(structuralTarget, kind); PathExists(path))
            found.push_back({kind, InputOf(kind, hasSalvage), path});
    return found;
}

bool KeepPictures(const std::string& pictures, const std::string& workFolder, CandidateKind imageCandidate, long pages)
{
    for (int page : AssessedPages(static_cast<int>(std::min<long>(pages, INT32_MAX))))
        if (!PathExists(RenderPath(pictures, page)))
            return false;
    const std::string kept = PicturesFolder(workFolder, imageCandidate);
    ::mkdir((workFolder + "renders").c_str(), 0700);
    std::ofstream(pictures + kPicturesPageCount) << pages << "\n";
    return pages > 0 && std::rename(pictures.c_str(), kept.c_str()) == 0;
}

std::vector<CandidateAssessment> AssessCandidates(const RouteContext& context, const std::vector<Candidate>& candidates)
{
    std::vector<CandidateAssessment> assessed(candidates.size());
    std::vector<std::string> files;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        assessed[i].path = candidates[i].path;
        assessed[i].kind = candidates[i].kind;
        assessed[i].madeFrom = candidates[i].madeFrom;
        files.push_back(candidates[i].path);
    }
    if (context.folders.workFolder.empty() || context.Aborting())
        return assessed;
    ToolWait wait = context.RendererWait(context.wait);
    wait.limits.wallSeconds = wait.limits.wallSeconds > 0 ? std::min(wait.limits.wallSeconds, kEngineSeconds)
                                                          : kEngineSeconds;
    wait.limits.addressSpaceBytes = wait.limits.addressSpaceBytes > 0
                                        ? std::min(wait.limits.addressSpaceBytes, kEngineAddressSpace)
                                        : 0;
    const auto budget = std::chrono::steady_clock::now() + std::chrono::seconds(kFileAssessmentSeconds);
    wait.fileDeadline = wait.fileDeadline ? std::min(*wait.fileDeadline, budget) : budget;
    const std::string renders = context.folders.workFolder + "renders/";
    ::mkdir(renders.c_str(), 0700);

    // An image candidate is a picture a page: both engines draw a picture
    // alike, so one look at its pictures stands for both: the renders made
    // with them when there are, else MuPDF's.
    std::vector<std::string> mupdfRenders, popplerRenders;
    std::vector<std::optional<EngineRun>> pictured(candidates.size());
    std::vector<std::size_t> lookedAtByMupdf, drawings;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const bool image = IsImage(candidates[i].kind);
        if (image)
            pictured[i] = PicturesRun(PicturesFolder(context.folders.workFolder, candidates[i].kind));
        mupdfRenders.push_back(pictured[i] ? PicturesFolder(context.folders.workFolder, candidates[i].kind)
                                           : renders + std::to_string(i) + "-mupdf");
        popplerRenders.push_back(image ? mupdfRenders[i] : renders + std::to_string(i) + "-poppler");
        if (!pictured[i])
            lookedAtByMupdf.push_back(i);
        if (!image)
            drawings.push_back(i);
    }
    // The engines look side by side: poppler's tool, the slower one, in two
    // processes of half the candidates each when there are more than two,
    // each waited for on a thread of its own.
    std::vector<EngineRun> poppler(candidates.size());
    std::vector<std::vector<std::size_t>> halves(drawings.size() > 2 ? 2 : 1);
    for (std::size_t k = 0; k < drawings.size(); ++k)
        halves[k % halves.size()].push_back(drawings[k]);
    // What stopped a half, each told once the threads are back.
    std::vector<std::string> faults(halves.size());
    std::atomic<std::size_t> unread{0};   // lines of the tools the job does not read
    const auto lookWithPoppler = [&](std::size_t h) {
        try {
            const std::vector<EngineRun> runs = RunEngine(context, wait, context.folders.programFolder + kPopplerAssessTool,
                                                          files, popplerRenders, halves[h], unread);
            for (std::size_t i : halves[h])
                poppler[i] = runs[i];
        } catch (const std::exception& failure) {
            faults[h] = failure.what();   // nothing poppler showed of these counts: their runs stay empty
        } catch (...) {
            faults[h] = "a failure that gave no reason";
        }
    };
    std::vector<std::thread> popplerThreads;
    for (std::size_t h = 0; h < halves.size(); ++h) {
        try {
            popplerThreads.emplace_back(lookWithPoppler, h);
        } catch (const std::system_error&) {
            lookWithPoppler(h);   // no thread to be had: looked at here, before MuPDF
        }
    }
    std::vector<EngineRun> mupdf = RunEngine(context, wait, context.folders.programFolder + kMupdfAssessTool,
                                             files, mupdfRenders, lookedAtByMupdf, unread);
    for (std::thread& thread : popplerThreads)
        thread.join();
    if (unread > 0)
        context.Diagnose(DiagnosticCode::ToolLines,
                         "the assessing tools printed lines the job does not read: " + std::to_string(unread.load()));
    for (const std::string& fault : faults)
        if (!fault.empty())
            context.Diagnose(DiagnosticCode::AssessmentFailed,
                             "poppler's look at some candidates stopped, and is not counted: " + fault);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (pictured[i])
            mupdf[i] = *pictured[i];
        Combine(assessed[i], mupdf[i], IsImage(candidates[i].kind) ? mupdf[i] : poppler[i], mupdfRenders[i],
                popplerRenders[i]);
    }
    return assessed;
}

namespace {

// A sound source's rebuild is the source's own objects: it draws as the
// source does wherever both renderers open it, whatever they had to say
// reading it (the source itself says the same to them).
bool IsOpenedRebuild(const CandidateAssessment& c)
{
    return c.kind == CandidateKind::Rebuild && c.mupdf.opens && c.poppler.opens;
}

bool ShowsAnyPage(const CandidateAssessment& c)
{
    return c.mupdf.pagesShown > 0 || c.poppler.pagesShown > 0;
}

// Pages an image-only candidate shows that no candidate with text or drawing
// shows in either renderer: what an image is for. Page by page where both
// were looked at page by page, else by their counts; none while a candidate
// with text or drawing went unassessed (what it shows is not known).
int PagesOnlyThePictureShows(const CandidateAssessment& image, const std::vector<CandidateAssessment>& all)
{
    std::vector<const CandidateAssessment*> drawings;
    for (const CandidateAssessment& c : all) {
        if (IsImage(c.kind))
            continue;
        if (!c.assessed)
            return 0;
        drawings.push_back(&c);
    }
    const bool pageByPage = !image.looks.empty() && std::all_of(drawings.begin(), drawings.end(),
                                                                [](const CandidateAssessment* c) { return !c->looks.empty(); });
    if (pageByPage) {
        int only = 0;
        for (const PageLook& look : image.looks) {
            if (!look.mupdfShows && !look.popplerShows)
                continue;
            only += std::none_of(drawings.begin(), drawings.end(), [&](const CandidateAssessment* c) {
                const PageLook* drawn = c->LookAt(look.page);
                return drawn && (drawn->mupdfShows || drawn->popplerShows);
            });
        }
        return only;
    }
    int drawn = 0;
    for (const CandidateAssessment* c : drawings)
        drawn = std::max({drawn, c->mupdf.pagesShown, c->poppler.pagesShown});
    return std::max(0, std::max(image.mupdf.pagesShown, image.poppler.pagesShown) - drawn);
}

// The tier a candidate's score competes in, best first: a sound source's
// rebuild that both renderers open (it is the source's objects, as its
// readers take them); what shows pages (an image only for pages nothing with
// text or drawing shows); what was not assessed, of text or drawing; an image
// of pages others show; what shows nothing; an image not assessed.
int Tier(const CandidateAssessment& c, const std::vector<CandidateAssessment>& all, bool sourceSound)
{
    if (!c.assessed)
        return IsImage(c.kind) ? 5 : 2;
    if (sourceSound && IsOpenedRebuild(c))
        return 0;
    if (!ShowsAnyPage(c))
        return 4;
    if (IsImage(c.kind) && PagesOnlyThePictureShows(c, all) == 0)
        return 3;
    return 1;
}

}  // namespace

std::vector<CandidateAssessment> RankCandidates(std::vector<CandidateAssessment> candidates, bool sourceSound)
{
    TakeOverComplaints(candidates);
    std::vector<int> tiers;
    for (const CandidateAssessment& c : candidates)
        tiers.push_back(Tier(c, candidates, sourceSound));
    std::vector<std::size_t> order(candidates.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) {
        const CandidateAssessment& a = candidates[i];
        const CandidateAssessment& b = candidates[j];
        if (tiers[i] != tiers[j])
            return tiers[i] < tiers[j];
        const double sa = Score(a), sb = Score(b);
        if (sa != sb)
            return sa > sb;
        // An image of a page is no better than the page it shows: an
        // image-only candidate wins only by showing more.
        if (const bool ia = IsImage(a.kind), ib = IsImage(b.kind); ia != ib)
            return ib;
        // When nothing shows, what warnings one engine gave tells nothing either.
        if (sa > 0) {
            if (a.TextCharacters() != b.TextCharacters())
                return a.TextCharacters() > b.TextCharacters();
            if (a.mupdf.warnings != b.mupdf.warnings)
                return a.mupdf.warnings < b.mupdf.warnings;
        }
        // Then the one that changed least: the kinds' order.
        return a.kind < b.kind;
    });
    std::vector<CandidateAssessment> ranked;
    for (std::size_t i : order)
        ranked.push_back(std::move(candidates[i]));
    return ranked;
}

Message RecommendationReason(const std::vector<CandidateAssessment>& ranked, bool sourceSound)
{
    if (ranked.size() == 1 && !ranked.front().assessed)
        return Message("the only candidate");
    if (ranked.empty() || !ranked.front().assessed)
        return Message("not assessed: chosen by its kind");
    const CandidateAssessment& best = ranked.front();
    if (sourceSound && IsOpenedRebuild(best))
        return Message("the source is sound: its rebuild keeps its objects as they were");
    Message reason(best.TextCharacters() > 0 ? "shows %1 of %2 pages alike in both renderers and keeps its text"
                                             : "shows %1 of %2 pages alike in both renderers; its text is not selectable",
                   {std::to_string(best.pagesAlike), std::to_string(best.pages)});
    // Where another shows more pages alike, what decided is said too: the
    // other is an image of what this one draws, or its pages drew with complaints.
    const auto more = std::find_if(ranked.begin() + 1, ranked.end(), [&](const CandidateAssessment& c) {
        return c.assessed && c.pagesAlike > best.pagesAlike;
    });
    if (more != ranked.end() && IsImage(more->kind) && !IsImage(best.kind))
        reason.Then("an image-only candidate pictures no page that this one does not draw", {}, "; ");
    else if (more != ranked.end())
        reason.Then("%1 drawn without a renderer's complaint, more than any other",
                    {std::to_string(best.pagesAlike - best.pagesAlikeComplained)}, "; ");
    if (best.sampled)
        reason.Then("(pages sampled)", {}, " ");
    return reason;
}

Message DescribeCandidate(const CandidateAssessment& candidate)
{
    Message text("%1", {FileNameOf(candidate.path)});
    if (!candidate.assessed)
        return text.Then("not assessed", {}, ", ");
    if (candidate.pages == 1)
        return text.Then(candidate.pagesAlike == 1 ? "1 page, alike in both renderers" : "1 page, not drawn alike in both renderers",
                         {}, ", ");
    return text.Then("%1 pages, %2 alike in both renderers",
                     {std::to_string(candidate.pages), std::to_string(candidate.pagesAlike)}, ", ");
}

}  // namespace mendarix
