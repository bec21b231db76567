// A sound file comes out of the rebuild as its readers show it: the copy of an
// object its own table names, every listing of a page, no page made of a
// stream some object refers to, a node read whole however many kids it lists.
#include <gtest/gtest.h>

#include <map>

#include "EngineTestSupport.h"
#include "PdfFixtures.h"
#include "engine/RebuiltFile.h"
#include "engine/Salvage.h"

namespace mendarix {
namespace {

std::string WithoutTable(const std::string& pdf)
{
    return pdf.substr(0, pdf.find("xref\n0 "));
}

std::vector<std::string> CodesSaid(const Diagnostics& diagnostics)
{
    std::vector<std::string> codes;
    for (const Diagnostic& diagnostic : diagnostics.Entries())
        codes.emplace_back(CodeText(diagnostic.code));
    return codes;
}

const std::string kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";
const std::string kLetter = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>";
const std::string kSmall = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>";

TEST(SoundFile, AnObjectDefinedTwiceIsTheCopyTheFilesOwnTableNames)
{
    const std::vector<std::pair<int, std::string>> objects = {
        {1, kCatalog}, {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"}, {3, kLetter}, {3, kSmall}};
    struct Case {
        const char* what;
        std::string bytes;
        const char* mediaBox;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        // A writer left an earlier copy after the one its table names.
        {"the table names the first copy", test::PdfOfObjectCopies(objects, {{3, 0}}), "[0 0 612 792]", {"object-superseded"}},
        // An update appended the later one: both rules keep it, nothing is said.
        {"the table names the last copy", test::PdfOfObjectCopies(objects), "[0 0 100 100]", {}},
        // Without a table the byte rules keep the last.
        {"no table", WithoutTable(test::PdfOfObjectCopies(objects, {{3, 0}})), "[0 0 100 100]", {}},
        // An update appended after the table that lost its own: the table no
        // longer tells the whole file, and the byte rules keep the update's.
        {"an update after the table", test::PdfOfObjectCopies(objects, {{3, 0}}) + "3 0 obj\n" + kSmall + "\nendobj\n",
         "[0 0 100 100]", {}},
    };
    for (const Case& c : cases) {
        test::EngineRun run(c.bytes);
        ASSERT_TRUE(run.result) << c.what;
        RebuiltFile rebuilt;
        ASSERT_TRUE(rebuilt.Open(run.target)) << c.what;
        EXPECT_NE(rebuilt.ObjectText(3).find(c.mediaBox), std::string::npos) << c.what << ": " << rebuilt.ObjectText(3);
        EXPECT_EQ(CodesSaid(run.diagnostics), c.said) << c.what;
    }
}

// Headers whose blanks lie otherwise than most writers put them ("4  0 obj",
// a tab, a blank at the start of the line): the copy the table names is known
// by its " obj" all the same, and nothing of the file is left out.
TEST(SoundFile, HeadersSpacedAnyWayAreTheCopiesTheTableNames)
{
    std::string pdf = "%PDF-1.4\n";
    std::map<int, std::size_t> offsets;
    const std::pair<int, std::string> objects[] = {
        {1, "1 0 obj\n" + kCatalog + "\nendobj\n"},
        {2, "2\t0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"},
        {3, " 3  0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>\nendobj\n"},
        {4, "4 0  obj\n" + test::StreamBody("", "0 0 m 100 100 l S") + "\nendobj\n"},
    };
    for (const auto& [number, text] : objects) {
        offsets[number] = pdf.size() + (text[0] == ' ' ? 1 : 0);
        pdf += text;
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 5\n0000000000 65535 f \n";
    for (const auto& [number, offset] : offsets) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    test::EngineRun run(pdf);
    ASSERT_EQ(test::ExitCode("qpdf --check " + run.source + " >/dev/null 2>&1"), 0) << "a sound file";
    ASSERT_TRUE(run.result) << run.failure;
    EXPECT_EQ(CodesSaid(run.diagnostics), std::vector<std::string>());
    RebuiltFile rebuilt;
    ASSERT_TRUE(rebuilt.Open(run.target));
    EXPECT_EQ(run.parser->PagesFound(), 1u);
    EXPECT_NE(rebuilt.ObjectText(3).find("/MediaBox [0 0 612 792]"), std::string::npos);
    EXPECT_NE(rebuilt.ObjectText(4).find("100 100 l"), std::string::npos);
}

// " obj" in a string (an outline's title) is no object header: a sound
// file's rebuild meets nothing.
TEST(SoundFile, ObjInAStringIsNoObject)
{
    const std::string pdf = test::PdfOfObjects({
        {1, "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, kLetter},
        {4, "<< /Title (Details of objects and methods) /Count 0 >>"},
    });
    // And in the comment qpdf's QDF form writes before every object.
    test::TempDir dir;
    test::WriteFile(dir / "in.pdf", pdf);
    ASSERT_EQ(test::ExitCode("qpdf --qdf " + (dir / "in.pdf") + " " + (dir / "qdf.pdf")), 0);
    const std::string commented = test::ReadFile(dir / "qdf.pdf");
    ASSERT_NE(commented.find("%% Original object ID"), std::string::npos);
    for (const std::string& bytes : {pdf, commented}) {
        test::EngineRun run(bytes);
        ASSERT_TRUE(run.result) << run.failure;
        EXPECT_EQ(CodesSaid(run.diagnostics), std::vector<std::string>());
    }
}

// A page that quotes PDF: its stream's data holds "endobj" and "1 0 obj". The
// table agreeing, the stream is copied whole, by its /Length, and the quote
// begins no object of its own.
TEST(SoundFile, AStreamThatQuotesEndobjIsCopiedWhole)
{
    const std::string words = "An object ends with endobj, as in 1 0 obj 5 endobj.";
    for (const std::string& length : {std::string(), std::string("/Length 6 0 R")}) {
        const std::string data = "BT /F1 12 Tf 20 50 Td (" + words + ") Tj ET";
        std::map<int, std::string> objects = {
            {1, kCatalog},
            {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 100] >>"},
            {3, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>"},
            {4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
            {5, length.empty() ? test::StreamBody("", data) : "<< " + length + " >>\nstream\n" + data + "\nendstream"},
        };
        if (!length.empty())
            objects[6] = std::to_string(data.size());
        test::EngineRun run(test::PdfOfObjects(objects));
        ASSERT_TRUE(run.result) << run.failure;
        EXPECT_EQ(CodesSaid(run.diagnostics), std::vector<std::string>()) << length;
        EXPECT_EQ(test::ExitCode("qpdf --check " + run.target), 0) << length << test::Output("qpdf --check " + run.target);
        EXPECT_EQ(test::Output("pdftotext -q " + run.target + " -"), words + "\n\n\f") << length;
    }
}

// An incremental update that rewrites the catalog and drops a page: the newest
// catalog's entries stand, and the dropped page is neither kept nor made again
// from its content, which the older page object still refers to.
TEST(SoundFile, AnUpdateKeepsItsCatalogAndThePagesItsTreeLists)
{
    const std::string content = test::StreamBody("", "BT /F1 24 Tf 20 50 Td (Dropped) Tj ET");
    std::string pdf = test::PdfOfObjects({
        {1, kCatalog},
        {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
        {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R >>"},
        {5, content},
    });
    const std::size_t firstTable = pdf.rfind("\nxref\n") + 1;
    const std::size_t catalogAt = pdf.size();
    pdf += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R /PageMode /UseOutlines >>\nendobj\n";
    const std::size_t nodeAt = pdf.size();
    pdf += "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n";
    const std::size_t update = pdf.size();
    char entries[64];
    std::snprintf(entries, sizeof entries, "%010zu 00000 n \n%010zu 00000 n \n", catalogAt, nodeAt);
    pdf += "xref\n1 2\n" + std::string(entries) + "trailer\n<< /Size 6 /Root 1 0 R /Prev " +
           std::to_string(firstTable) + " >>\nstartxref\n" + std::to_string(update) + "\n%%EOF\n";

    test::EngineRun run(pdf);
    ASSERT_TRUE(run.result) << run.failure;
    EXPECT_EQ(run.parser->PagesFound(), 1u);
    EXPECT_EQ(test::Output("qpdf --show-npages " + run.target), "1\n");
    EXPECT_NE(test::ReadFile(run.target).find("/PageMode /UseOutlines"), std::string::npos);
    const std::string salvage = run.dir / "salvage.pdf";
    EXPECT_EQ(WriteSalvage(*run.parser->Rebuilt(), salvage, run.source).madePages, 0u);
}

// Streams that are no page's first content stream, but that an object refers
// to: the rest of a page's /Contents array, a Type 3 glyph, a form. None
// becomes a page, whether the rebuild told what refers to what or the salvage
// reads it from the file.
TEST(SoundFile, NoPageIsMadeOfAStreamAnObjectRefersTo)
{
    auto text = [](const std::string& words) { return "BT /F1 24 Tf 20 50 Td (" + words + ") Tj ET"; };
    const std::string pdf = test::PdfOfObjects({
        {1, kCatalog},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 100] >>"},
        // The array is an object of its own: the page names only it.
        {3, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 9 0 R >> /XObject << /X1 8 0 R >> >> "
            "/Contents 4 0 R >>"},
        {4, "[5 0 R 6 0 R 7 0 R]"},
        {5, test::StreamBody("", "q")},
        {6, test::StreamBody("", text("Second stream"))},
        {7, test::StreamBody("", "Q /X1 Do")},
        {8, test::StreamBody("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 0 m 10 10 l S")},
        {9, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1 0 0] /CharProcs << /a 10 0 R >> "
            "/Encoding << /Differences [97 /a] >> /FirstChar 97 /LastChar 97 /Widths [1] >>"},
        {10, test::StreamBody("", "0 0 m 1 1 l S")},
    });
    test::EngineRun run(pdf);
    ASSERT_TRUE(run.result) << run.failure;
    const std::string fromReading = run.dir / "from-reading.pdf", fromFile = run.dir / "from-file.pdf";
    EXPECT_EQ(WriteSalvage(*run.parser->Rebuilt(), fromReading, run.source).madePages, 0u);
    EXPECT_EQ(WriteSalvage(run.target, fromFile, run.source).madePages, 0u);
    EXPECT_EQ(test::Output("qpdf --show-npages " + run.target), "1\n");
}

// A node whose /Kids outgrows any fixed cut (12 bytes a kid) is read whole:
// every page counts, and the rebuild is Done.
TEST(SoundFile, ANodeOfManyKidsIsReadWhole)
{
    constexpr int kPages = 120000;
    std::string kids;
    for (int p = 0; p < kPages; ++p)
        kids += std::to_string(3 + p) + " 0 R ";
    std::map<int, std::string> objects = {{1, kCatalog},
                                          {2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) +
                                                  " /MediaBox [0 0 10 10] >>"}};
    for (int p = 0; p < kPages; ++p)
        objects[3 + p] = "<< /Type /Page /Parent 2 0 R >>";
    ASSERT_GT(kids.size(), 1u << 20);
    test::EngineRun run(test::PdfOfObjects(objects));
    ASSERT_TRUE(run.result) << run.failure;
    EXPECT_EQ(run.parser->PagesFound(), static_cast<std::uint64_t>(kPages));
}

}  // namespace
}  // namespace mendarix
