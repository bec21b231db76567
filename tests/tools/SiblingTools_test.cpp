#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <sys/stat.h>

#include "tools/AssessOutput.h"
#include "jobs/FolderHelpers.h"
#include "jobs/PageRenders.h"
#include "PdfFixtures.h"
#include "TestSupport.h"

namespace mendarix {
namespace {

using test::ExitCode;
using test::Output;

std::string Quote(const std::string& path)
{
    return "'" + path + "'";
}

TEST(Trelvex, RendersEveryPageItCanIntoNumberedPngs)
{
    test::TempDir dir;
    std::map<int, std::size_t> at;
    const std::string pdf = test::SoundPdf(12, &at);
    // Page 3's object destroyed, table and trailer cut off: the renderer repairs
    // what it can (MuPDF shows the lost page as an empty one).
    std::string damaged = pdf.substr(0, pdf.rfind("xref"));
    damaged.replace(at[14], at[15] - at[14], std::string(at[15] - at[14], ' '));
    test::WriteFile(dir / "in.pdf", damaged);

    ASSERT_EQ(ExitCode(std::string(TRELVEX) + " varnokposter " + dir / "in.pdf " + Quote(dir / "pages out.pdf")), 0);
    std::vector<std::string> pages;
    ListFilesInFolder(pages, dir / "pages out.pdf");
    ASSERT_EQ(pages.size(), 12u);
    EXPECT_EQ(pages.front(), "page-000001.png");
    EXPECT_EQ(pages.back(), "page-000012.png");
    // One pixel per PDF unit: the fixture's pages are 300 x 100 (width and height
    // stand big-endian at bytes 16 and 20 of a PNG).
    const std::string png = test::ReadFile(dir / "pages out.pdf/page-000001.png");
    ASSERT_GE(png.size(), 24u);
    auto be32 = [&](std::size_t at) {
        return (std::uint32_t(std::uint8_t(png[at])) << 24) | (std::uint32_t(std::uint8_t(png[at + 1])) << 16) |
               (std::uint32_t(std::uint8_t(png[at + 2])) << 8) | std::uint32_t(std::uint8_t(png[at + 3]));
    };
    EXPECT_EQ(be32(16), 300u);
    EXPECT_EQ(be32(20), 100u);
    // Black text on white: a page without colour is written with one component
    // (the colour type at byte 25: 0 gray, 2 RGB), and its JPEG comes out gray.
    ASSERT_GE(png.size(), 26u);
    EXPECT_EQ(std::uint8_t(png[25]), 0u);

    const std::string coloured = test::PdfOfObjects({
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 50 50] /Contents 4 0 R >>"},
        {4, test::StreamBody("", "1 0 0 rg 10 10 20 20 re f")},
    });
    test::WriteFile(dir / "red.pdf", coloured);
    ASSERT_EQ(ExitCode(std::string(TRELVEX) + " varnokposter " + dir / "red.pdf " + dir / "red"), 0);
    const std::string red = test::ReadFile(dir / "red/page-000001.png");
    ASSERT_GE(red.size(), 26u);
    EXPECT_EQ(std::uint8_t(red[25]), 2u) << "a red square keeps its colour";
}

// With a folder for them, the renderer also leaves the assessment's renders of
// the pages it would look at, as the assessing tool draws them.
TEST(Trelvex, LeavesTheRendersTheAssessmentLooksAt)
{
    test::TempDir dir;
    test::WriteFile(dir / "in.pdf", test::SoundPdf(30));
    CreateFolder(dir / "pictures");
    CreateFolder(dir / "renders");
    ASSERT_EQ(ExitCode("MENDARIX_PICTURES_FOLDER=" + dir / "pictures " + TRELVEX + " varnokposter " + dir / "in.pdf " +
                       dir / "pages"), 0);
    std::vector<std::string> pictures;
    ListFilesInFolder(pictures, dir / "pictures");
    std::vector<std::string> expected;
    for (int page : AssessedPages(30))
        expected.push_back(FileNameOf(RenderPath(dir / "pictures", page)));
    EXPECT_EQ(pictures, expected);
    ASSERT_EQ(ExitCode(std::string(MENDARIX_ASSESS) + " " + dir / "in.pdf " + dir / "renders >/dev/null"), 0);
    for (int page : {0, 29}) {
        const auto picture = ReadGrayPgm(RenderPath(dir / "pictures", page));
        const auto render = ReadGrayPgm(RenderPath(dir / "renders", page));
        ASSERT_TRUE(picture && render) << page;
        EXPECT_TRUE(ShowsSomething(*picture)) << page;
        EXPECT_TRUE(DrawnAlike(*picture, *render)) << page;
    }
}

// Page 2 draws a form that draws the next form ten times, nine levels deep:
// 10^9 rectangles, hours of work in 2.5 KB. Page 1 is a plain blue square.
std::string NestedFormsBomb()
{
    std::map<int, std::string> objects = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R >>"},
        {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << /X 10 0 R >> >> "
            "/Contents 6 0 R >>"},
        {5, test::StreamBody("", "0 0 1 rg 10 10 100 100 re f")},
        {6, test::StreamBody("", "/X Do")},
    };
    for (int level = 0; level < 10; ++level) {
        std::string draws;
        for (int i = 0; i < 10; ++i)
            draws += "/X Do ";
        objects[10 + level] =
            level < 9 ? test::StreamBody("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /XObject "
                                         "<< /X " + std::to_string(11 + level) + " 0 R >> >>", draws)
                      : test::StreamBody("/Type /XObject /Subtype /Form /BBox [0 0 200 200]", "0 0 1 1 re f");
    }
    return test::PdfOfObjects(objects);
}

TEST(Trelvex, APageOverItsTimeLimitIsLeftOutAndTheRestRendered)
{
    test::TempDir dir;
    test::WriteFile(dir / "bomb.pdf", NestedFormsBomb());

    EXPECT_EQ(ExitCode("MENDARIX_PAGE_SECONDS=1 " + std::string(TRELVEX) + " varnokposter " + dir / "bomb.pdf " +
                       dir / "pages"), 0);
    std::vector<std::string> pages;
    ListFilesInFolder(pages, dir / "pages");
    EXPECT_EQ(pages, std::vector<std::string>{"page-000001.png"});
}

// Started again after a page that would not stop, the renderer removes the
// unfinished pages of its own run before (regular files of its pages' names)
// and nothing else: a look-alike name and a link survive, and a page whose
// name a link takes is left out rather than written through it.
TEST(Trelvex, AStartAgainRemovesOnlyItsOwnUnfinishedPages)
{
    test::TempDir dir;
    test::WriteFile(dir / "in.pdf", test::SoundPdf(3));
    CreateFolder(dir / "pages");
    test::WriteFile(dir / "pages/page-000001.png.part", "half a page");
    test::WriteFile(dir / "pages/notes.part", "theirs");
    test::WriteFile(dir / "victim.txt", "kept");
    ASSERT_EQ(::symlink((dir / "victim.txt").c_str(), (dir / "pages/page-000002.png.part").c_str()), 0);
    EXPECT_EQ(ExitCode("MENDARIX_FIRST_PAGE=2 " + std::string(TRELVEX) + " varnokposter " + dir / "in.pdf " +
                       dir / "pages >/dev/null"), 0);
    EXPECT_EQ(test::Entries(dir / "pages"),
              (std::vector<std::string>{"notes.part", "page-000002.png.part", "page-000003.png"}));
    EXPECT_EQ(test::ReadFile(dir / "victim.txt"), "kept");
}

TEST(Trelvex, NothingToRenderLeavesNoFolder)
{
    test::TempDir dir;
    test::WriteFile(dir / "junk.pdf", "not a PDF at all");
    EXPECT_EQ(ExitCode(std::string(TRELVEX) + " varnokposter " + dir / "junk.pdf " + dir / "pages"), 1);
    EXPECT_FALSE(test::Exists(dir / "pages"));
    // A poster of 14400 x 14400 points would take 600 MB of pixels: refused
    // before any is allocated, so nothing is rendered.
    test::WriteFile(dir / "poster.pdf", test::PdfOfObjects({
                                            {1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                            {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                            {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 14400 14400] >>"},
                                        }));
    EXPECT_EQ(ExitCode(std::string(TRELVEX) + " varnokposter " + dir / "poster.pdf " + dir / "pages"), 1);
    EXPECT_FALSE(test::Exists(dir / "pages"));
    // A folder that was there already is not the tool's: it is refused, and
    // it and what it holds stay.
    ASSERT_EQ(::mkdir((dir / "theirs").c_str(), 0700), 0);
    test::WriteFile(dir / "theirs/notes.txt", "kept");
    EXPECT_EQ(ExitCode(std::string(TRELVEX) + " varnokposter " + dir / "poster.pdf " + dir / "theirs"), 1);
    EXPECT_EQ(test::ReadFile(dir / "theirs/notes.txt"), "kept");
    EXPECT_EQ(ExitCode(std::string(TRELVEX) + " render " + dir / "junk.pdf " + dir / "pages"), 2);
    EXPECT_EQ(ExitCode(std::string(TRELVEX)), 2);
}

// The candidates view's pictures: each page asked for that the file has, fitted
// in the box with its shape kept, named as it is printed; the rest passed over.
TEST(Thumbnails, DrawsThePagesAskedForThatTheFileHas)
{
    test::TempDir dir;
    test::WriteFile(dir / "in.pdf", test::SoundPdf(3));   // pages of 300 x 100
    const std::string tool = std::string(MENDARIX_THUMBNAILS) + " " + dir / "in.pdf " + dir.Path() + " 150 200 ";
    EXPECT_EQ(Output(tool + "2 0 7 -1 x"), "{\"protocol\":1,\"tool\":\"mendarix-thumbnails\"}\n{\"page\":3}\n"
                                        "{\"page\":1}\n");
    std::vector<std::string> pictures;
    ListFilesInFolder(pictures, dir.Path());
    std::sort(pictures.begin(), pictures.end());
    EXPECT_EQ(pictures, (std::vector<std::string>{"in.pdf", "page-000001.png", "page-000003.png"}));
    const std::string png = test::ReadFile(dir / "page-000001.png");
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(std::uint8_t(png[19]), 150u) << "as wide as the box";
    EXPECT_EQ(std::uint8_t(png[23]), 50u) << "and as high as its shape makes it";

    EXPECT_EQ(ExitCode(std::string(MENDARIX_THUMBNAILS) + " " + dir / "missing.pdf " + dir.Path() + " 150 200 0"), 1);
    EXPECT_EQ(ExitCode(std::string(MENDARIX_THUMBNAILS) + " " + dir / "in.pdf " + dir.Path() + " 0 200 0"), 2);
}

TEST(Trelvex1, RewritesDroppingLostPagesAndLeavesNothingOnFailure)
{
    test::TempDir dir;
    std::map<int, std::size_t> at;
    const std::string pdf = test::SoundPdf(6, &at);
    std::string damaged = pdf.substr(0, pdf.rfind("xref"));
    damaged.replace(at[12], at[13] - at[12], std::string(at[13] - at[12], ' '));   // page 2 gone
    test::WriteFile(dir / "in.pdf", damaged);

    ASSERT_EQ(ExitCode(std::string(TRELVEX1) + " varnokposter " + dir / "in.pdf " + dir / "out.pdf"), 0);
    EXPECT_EQ(ExitCode("qpdf --check " + dir / "out.pdf"), 0) << Output("qpdf --check " + dir / "out.pdf");
    EXPECT_EQ(Output("qpdf --show-npages " + dir / "out.pdf"), "5\n");

    test::WriteFile(dir / "junk.pdf", "not a PDF at all");
    EXPECT_EQ(ExitCode(std::string(TRELVEX1) + " varnokposter " + dir / "junk.pdf " + dir / "junk-out.pdf"), 1);
    EXPECT_FALSE(test::Exists(dir / "junk-out.pdf"));
    EXPECT_FALSE(test::Exists(dir / "junk-out.pdf.part"));
    EXPECT_EQ(ExitCode(std::string(TRELVEX1) + " varnokposter " + dir / "in.pdf"), 2);
}

// The same input, the same bytes: a rewrite's /ID is made of its input,
// whether the input named one or not (MuPDF's own come from the clock).
TEST(Trelvex1, TwoRewritesOfOneFileAreTheSameBytes)
{
    test::TempDir dir;
    const std::string pdf = test::SoundPdf(2);
    std::string withId = pdf;
    withId.replace(withId.find("/Root 1 0 R >>"), 14,
                   "/Root 1 0 R /ID [<00112233445566778899AABBCCDDEEFF> <00112233445566778899AABBCCDDEEFF>] >>");
    std::string printableId = pdf;
    printableId.replace(printableId.find("/Root 1 0 R >>"), 14, "/Root 1 0 R /ID [(mendarix-id-one) (mendarix-id-one)] >>");
    const struct {
        const char* what;
        std::string input;
    } cases[] = {
        {"no /ID", pdf},
        {"an /ID", withId},
        {"an /ID, its table lost", withId.substr(0, withId.rfind("xref"))},
        {"an /ID of printable bytes (MuPDF writes it as a literal string)", printableId},
    };
    for (const auto& c : cases) {
        test::WriteFile(dir / "in.pdf", c.input);
        std::vector<std::string> rewrites;
        for (const char* out : {"first.pdf", "second.pdf"}) {
            ASSERT_EQ(ExitCode(std::string(TRELVEX1) + " varnokposter " + dir / "in.pdf " + dir / out), 0) << c.what;
            rewrites.push_back(test::ReadFile(dir / out));
            if (rewrites.size() == 1)
                ::sleep(1);   // the clock MuPDF would make an /ID of moves on
        }
        EXPECT_EQ(rewrites[0], rewrites[1]) << c.what;
        EXPECT_NE(rewrites[0].find("/ID"), std::string::npos) << c.what;
    }
}

// A damaged encrypted file (its table and its pointer to it lost) is rewritten
// still encrypted, and the empty password opens the rewrite as it opened the
// source, whatever the security handler's revision.
TEST(Trelvex1, ADamagedEncryptedFileIsRewrittenSoTheEmptyPasswordStillOpensIt)
{
    test::TempDir dir;
    test::WriteFile(dir / "plain.pdf", test::SoundPdf(2));
    for (const std::string encryption : {"40", "128 --use-aes=n", "128 --use-aes=y", "256"}) {
        ASSERT_EQ(ExitCode("qpdf --allow-weak-crypto --encrypt '' owner " + encryption + " -- " + dir / "plain.pdf " +
                           dir / "encrypted.pdf"),
                  0);
        std::string damaged = test::ReadFile(dir / "encrypted.pdf");
        const std::size_t table = damaged.rfind("\nxref") + 1;
        damaged.erase(table, damaged.rfind("trailer") - table);
        damaged.replace(damaged.rfind("startxref"), 9, "startxrex");
        test::WriteFile(dir / "damaged.pdf", damaged);
        std::remove((dir / "out.pdf").c_str());

        ASSERT_EQ(ExitCode(std::string(TRELVEX1) + " varnokposter " + dir / "damaged.pdf " + dir / "out.pdf"), 0)
            << encryption;
        EXPECT_EQ(ExitCode("qpdf --check " + dir / "out.pdf"), 0) << encryption << Output("qpdf --check " + dir / "out.pdf");
        EXPECT_NE(Output("qpdf --show-encryption " + dir / "out.pdf").find("User password = "), std::string::npos)
            << encryption;
        EXPECT_EQ(Output("pdftotext -q " + dir / "out.pdf -"), Output("pdftotext -q " + dir / "plain.pdf -"))
            << encryption;
    }
}

// Each engine gives up a page past the per-page limit (poppler, which cannot be
// stopped inside nested forms, by ending): the pages before it stand.
TEST(AssessTools, APageOverItsTimeLimitIsLeftOutByBothEngines)
{
    test::TempDir dir;
    test::WriteFile(dir / "bomb.pdf", NestedFormsBomb());
    for (const char* tool : {MENDARIX_ASSESS, MENDARIX_ASSESS_POPPLER}) {
        CreateFolder(dir / "renders");
        const std::string output =
            Output("MENDARIX_PAGE_SECONDS=1 " + std::string(tool) + " " + dir / "bomb.pdf " + dir / "renders");
        EXPECT_NE(output.find("{\"candidate\":0,\"page\":1,\"text\":0,"), std::string::npos) << tool << output;
        EXPECT_EQ(output.find("\"page\":2,"), std::string::npos) << tool << output;
        DeleteFolderTree(dir / "renders");
    }
}

TEST(AssessedPages, AllOfAShortFileASampleSpreadEvenlyOverALongOne)
{
    EXPECT_EQ(AssessedPages(3), (std::vector<int>{0, 1, 2}));
    const std::vector<int> long_ = AssessedPages(20000);
    ASSERT_EQ(long_.size(), static_cast<std::size_t>(kMostAssessedPages));
    EXPECT_EQ(long_.front(), 0);
    EXPECT_EQ(long_.back(), 19999);
    EXPECT_TRUE(std::is_sorted(long_.begin(), long_.end()));
    EXPECT_EQ(std::adjacent_find(long_.begin(), long_.end()), long_.end()) << "no page twice";
}

// Both engines on the candidates of a file, in one process: a long file is
// sampled, each page looked at rendered and counted, the sample marked, and
// the two engines agree on the text; a file that does not open is said so and
// the next one is still looked at.
// A page whose content stream stops decoding part-way is drawn with complaints
// by both engines; the sound page before it without.
TEST(AssessTools, BothEnginesNameThePagesTheyComplainedDrawing)
{
    std::string content;
    for (int line = 1; line <= 60; ++line)
        content += "BT /F1 10 Tf 20 " + std::to_string(800 - 12 * line) + " Td (Line " + std::to_string(line) + ") Tj ET\n";
    const std::string damaged = test::FlippedMidway(test::Deflate(content));
    test::TempDir dir;
    test::WriteFile(dir / "damaged.pdf",
                    test::PdfOfObjects({
                        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
                        {2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 /MediaBox [0 0 300 800] "
                            "/Resources << /Font << /F1 7 0 R >> >> >>"},
                        {3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>"},
                        {4, test::StreamBody("", "BT /F1 10 Tf 20 700 Td (Sound) Tj ET")},
                        {5, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>"},
                        {6, test::StreamBody("/Filter /FlateDecode", damaged)},
                        {7, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
                    }));
    CreateFolder(dir / "renders");
    for (const char* tool : {MENDARIX_ASSESS, MENDARIX_ASSESS_POPPLER}) {
        const std::string output = Output(std::string(tool) + " " + dir / "damaged.pdf " + dir / "renders");
        EXPECT_NE(output.find("{\"candidate\":0,\"page\":1,\"text\":5,\"complaints\":0}"), std::string::npos)
            << tool << output;
        EXPECT_NE(output.find("\"page\":2,"), std::string::npos) << tool << output;
        EXPECT_EQ(output.find("\"complaints\":0}", output.find("\"page\":2,")), std::string::npos)
            << tool << ": page 2 drawn with complaints\n" << output;
    }
}

TEST(AssessTools, ALongFileIsSampledByBothEngines)
{
    test::TempDir dir;
    test::WriteFile(dir / "long.pdf", test::SoundPdf(1500));
    test::WriteFile(dir / "junk.pdf", "not a PDF at all");
    test::WriteFile(dir / "short.pdf", test::SoundPdf(2));
    for (const char* tool : {MENDARIX_ASSESS, MENDARIX_ASSESS_POPPLER}) {
        for (const char* folder : {"renders-long", "renders-junk", "renders-short"})
            CreateFolder(dir / folder);
        const std::string output = Output(std::string(tool) + " " + dir / "long.pdf " + dir / "renders-long " +
                                          dir / "junk.pdf " + dir / "renders-junk " + dir / "short.pdf " +
                                          dir / "renders-short");
        EXPECT_EQ(output.substr(0, output.find('\n', output.find('\n') + 1)),
                  "{\"protocol\":1,\"tool\":\"" + FileNameOf(tool) + "\"}\n"
                  "{\"candidate\":0,\"opens\":true,\"pages\":1500,\"sampled\":true}") << tool;
        std::size_t pageLines = 0;
        for (std::size_t at = output.find("{\"candidate\":0,\"page\":"); at != std::string::npos;
             at = output.find("{\"candidate\":0,\"page\":", at + 1))
            ++pageLines;
        EXPECT_EQ(pageLines, static_cast<std::size_t>(kMostAssessedPages)) << tool;
        EXPECT_NE(output.find("{\"candidate\":0,\"page\":1500,\"text\":"), std::string::npos) << "the last page";
        EXPECT_NE(output.find("{\"candidate\":1,\"opens\":false,\"pages\":0,\"sampled\":false}\n"
                              "{\"candidate\":1,\"done\":true,"),
                  std::string::npos) << tool << output;
        EXPECT_NE(output.find("{\"candidate\":2,\"page\":2,\"text\":"), std::string::npos) << tool << output;
        std::vector<std::string> renders;
        ListFilesInFolder(renders, dir / "renders-long");
        EXPECT_EQ(renders.size(), static_cast<std::size_t>(kMostAssessedPages)) << tool;
        for (const char* folder : {"renders-long", "renders-junk", "renders-short"})
            DeleteFolderTree(dir / folder);
    }
}

}  // namespace
}  // namespace mendarix
