#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "jobs/CandidateKind.h"
#include "jobs/ToolRoutes.h"
#include "localization/Message.h"

namespace mendarix {

// What one rendering engine showed of a candidate. Figures of a sampled
// assessment are scaled to the whole file.
struct EngineFigures {
    bool opens = false;
    int pagesShown = 0;           // pages whose render shows something
    long long textCharacters = 0; // characters of text the engine extracts
    int warnings = 0;             // what the engine had to repair reading it (MuPDF only)
};

// How the engines showed one page looked at (0-based).
struct PageLook {
    int page = 0;
    bool mupdfShows = false;
    bool popplerShows = false;
    bool alike = false;   // both show it, and draw it alike
    bool complained = false;   // an engine complained (warnings, errors) drawing it
};

// What the assessment found in one candidate: how MuPDF and poppler (the engine
// of most desktop viewers) each show it, and on how many pages they agree.
struct CandidateAssessment {
    std::string path;
    CandidateKind kind = CandidateKind::Rebuild;
    CandidateInput madeFrom = CandidateInput::Source;
    bool assessed = false;   // false: neither engine could look at it in time (or there was nothing to choose)
    bool refused = false;    // both engines looked at it and neither opens it
    bool sampled = false;    // a long file: a sample of its pages was looked at
    int pages = 0;
    int pagesAlike = 0;      // pages both engines show, and draw alike
    int pagesAlikeComplained = 0;   // of those, pages an engine complained drawing
    EngineFigures mupdf;
    EngineFigures poppler;
    std::vector<PageLook> looks;   // the pages looked at, in page order

    bool Opens() const { return mupdf.opens || poppler.opens; }
    long long TextCharacters() const { return std::max(mupdf.textCharacters, poppler.textCharacters); }
    // How the page (0-based) was shown; null when it was not looked at.
    const PageLook* LookAt(int page) const
    {
        const auto look = std::find_if(looks.begin(), looks.end(), [page](const PageLook& l) { return l.page == page; });
        return look == looks.end() ? nullptr : &*look;
    }
};

// The candidates of a structural target that exist on disk, in kListingOrder.
std::vector<Candidate> ExistingCandidates(const std::string& structuralTarget);

// Assesses each candidate with both engines' tools from the program folder
// (mendarix-assess, mendarix-assess-poppler), each run under the assessment's
// own limits, within a budget for the whole file. The tools' low-resolution
// renders stay in the work folder's "renders/" until the next file.
std::vector<CandidateAssessment> AssessCandidates(const RouteContext& context, const std::vector<Candidate>& candidates);

// Keeps the renders the renderer made of an image candidate's pages (a folder
// of page-NNNNNN.pgm, every page the assessment looks at among `pages`) as that
// candidate's own: the assessment then takes both engines' look at it from
// them rather than decode its pictures again. False when they cannot be kept.
bool KeepPictures(const std::string& pictures, const std::string& workFolder, CandidateKind imageCandidate, long pages);

// The candidates best first. Each scores the pages both engines show alike
// (half a page for one an engine complained drawing: both may agree on a page
// drawn without its damaged fonts), half a page for one poppler alone shows
// and a quarter for one MuPDF alone shows; an image-only candidate's pages
// carry the complaints of the pages it pictures (_image2_Rep the salvage's, or
// the rebuild's, _image_Rep those of the source's rewrite). A candidate with
// text gets 15 % of its pages on top. Scores compete within tiers, best
// first: the rebuild of a sound source (sourceSound: the source's own table
// holds and the rebuild met no damage) when both renderers open it: it is the
// source's own objects, and draws as the source does; the
// candidates that show pages, an image-only one among them only when it shows
// pages that no candidate with text or drawing shows in either renderer;
// candidates with text or drawing not assessed; image-only candidates of
// pages others show; candidates that show nothing; image-only candidates not
// assessed. So an image is the last resort, and a candidate that draws pages
// is never passed over for one that draws none. Ties go to a candidate with
// text over an image-only one, then to more text, fewer warnings (when
// anything shows at all), then to the one that changed least (CandidateKind's order).
std::vector<CandidateAssessment> RankCandidates(std::vector<CandidateAssessment> candidates, bool sourceSound = false);

// Why the first of ranked is recommended: "shows 12 of 12 pages alike in both
// renderers and keeps its text"; where another shows more pages alike, what
// decided too; for a sound source's rebuild, that.
Message RecommendationReason(const std::vector<CandidateAssessment>& ranked, bool sourceSound = false);

// "Report.pdf_Rep1.pdf, 12 pages, 12 alike in both renderers".
Message DescribeCandidate(const CandidateAssessment& candidate);

}  // namespace mendarix
