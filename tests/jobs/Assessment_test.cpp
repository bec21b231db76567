/*
 * Checks how repair candidates are assessed, ranked and explained. The ranking tests build their
 * figures by hand with Candidate and Looked and pass them to RankCandidates, whose first entry is
 * the recommendation; RecommendationReason takes a list in that order and words why its first
 * entry leads. The page tests draw small gray pages in memory to pin what counts as shown and as
 * alike. The engine test puts shell scripts in place of the two assessment tools, and the last
 * test lists candidates from files on disk.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <tuple>
#include <sys/stat.h>

#include "jobs/Assessment.h"
#include "jobs/CandidateFiles.h"
#include "jobs/FolderHelpers.h"
#include "jobs/PageRenders.h"
#include "jobs/RepairJob.h"
#include "TestSupport.h"

namespace mendarix {
namespace {

// The kind of a candidate of the structural target /out/a.pdf, by its name.
CandidateKind KindOf(const std::string& path)
{
    for (CandidateKind kind : kListingOrder)
        if (CandidatePath("/out/a.pdf", kind) == path)
            return kind;
    // A name that no kind yields fails the running test without stopping it; the Rebuild returned
    // next merely gives the caller a value to go on with.
    ADD_FAILURE() << path << " is no candidate of /out/a.pdf";
    return CandidateKind::Rebuild;
}

// A candidate of 10 pages as the two engines saw it.
CandidateAssessment Candidate(const char* name, int alike, int shownByMupdf, int shownByPoppler, long long text,
                              int warnings = 0, bool assessed = true)
{
    // Page counts are out of a fixed 10, so the alike and shown counts must lie between 0 and 10.
    // The text figure goes to both engines, the warnings to MuPDF's side alone.
    CandidateAssessment candidate;
    candidate.path = std::string("/out/") + name;
    candidate.kind = KindOf(candidate.path);
    candidate.assessed = assessed;
    candidate.pages = 10;
    candidate.pagesAlike = alike;
    candidate.mupdf = {assessed, shownByMupdf, text, warnings};
    candidate.poppler = {assessed, shownByPoppler, text, 0};
    return candidate;
}

// The candidate's pages looked at one by one: the first `alike` drawn alike,
// those in `complained` drawn with complaints.
CandidateAssessment Looked(CandidateAssessment candidate, const std::vector<int>& complained)
{
    // The tally covers pages that are both alike and complained of: with 9 pages alike and all 10
    // listed in complained it ends at 9, since page 9 is not alike.
    candidate.pagesAlikeComplained = 0;
    for (int page = 0; page < candidate.pages; ++page) {
        const bool alike = page < candidate.pagesAlike;
        const bool complains = std::find(complained.begin(), complained.end(), page) != complained.end();
        candidate.looks.push_back({page, alike, alike, alike, complains});
        candidate.pagesAlikeComplained += alike && complains;
    }
    return candidate;
}

// In the first case the rebuild has 10 pages alike but 8 complained of, leaving 2 clean, while the
// salvage has 9 alike with 1 complained of, leaving 8. In the third the image has no complaints of
// its own, yet takes on those of all 10 pages of a.pdf_Rep1.pdf, so the rebuild's 8 clean pages
// win.
TEST(RankCandidates, PagesDrawnWithComplaintsCountLessAndImagesCarryThoseOfWhatTheyPicture)
{
    const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    struct Case {
        const char* what;
        // Clean pages are not compared before all else: in the last case the salvage has 2 and the
        // rebuild none, and the rebuild's 10 complained pages still win.
        std::vector<CandidateAssessment> given;
        const char* best;
    } cases[] = {
        {"both renderers agree on pages drawn without their damaged fonts: the salvage that draws them cleanly",
         {Looked(Candidate("a.pdf", 10, 10, 10, 900), {0, 1, 2, 3, 4, 5, 6, 7}),
          Looked(Candidate("a.pdf_salvage.pdf", 9, 9, 9, 900), {0})},
         "a.pdf_salvage.pdf"},
        {"an image of the rebuild's complaining pages complains as they do",
         {Looked(Candidate("a.pdf", 10, 10, 10, 900), all), Looked(Candidate("a.pdf_image2_Rep.pdf", 10, 10, 10, 0), {})},
         "a.pdf"},
        {"an image of the source's pages complains as its rewrite does",
         {Looked(Candidate("a.pdf", 8, 8, 8, 900), {}), Looked(Candidate("a.pdf_Rep1.pdf", 10, 10, 10, 900), all),
          Looked(Candidate("a.pdf_image_Rep.pdf", 10, 10, 10, 0), {})},
         "a.pdf"},
        {"pages both renderers show but draw unlike count once, and less than pages drawn alike with complaints",
         {Looked(Candidate("a.pdf", 1, 10, 10, 900), {0}), Looked(Candidate("a.pdf_Rep2.pdf", 9, 10, 10, 900), all)},
         "a.pdf_Rep2.pdf"},
        {"an image of the salvage's clean pages does not beat the rebuild that draws them all",
         {Looked(Candidate("a.pdf", 10, 10, 10, 900), all), Looked(Candidate("a.pdf_salvage.pdf", 2, 2, 2, 900), {}),
          Looked(Candidate("a.pdf_image2_Rep.pdf", 10, 10, 10, 0), {})},
         "a.pdf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileNameOf(RankCandidates(c.given).front().path), c.best) << c.what;
}

// An image candidate has to show pages the others do not. With 9 pages alike it loses to a text
// that has 7 alike, because MuPDF draws 9 pages of that text; with 10 pages against a text drawn
// on 2 it wins.
TEST(RankCandidates, WhatBothRenderersShowThenTextThenWarningsThenWhatChangedLeast)
{
    // Text counts after pages: 9 pages alike with 10 characters beat 8 with 900, and 3 pages
    // without text beat 9000 characters on no page at all.
    struct Case {
        const char* what;
        std::vector<CandidateAssessment> given;   // in the tie-breaking order
        const char* best;
    } cases[] = {
        {"more pages alike in both", {Candidate("a.pdf", 8, 10, 8, 900), Candidate("a.pdf_Rep2.pdf", 9, 9, 9, 10)},
         "a.pdf_Rep2.pdf"},
        {"a page only poppler shows counts more than one only MuPDF shows",
         {Candidate("a.pdf", 8, 9, 8, 400), Candidate("a.pdf_Rep1.pdf", 8, 8, 9, 400)}, "a.pdf_Rep1.pdf"},
        {"the text beats an image of the same pages",
         {Candidate("a.pdf_image2_Rep.pdf", 10, 10, 10, 0), Candidate("a.pdf", 10, 10, 10, 400)}, "a.pdf"},
        {"an image of what MuPDF alone draws of the text does not beat the text",
         {Candidate("a.pdf_image2_Rep.pdf", 9, 9, 9, 0), Candidate("a.pdf", 7, 9, 7, 400)}, "a.pdf"},
        {"an image of pages the text shows in MuPDF alone does not beat it",
         {Candidate("a.pdf", 0, 10, 0, 400), Candidate("a.pdf_image2_Rep.pdf", 10, 10, 10, 0)}, "a.pdf"},
        {"an image that shows pages no other candidate shows beats the text",
         {Candidate("a.pdf", 2, 2, 2, 400), Candidate("a.pdf_image2_Rep.pdf", 10, 10, 10, 0)}, "a.pdf_image2_Rep.pdf"},
        {"a candidate that draws pages beats one that draws none, whatever its text",
         {Candidate("a.pdf", 0, 0, 0, 9000), Candidate("a.pdf_Rep1.pdf", 3, 3, 3, 0)}, "a.pdf_Rep1.pdf"},
        {"a tie: then fewer warnings", {Candidate("a.pdf_Rep1.pdf", 9, 9, 9, 400, 3), Candidate("a.pdf_Rep2.pdf", 9, 9, 9, 400, 1)},
         "a.pdf_Rep2.pdf"},
        {"a tie: then the one that changed least",
         {Candidate("a.pdf_salvage.pdf", 9, 9, 9, 400), Candidate("a.pdf", 9, 9, 9, 400)}, "a.pdf"},
        {"a tie of the salvage and its rewrite: the rewrite",
         {Candidate("a.pdf_salvage.pdf", 9, 9, 9, 400), Candidate("a.pdf_Rep2.pdf", 9, 9, 9, 400)}, "a.pdf_Rep2.pdf"},
        {"an image that shows no more than the text-bearing candidates does not win on fewer warnings",
         {Candidate("a.pdf_image2_Rep.pdf", 10, 10, 10, 0, 0), Candidate("a.pdf", 10, 10, 10, 0, 5)}, "a.pdf"},
        {"nothing shows anywhere: the rebuild",
         {Candidate("a.pdf_salvage.pdf", 0, 0, 0, 0, 1), Candidate("a.pdf_image2_Rep.pdf", 0, 0, 0, 0),
          Candidate("a.pdf", 0, 0, 0, 0, 7)},
         "a.pdf"},
        {"one no engine could assess comes after what shows pages",
         {Candidate("a.pdf", 0, 0, 0, 0, 0, false), Candidate("a.pdf_Rep1.pdf", 1, 1, 1, 0)}, "a.pdf_Rep1.pdf"},
        {"but an image does not beat a rebuild the budget left unassessed",
         {Candidate("a.pdf", 0, 0, 0, 0, 0, false), Candidate("a.pdf_image_Rep.pdf", 1, 1, 1, 0)}, "a.pdf"},
    };
    // Where assessed is false the zeros say nothing about the file: a rewrite showing 1 page goes
    // ahead of such a rebuild, an image showing 1 page does not.
    for (const Case& c : cases)
        EXPECT_EQ(FileNameOf(RankCandidates(c.given).front().path), c.best) << c.what;
}

// A sound source's rebuild is its objects as its readers take them: it is
// handed over whenever both renderers open it, though an image of its pages
// draws alike where the two renderers differ slightly on the page itself.
TEST(RankCandidates, ASoundSourcesRebuildIsRecommendedWhenBothRenderersOpenIt)
{
    // The rebuild has the fewest pages alike, 7 against 9 and 10, so page counts would not choose
    // it. With true it leads anyway; with false the rewrite's 9 win over the image's 10, as both
    // engines show all 10 pages of the rewrite.
    const std::vector<CandidateAssessment> given = {Candidate("a.pdf", 7, 10, 10, 400),
                                                    Candidate("a.pdf_image2_Rep.pdf", 10, 10, 10, 0),
                                                    Candidate("a.pdf_Rep1.pdf", 9, 10, 10, 400)};
    EXPECT_EQ(FileNameOf(RankCandidates(given, true).front().path), "a.pdf");
    EXPECT_EQ(FileNameOf(RankCandidates(given, false).front().path), "a.pdf_Rep1.pdf");
    // Whatever the renderers had to say reading it, which they say of the
    // source too; but not when one of them refuses it.
    std::vector<CandidateAssessment> complains = given;
    complains[0] = Looked(complains[0], {4});
    complains[0].mupdf.warnings = 3;
    EXPECT_EQ(FileNameOf(RankCandidates(complains, true).front().path), "a.pdf");
    std::vector<CandidateAssessment> popplerRefuses = given;
    // The flag alone is cleared and poppler's count stays at 10, so it is the refusal to open that
    // sets the sound-source rule aside; the winner is then the one found with false.
    popplerRefuses[0].poppler.opens = false;
    EXPECT_EQ(FileNameOf(RankCandidates(popplerRefuses, true).front().path), "a.pdf_Rep1.pdf");
}

// The function speaks of the first entry of its list and measures it against the others, so a list
// of several is passed with the recommendation in front.
TEST(RankCandidates, TheReasonSaysWhatTheRecommendationShows)
{
    EXPECT_EQ(EnglishText(RecommendationReason({Candidate("a.pdf", 9, 10, 9, 400)})),
              "shows 9 of 10 pages alike in both renderers and keeps its text");
    CandidateAssessment image = Candidate("a.pdf_image_Rep.pdf", 10, 10, 10, 0);
    image.sampled = true;
    EXPECT_EQ(EnglishText(RecommendationReason({image})),
              "shows 10 of 10 pages alike in both renderers; its text is not selectable (pages sampled)");
    EXPECT_EQ(EnglishText(RecommendationReason({Candidate("a.pdf", 0, 0, 0, 0, 0, false)})), "the only candidate");

    // The figures the ranking went by, where another shows more pages alike.
    const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The winner has 9 pages alike and the loser 10, so the plain sentence would seem to argue for
    // the loser. It therefore adds the figure that decided: 9 clean pages against 0.
    const std::vector<CandidateAssessment> complaining =
        RankCandidates({Looked(Candidate("a.pdf_salvage.pdf", 9, 9, 9, 900), {}),
                        Looked(Candidate("a.pdf_Rep2.pdf", 10, 10, 10, 900), all)});
    ASSERT_EQ(FileNameOf(complaining.front().path), "a.pdf_salvage.pdf");
    EXPECT_EQ(EnglishText(RecommendationReason(complaining)),
              "shows 9 of 10 pages alike in both renderers and keeps its text; 9 drawn without a renderer's complaint, "
              "more than any other");
    const std::vector<CandidateAssessment> overImage =
        RankCandidates({Candidate("a.pdf", 0, 10, 0, 400), Candidate("a.pdf_image2_Rep.pdf", 10, 10, 10, 0)});
    EXPECT_EQ(EnglishText(RecommendationReason(overImage)),
              "shows 0 of 10 pages alike in both renderers and keeps its text; an image-only candidate pictures no "
              "page that this one does not draw");
    // This list is not ranked but written with the rebuild first. The sound flag replaces the page
    // counts altogether, though the rewrite has 9 alike against 7.
    EXPECT_EQ(EnglishText(RecommendationReason({Candidate("a.pdf", 7, 10, 10, 400), Candidate("a.pdf_Rep1.pdf", 9, 9, 9, 400)},
                                               true)),
              "the source is sound: its rebuild keeps its objects as they were");
}

GrayRender Page(int width, int height, unsigned char paper = 255)
{
    return GrayRender{width, height, std::vector<unsigned char>(static_cast<std::size_t>(width) * height, paper)};
}

// Dark rows of "text" from row `top` on, every other row, `lines` of them.
void Ink(GrayRender& page, int top, int lines, int left = 10)
{
    // No bounds are checked: the last row, top + 2 * (lines - 1), must lie within the height. With
    // top 20 and 40 lines that is row 98, inside both heights used, 176 and 136. On a page 136
    // wide the ink covers columns 10 to 125.
    for (int line = 0; line < lines; ++line)
        for (int x = left; x < page.width - 10; ++x)
            page.pixels[static_cast<std::size_t>(top + 2 * line) * page.width + x] = 60;
}

TEST(PageRenders, WhatAPageShowsAndWhetherTwoEnginesDrewItAlike)
{
    GrayRender white = Page(136, 176);
    // Seven does not divide the width of 136, so the marks shift from row to row. About one pixel
    // in seven is 8 below white, and the page must still count as empty.
    for (std::size_t i = 0; i < white.pixels.size(); i += 7)
        white.pixels[i] = 247;   // a white JPEG's noise
    EXPECT_FALSE(ShowsSomething(white));
    GrayRender text = Page(136, 176);
    Ink(text, 20, 40);
    EXPECT_TRUE(ShowsSomething(text));

    GrayRender shifted = Page(137, 176);   // a pixel of rounding, the ink a pixel over
    Ink(shifted, 21, 40, 11);
    GrayRender halfLost = Page(136, 176);
    Ink(halfLost, 20, 20);
    // Swapped sides give the same 23936 pixels, so the buffer sizes would not tell these two pages
    // apart; the width and height have to.
    GrayRender otherSize = Page(176, 136);
    Ink(otherSize, 20, 40);
    EXPECT_TRUE(DrawnAlike(text, shifted));
    EXPECT_TRUE(DrawnAlike(white, Page(136, 176))) << "two blank pages";
    EXPECT_FALSE(DrawnAlike(text, halfLost)) << "half the text missing";
    EXPECT_FALSE(DrawnAlike(text, white));
    EXPECT_FALSE(DrawnAlike(text, otherSize));

    test::TempDir dir;
    // The length 6 is passed because the first pixel is a zero byte, at which a plain C string
    // would end; it matches 3 x 2 pixels of one byte each.
    test::WriteFile(dir / "p.pgm", "P5\n3 2\n255\n" + std::string("\x00\xff\x80\x10\x20\x30", 6));
    const auto read = ReadGrayPgm(dir / "p.pgm");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->width, 3);
    EXPECT_EQ(read->pixels, (std::vector<unsigned char>{0x00, 0xff, 0x80, 0x10, 0x20, 0x30}));
    test::WriteFile(dir / "cut.pgm", "P5\n3 2\n255\n\x01");
    EXPECT_FALSE(ReadGrayPgm(dir / "cut.pgm"));
}

// Engine tools as scripts: for each FILE RENDERS pair, its misbehaviour on
// that file, then its lines and 3 x 3 renders of two black pages.
void WriteEngine(const std::string& path, const std::string& misbehaviour)
{
    // The misbehaviour runs before the candidate's first line, so a crash or hang leaves neither
    // output nor render for it. Candidates are numbered from 0 in each process, so the numbers
    // begin again after a restart. A page reports 20 characters and 2 - p complaints: 1 on page 1,
    // 0 on page 2.
    test::WriteFile(path, "#!/bin/sh\n"
                          "i=0\n"
                          "while [ $# -ge 2 ]; do\n" +
                              misbehaviour +
                              "  echo \"{\\\"candidate\\\":$i,\\\"opens\\\":true,\\\"pages\\\":2,\\\"sampled\\\":false}\"\n"
                              "  for p in 1 2; do\n"
                              "    printf 'P5\\n3 3\\n255\\n\\000\\000\\000\\000\\000\\000\\000\\000\\000' "
                              "> \"$2/page-00000$p.pgm\"\n"
                              "    echo \"{\\\"candidate\\\":$i,\\\"page\\\":$p,\\\"text\\\":20,"
                              "\\\"complaints\\\":$((2 - p))}\"\n"
                              "  done\n"
                              "  echo \"{\\\"candidate\\\":$i,\\\"done\\\":true,\\\"warnings\\\":1}\"\n"
                              "  i=$((i + 1)); shift 2\n"
                              "done\n");
    ::chmod(path.c_str(), 0755);
}

// Each engine's tool looks at all the candidates of a file in one process; one
// that crashes or hangs on a candidate is started again on those after it.
TEST(AssessCandidates, AnEngineThatCrashesOrHangsShowsNothingAndTheRestIsAssessed)
{
    test::TempDir dir;
    CreateFolder(dir / "program");
    CreateFolder(dir / "work");
    // MuPDF's tool crashes on one candidate and hangs on another; poppler's
    // hangs on a third, and would crash on the image, which only MuPDF looks at.
    // The image of the rebuild left its renders when it was made: no engine
    // decodes its pictures again (MuPDF's tool would crash on it).
    WriteEngine(dir / "program/mendarix-assess",
                "case \"$1\" in *crash*|*_image2_Rep.pdf) kill -SEGV $$ ;; *hang*) sleep 60 ;; esac\n");
    CreateFolder(dir / "pictures");
    // Page 1 is white and pages 0 and 2 are black, which is where the figures checked below come
    // from: 3 pages, 2 of them alike.
    for (int page : {0, 1, 2})
        test::WriteFile(RenderPath(dir / "pictures", page), "P5\n3 3\n255\n" + std::string(9, page == 1 ? '\xff' : '\0'));
    ASSERT_TRUE(KeepPictures(dir / "pictures", dir / "work/", CandidateKind::ImageOfRebuild, 3));
    WriteEngine(dir / "program/mendarix-assess-poppler",
                "case \"$1\" in *late*) sleep 60 ;; *_image_Rep.pdf) kill -SEGV $$ ;; esac\n");
    RouteContext context;
    context.folders = MakeJobFolders(dir / "program", "");
    context.folders.workFolder = dir / "work/";
    // One second against the scripts' sleep of 60: a hanging tool is cut off early, before it
    // prints the lines that follow its sleep.
    context.wait.limits.wallSeconds = 1;
    // The files that crash or hang a tool stand before good.pdf, so its figures come out right
    // only if the tools go on after each failure.
    const std::vector<CandidateAssessment> assessed =
        AssessCandidates(context, {{CandidateKind::Salvage, CandidateInput::Rebuild, dir / "crash.pdf"},
                                   {CandidateKind::RewriteOfRebuild, CandidateInput::Salvage, dir / "hang.pdf"},
                                   {CandidateKind::RewriteOfSource, CandidateInput::Source, dir / "late.pdf"},
                                   {CandidateKind::Rebuild, CandidateInput::Source, dir / "good.pdf"},
                                   {CandidateKind::ImageOfSource, CandidateInput::Source, dir / "good.pdf_image_Rep.pdf"},
                                   {CandidateKind::ImageOfRebuild, CandidateInput::Salvage,
                                    dir / "good.pdf_image2_Rep.pdf"}});
    ASSERT_EQ(assessed.size(), 6u);
    // One engine's failure does not make a candidate unassessed: poppler's 2 pages still count. A
    // page needs both engines to be alike, hence 0.
    for (int i : {0, 1}) {
        EXPECT_TRUE(assessed[i].assessed) << "poppler still looked at it";
        EXPECT_EQ(assessed[i].mupdf.pagesShown, 0) << i;
        EXPECT_EQ(assessed[i].poppler.pagesShown, 2) << i;
        EXPECT_EQ(assessed[i].pagesAlike, 0) << i;
    }
    EXPECT_EQ(assessed[2].mupdf.pagesShown, 2);
    EXPECT_EQ(assessed[2].poppler.pagesShown, 0);
    EXPECT_EQ(assessed[3].pagesAlike, 2);
    EXPECT_EQ(assessed[3].pagesAlikeComplained, 1) << "its first page drawn with complaints";
    EXPECT_EQ(assessed[3].mupdf.textCharacters, 40);
    EXPECT_EQ(assessed[3].mupdf.warnings, 1);
    EXPECT_EQ(assessed[4].poppler.pagesShown, 2) << "the picture MuPDF drew, as poppler draws it";
    EXPECT_EQ(assessed[4].pagesAlike, 2);
    EXPECT_EQ(assessed[5].pages, 3) << "the image of the rebuild, judged by its kept renders";
    EXPECT_EQ(assessed[5].pagesAlike, 2) << "its white page shows nothing";
    EXPECT_EQ(assessed[5].TextCharacters(), 0);
    EXPECT_EQ(FileNameOf(RankCandidates(assessed).front().path), "good.pdf");
    EXPECT_EQ(test::Entries(dir / "work"), std::vector<std::string>{"renders"}) << "only the renders are kept";
}

// A candidate's kind is where it stands beside the structural target, never how
// its name ends: the rebuild of a file once published as an image candidate is
// a rebuild, assessed by both engines and ranked as one.
TEST(ExistingCandidates, KindsComeFromTheTargetNotFromHowANameEnds)
{
    test::TempDir dir;
    // The target's own name already ends in the suffix that an image of the source gets, so a kind
    // read off the ending would be wrong for the rebuild; its real image carries the suffix twice.
    const std::string target = dir / "scan.pdf_image_Rep.pdf";
    for (CandidateKind kind : {CandidateKind::Rebuild, CandidateKind::Salvage, CandidateKind::RewriteOfRebuild,
                               CandidateKind::ImageOfSource})
        test::WriteFile(CandidatePath(target, kind), "%PDF-1.4\n");
    test::WriteFile(dir / "other.pdf_Rep1.pdf", "%PDF-1.4\n");   // another file's

    const auto found = ExistingCandidates(target);
    ASSERT_EQ(found.size(), 4u);
    // What a route ran on depends on what is on disk: with a salvage there, the rewrite of the
    // rebuild is reported as made from the salvage. The order of the list is checked too.
    const std::vector<std::tuple<CandidateKind, CandidateInput, std::string>> expected = {
        {CandidateKind::Salvage, CandidateInput::Rebuild, "scan.pdf_image_Rep.pdf_salvage.pdf"},
        {CandidateKind::Rebuild, CandidateInput::Source, "scan.pdf_image_Rep.pdf"},
        {CandidateKind::RewriteOfRebuild, CandidateInput::Salvage, "scan.pdf_image_Rep.pdf_Rep2.pdf"},
        {CandidateKind::ImageOfSource, CandidateInput::Source, "scan.pdf_image_Rep.pdf_image_Rep.pdf"}};
    for (std::size_t i = 0; i < found.size(); ++i)
        EXPECT_EQ(std::tuple(found[i].kind, found[i].madeFrom, FileNameOf(found[i].path)), expected[i]) << i;
    // Without a salvage the rebuild's routes ran on the rebuild.
    std::remove(CandidatePath(target, CandidateKind::Salvage).c_str());
    // With the salvage gone the list moves up by one: the rebuild is entry 0 and its rewrite,
    // entry 2 before, is entry 1.
    EXPECT_EQ(ExistingCandidates(target)[1].madeFrom, CandidateInput::Rebuild);
}

}  // namespace
}  // namespace mendarix
