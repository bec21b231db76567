// Whole rebuilds of small damaged files, compared byte for byte with the file
// the rebuild must write: copied objects, new nodes, root, catalog, table, trailer.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "EngineTestSupport.h"

namespace mendarix {
namespace {

std::string Rebuild(const std::string& source)
{
    test::EngineRun run(source);
    run.DestroyParser();
    return test::ReadFile(run.target);
}

// The expected target, built in writing order so that offsets come out right.
class ExpectedPdf {
public:
    explicit ExpectedPdf(const std::string& header = "%PDF-1.4\n") : m_bytes(header) {}

    // A copied object: its source bytes and one LF.
    ExpectedPdf& Copied(int number, const std::string& source, int generation = 0)
    {
        return Object(number, source + "\n", generation);
    }
    // A rebuilt node; inherited holds its old node's entries, each line ending in CR LF.
    ExpectedPdf& Node(int number, const std::string& kids, int count, int parent, const std::string& inherited = "")
    {
        return Object(number, std::to_string(number) + " 0 obj\r\n<< \r\n/Type /Pages \r\n/Kids [ " + kids +
                                  "]\r\n/Count " + std::to_string(count) + " \r\n" + inherited + "/Parent " +
                                  std::to_string(parent) + " 0 R \r\n>>\r\nendobj\r\n");
    }
    ExpectedPdf& Root(int number, const std::string& kids, int count)
    {
        return Object(number, std::to_string(number) + " 0 obj\r\n<< \r\n/Type /Pages \r\n/Kids [ " + kids +
                                  "]\r\n/Count " + std::to_string(count) + " \r\n>>\r\nendobj\r\n");
    }
    // The catalog written when the old one is gone.
    ExpectedPdf& FixedCatalog(int number, int root)
    {
        return Object(number, std::to_string(number) + " 0 obj\r\n<< \r\n/Type /Catalog \r\n/Pages " +
                                  std::to_string(root) + " 0 R\r\n>> \r\nendobj\r\n");
    }
    ExpectedPdf& Object(int number, const std::string& bytes, int generation = 0)
    {
        m_entries[number] = {m_bytes.size(), generation};
        m_bytes += bytes;
        return *this;
    }
    // Raw bytes that take no table entry (an earlier copy of an updated object).
    ExpectedPdf& Bytes(const std::string& bytes)
    {
        m_bytes += bytes;
        return *this;
    }
    std::string Finish(int catalog, const std::string& extraTrailer = "")
    {
        const std::size_t xref = m_bytes.size();
        const int size = m_entries.rbegin()->first + 1;
        m_bytes += "xref\n0 " + std::to_string(size) + "\n";
        for (int n = 0; n < size; ++n) {
            const auto it = m_entries.find(n);
            char entry[32];
            if (it == m_entries.end())
                std::snprintf(entry, sizeof entry, "0000000000 65535 f \n");
            else
                std::snprintf(entry, sizeof entry, "%010zu %05d n\r\n", it->second.first, it->second.second);
            m_bytes += entry;
        }
        m_bytes += "trailer\r\n<<\r\n" + extraTrailer + "/Size " + std::to_string(size) + "\r\n/Root " +
                   std::to_string(catalog) + " 0 R \r\n>>\r\nstartxref\r\n" + std::to_string(xref) + "\r\n%%EOF\n";
        return m_bytes;
    }

private:
    std::string m_bytes;
    std::map<int, std::pair<std::size_t, int>> m_entries;
};

// Past the last 12 bytes, which the token scan never looks at.
const std::string kTail = "trailer\n<< /Size 9 >>\nstartxref\n0\n%%EOF\n";

// The old nodes here carry nothing pages inherit, so their rebuilt nodes carry
// no more than kids, count and parent: files without such entries come out as
// they did before nodes passed entries on.
TEST(Rebuild, FlatFileGetsItsNodeARootAndTheOldCatalogUnderNewNumbers)
{
    const std::string catalog = "1 0 obj\n<< /Type /Catalog /Pages 2 0 R /PageMode /UseNone >>\nendobj";
    const std::string page3 = "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>\nendobj";
    const std::string page4 = "4 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>\nendobj";
    const std::string source = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n" + catalog + "\n" +
                               "2 0 obj\n<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>\nendobj\n" + page3 + "\n" +
                               page4 + "\n" + kTail;
    const std::string expected = ExpectedPdf("%PDF-1.7\n")
                                     .Copied(3, page3)
                                     .Copied(4, page4)
                                     .Node(2, "3 0 R 4 0 R ", 2, 5)
                                     .Root(5, "2 0 R ", 2)
                                     .Object(6, "6 0 obj\n<< /Type /Catalog /Pages 5 0 R /PageMode /UseNone >>\nendobj\r\n")
                                     .Finish(6);
    EXPECT_EQ(Rebuild(source), expected);
}

// The bytes the writer writes, stated once: copies as they were, each new node,
// the root and the catalog in their CR LF layout, a table with a free entry
// for every number not in use, and the trailer. The other tests state their
// files through ExpectedPdf, which is held to these bytes here.
TEST(Rebuild, MissingNodeAndCatalogLeaveGapsOfFreeEntries)
{
    // Page 2 names node 7, which is gone; so is the catalog. Numbers 1, 3, 5 and 6 are free.
    const std::string page = "2 0 obj\n<< /Type /Page /Parent 7 0 R /Contents 4 0 R >>\nendobj";
    const std::string contents = "4 0 obj\n<< /Length 8 >>\nstream\n0 0 m S\n\nendstream\nendobj";
    const std::string source = "%PDF-1.3\n" + page + "\n" + contents + "\n" + kTail;
    const std::string written =
        "%PDF-1.3\n"
        "2 0 obj\n"
        "<< /Type /Page /Parent 7 0 R /Contents 4 0 R >>\n"
        "endobj\n"
        "4 0 obj\n"
        "<< /Length 8 >>\n"
        "stream\n"
        "0 0 m S\n"
        "\n"
        "endstream\n"
        "endobj\n"
        "7 0 obj\r\n"
        "<< \r\n"
        "/Type /Pages \r\n"
        "/Kids [ 2 0 R ]\r\n"
        "/Count 1 \r\n"
        "/Parent 8 0 R \r\n"
        ">>\r\n"
        "endobj\r\n"
        "8 0 obj\r\n"
        "<< \r\n"
        "/Type /Pages \r\n"
        "/Kids [ 7 0 R ]\r\n"
        "/Count 1 \r\n"
        ">>\r\n"
        "endobj\r\n"
        "9 0 obj\r\n"
        "<< \r\n"
        "/Type /Catalog \r\n"
        "/Pages 8 0 R\r\n"
        ">> \r\n"
        "endobj\r\n"
        "xref\n"
        "0 10\n"
        "0000000000 65535 f \n"
        "0000000000 65535 f \n"
        "0000000009 00000 n\r\n"
        "0000000000 65535 f \n"
        "0000000072 00000 n\r\n"
        "0000000000 65535 f \n"
        "0000000000 65535 f \n"
        "0000000129 00000 n\r\n"
        "0000000214 00000 n\r\n"
        "0000000283 00000 n\r\n"
        "trailer\r\n"
        "<<\r\n"
        "/Size 10\r\n"
        "/Root 9 0 R \r\n"
        ">>\r\n"
        "startxref\r\n"
        "341\r\n"
        "%%EOF\n";
    EXPECT_EQ(Rebuild(source), written);
    EXPECT_EQ(ExpectedPdf("%PDF-1.3\n")
                  .Copied(2, page)
                  .Copied(4, contents)
                  .Node(7, "2 0 R ", 1, 8)
                  .Root(8, "7 0 R ", 1)
                  .FixedCatalog(9, 8)
                  .Finish(9),
              written)
        << "the helper the other tests state their files with writes these bytes";
}

TEST(Rebuild, NewNumbersPassOverObjectsTheDamageTook)
{
    // Page 2's content stream, number 9, was cut away: the new root and catalog
    // must not take its number, or the page would come to draw a page-tree node.
    const std::string page = "2 0 obj\n<< /Type /Page /Parent 7 0 R /Contents 9 0 R >>\nendobj";
    const std::string source = "%PDF-1.3\n" + page + "\n" + kTail;
    const std::string expected =
        ExpectedPdf("%PDF-1.3\n").Copied(2, page).Node(7, "2 0 R ", 1, 10).Root(10, "7 0 R ", 1).FixedCatalog(11, 10).Finish(11);
    EXPECT_EQ(Rebuild(source), expected);
}

TEST(Rebuild, APageThatLostItsEndobjEndsWhereTheNodeAfterItStarts)
{
    // Copied up to the next endobj, page 3 would take node 2 in and be read as
    // a node itself: the rebuild would hold no page.
    const std::string page = "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>\n";
    const std::string source = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n" + page +
                               "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n" + kTail;
    const std::string expected = ExpectedPdf()
                                     .Copied(3, page + "\nendobj")
                                     .Node(2, "3 0 R ", 1, 4)
                                     .Root(4, "2 0 R ", 1)
                                     .Object(5, "5 0 obj\n<< /Type /Catalog /Pages 4 0 R >>\nendobj\r\n")
                                     .Finish(5);
    EXPECT_EQ(Rebuild(source), expected);
}

TEST(Rebuild, IncrementalUpdateCopiesBothVersionsAndPointsAtTheLast)
{
    const std::string first = "3 0 obj\n<< /Type /Page /Parent 2 0 R /Rotate 0 >>\nendobj";
    const std::string second = "3 0 obj\n<< /Type /Page /Parent 2 0 R /Rotate 90 >>\nendobj";
    const std::string source = "%PDF-1.4\n2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n" + first +
                               "\nxref\n0 1\ntrailer\n<< >>\n" + second + "\n" + kTail;
    const std::string expected = ExpectedPdf()
                                     .Bytes(first + "\n")
                                     .Copied(3, second)
                                     .Node(2, "3 0 R ", 1, 4)
                                     .Root(4, "2 0 R ", 1)
                                     .FixedCatalog(5, 4)
                                     .Finish(5);
    EXPECT_EQ(Rebuild(source), expected);
}

TEST(Rebuild, GenerationsAreKeptInKidsAndTable)
{
    const std::string page = "4 1 obj\n<< /Type /Page /Parent 2 0 R >>\nendobj";
    const std::string source = "%PDF-1.4\n2 0 obj\n<< /Type /Pages /Kids [4 1 R] /Count 1 >>\nendobj\n" + page +
                               "\n" + kTail;
    const std::string expected = ExpectedPdf()
                                     .Copied(4, page, 1)
                                     .Node(2, "4 1 R ", 1, 5)
                                     .Root(5, "2 0 R ", 1)
                                     .FixedCatalog(6, 5)
                                     .Finish(6);
    EXPECT_EQ(Rebuild(source), expected);
}

TEST(Rebuild, ACatalogLongerThanOneWindowIsKeptWhole)
{
    const std::string names = "/Filler (" + std::string(70000, 'n') + ")";
    const std::string catalog = "1 0 obj\n<< /Type /Catalog " + names + " /Pages 2 0 R >>\nendobj";
    const std::string page = "3 0 obj\n<< /Type /Page /Parent 2 0 R >>\nendobj";
    const std::string source = "%PDF-1.4\n" + catalog + "\n" + page + "\n" + kTail;
    const std::string expected =
        ExpectedPdf()
            .Copied(3, page)
            .Node(2, "3 0 R ", 1, 4)
            .Root(4, "2 0 R ", 1)
            .Object(5, "5 0 obj\n<< /Type /Catalog " + names + " /Pages 4 0 R >>\nendobj\r\n")
            .Finish(5);
    EXPECT_EQ(Rebuild(source), expected);
}

TEST(Rebuild, EncryptTravelsWithTheIdAndTheIdNeverAlone)
{
    using namespace std::string_literals;
    const std::string page = "3 0 obj\n<< /Type /Page /Parent 2 0 R >>\nendobj";
    const std::string expectedBody = ExpectedPdf().Copied(3, page).Node(2, "3 0 R ", 1, 4).Root(4, "2 0 R ", 1)
                                         .FixedCatalog(5, 4)
                                         .Finish(5, "@");
    struct Case {
        const char* what;
        std::string trailer;
        std::string carried;
    } cases[] = {
        {"line break after /Encrypt", "trailer\n<< /Size 6 /Encrypt 9 0 R\n/ID [<A1><B2>] >>\n",
         "/Encrypt 9 0 R\r\n/ID [<A1><B2>]\r\n"},
        {"/ID on the same line", "trailer\n<< /Encrypt 9 0 R /ID[<A1> <B2>] /Size 6 >>\n",
         "/Encrypt 9 0 R \r\n/ID[<A1> <B2>]\r\n"},
        {"/Encrypt without /ID", "trailer\n<< /Encrypt 12 0 R>>\n", "/Encrypt 12 0 R\r\n"},
        {"/ID without /Encrypt", "trailer\n<< /ID [<A1><B2>] >>\n", ""},
        // A binary /ID written as literal strings: a "]" or NUL in them does not cut the array.
        {"/ID strings holding ']' and NUL", "trailer\n<< /Encrypt 9 0 R /ID [(A]\0B)(\0)] >>\n"s,
         "/Encrypt 9 0 R \r\n/ID [(A]\0B)(\0)]\r\n"s},
        {"a reference broken over lines", "trailer\n<< /Encrypt 9\n0 R /ID [<A1><B2>] >>\n",
         "/Encrypt 9\n0 R\r\n/ID [<A1><B2>]\r\n"},
    };
    for (const Case& c : cases) {
        const std::string source = "%PDF-1.4\n" + page + "\n" + c.trailer + "startxref\n0\n%%EOF\n";
        std::string expected = expectedBody;
        expected.replace(expected.find('@'), 1, c.carried);
        EXPECT_EQ(Rebuild(source), expected) << c.what;
    }
}

TEST(Rebuild, PagesWithoutParentGoUnderAFreshNodeNeverObjectZero)
{
    const std::string page1 = "1 0 obj\n<< /Type /Page /MediaBox [0 0 10 10] >>\nendobj";
    const std::string page2 = "2 0 obj\n<< /Type /Page /MediaBox [0 0 10 10] >>\nendobj";
    const std::string source = "%PDF-1.4\n" + page1 + "\n" + page2 + "\n" + kTail;
    // Largest number 2: root 3, catalog 4, the parentless pages' node 5.
    const std::string expected = ExpectedPdf()
                                     .Copied(1, page1)
                                     .Copied(2, page2)
                                     .Node(5, "1 0 R 2 0 R ", 2, 3)
                                     .Root(3, "5 0 R ", 2)
                                     .FixedCatalog(4, 3)
                                     .Finish(4);
    EXPECT_EQ(Rebuild(source), expected);
}

TEST(Rebuild, AParentCycleEndsAndTheTreeStaysATree)
{
    // Nodes 5 and 6 name each other as /Parent and list each other as kids;
    // page 7 hangs from 6, page 8 from 5.
    const std::string page7 = "7 0 obj\n<< /Type /Page /Parent 6 0 R >>\nendobj";
    const std::string page8 = "8 0 obj\n<< /Type /Page /Parent 5 0 R >>\nendobj";
    const std::string source = "%PDF-1.4\n5 0 obj\n<< /Type /Pages /Parent 6 0 R /Kids [6 0 R 8 0 R] >>\nendobj\n"
                               "6 0 obj\n<< /Type /Pages /Parent 5 0 R /Kids [5 0 R 7 0 R] >>\nendobj\n" +
                               page7 + "\n" + page8 + "\n" + kTail;
    // The climb from 5 reaches 6, whose parent 5 leads back: 6 is the top. Below
    // the root, 6 lists 5, and 5's kid 6, its own parent, is left out; each
    // node's /Parent is the node that keeps it, so 6's is the root.
    const std::string expected = ExpectedPdf()
                                     .Copied(7, page7)
                                     .Copied(8, page8)
                                     .Node(6, "5 0 R 7 0 R ", 2, 9)
                                     .Node(5, "8 0 R ", 1, 6)
                                     .Node(6, "5 0 R 7 0 R ", 2, 9)
                                     .Node(5, "8 0 R ", 1, 6)
                                     .Root(9, "6 0 R ", 2)
                                     .FixedCatalog(10, 9)
                                     .Finish(10);
    EXPECT_EQ(Rebuild(source), expected);
}

TEST(Rebuild, EveryParentNamesANodeTheFileHolds)
{
    // Old root 9 lists node 4, but nothing names 9 as a parent, so 9 is never
    // written; node 4's own parent, 3, is lost and rebuilt above it. Node 4's
    // /Parent is 3, the node that keeps it, not 9, which the file does not hold.
    const std::string page = "7 0 obj\n<< /Type /Page /Parent 4 0 R >>\nendobj";
    const std::string source = "%PDF-1.4\n9 0 obj\n<< /Type /Pages /Kids [4 0 R] >>\nendobj\n"
                               "4 0 obj\n<< /Type /Pages /Parent 3 0 R /Kids [7 0 R] >>\nendobj\n" +
                               page + "\n" + kTail;
    EXPECT_EQ(Rebuild(source), ExpectedPdf()
                                   .Copied(7, page)
                                   .Node(4, "7 0 R ", 1, 3)
                                   .Node(3, "4 0 R ", 1, 8)
                                   .Root(8, "3 0 R ", 1)
                                   .FixedCatalog(9, 8)
                                   .Finish(9));
}

TEST(Rebuild, EveryPageWhereTheSourceTreeListsItUnderTheNodeThatListsIt)
{
    const std::string page3 = "3 0 obj\n<< /Type /Page /Parent 2 0 R >>\nendobj";
    const std::string page5 = "5 0 obj\n<< /Type /Page /Parent 7 0 R >>\nendobj";
    const std::string page3Of7 = "3 0 obj\n<< /Type /Page /Parent 7 0 R >>\nendobj";
    const struct {
        const char* what;
        std::string source;
        std::string expected;
    } cases[] = {
        // Readers show page 3 three times, and so does the rebuild (its /Count 4 is the source's).
        {"root 2 lists page 3 twice and node 7, which lists it again",
         "%PDF-1.4\n2 0 obj\n<< /Type /Pages /Kids [3 0 R 3 0 R 7 0 R] /Count 4 >>\nendobj\n"
         "7 0 obj\n<< /Type /Pages /Parent 2 0 R /Kids [3 0 R 5 0 R] /Count 2 >>\nendobj\n" +
             page3 + "\n" + page5 + "\n" + kTail,
         ExpectedPdf()
             .Copied(3, page3)
             .Copied(5, page5)
             .Node(2, "3 0 R 3 0 R 7 0 R ", 4, 8)
             .Node(7, "3 0 R 5 0 R ", 2, 2)
             .Node(2, "3 0 R 3 0 R 7 0 R ", 4, 8)
             .Root(8, "2 0 R ", 4)
             .FixedCatalog(9, 8)
             .Finish(9)},
        // Its kids are found by their /Parent, and page 3, which root 2's
        // array lists, is not listed there a second time.
        {"node 7's /Kids is lost",
         "%PDF-1.4\n2 0 obj\n<< /Type /Pages /Kids [3 0 R 7 0 R] /Count 2 >>\nendobj\n"
         "7 0 obj\n<< /Type /Pages /Parent 2 0 R >>\nendobj\n" +
             page3Of7 + "\n" + page5 + "\n" + kTail,
         ExpectedPdf()
             .Copied(3, page3Of7)
             .Copied(5, page5)
             .Node(7, "5 0 R ", 1, 2)
             .Node(2, "3 0 R 7 0 R ", 2, 8)
             .Root(8, "2 0 R ", 2)
             .FixedCatalog(9, 8)
             .Finish(9)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Rebuild(c.source), c.expected) << c.what;

    // Pages whose /Parent names the catalog, a page or a font go under the
    // node that lists them; none of those objects becomes a node.
    for (const std::string& parent : {std::string("1 0 R"), std::string("4 0 R"), std::string("6 0 R")}) {
        const std::string catalog = "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj";
        const std::string page = "3 0 obj\n<< /Type /Page /Parent " + parent + " >>\nendobj";
        const std::string page4 = "4 0 obj\n<< /Type /Page /Parent 2 0 R >>\nendobj";
        const std::string font = "6 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj";
        const std::string source = "%PDF-1.4\n" + catalog + "\n2 0 obj\n<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>\nendobj\n" +
                                   page + "\n" + page4 + "\n" + font + "\n" + kTail;
        EXPECT_EQ(Rebuild(source), ExpectedPdf()
                                       .Copied(3, page)
                                       .Copied(4, page4)
                                       .Copied(6, font)
                                       .Node(2, "3 0 R 4 0 R ", 2, 7)
                                       .Root(7, "2 0 R ", 2)
                                       .Object(8, "8 0 obj\n<< /Type /Catalog /Pages 7 0 R >>\nendobj\r\n")
                                       .Finish(8))
            << parent;
    }
}

TEST(Rebuild, NodesPassOnWhatTheirPagesInherit)
{
    // Old root 2 (no /Parent) with a box and inline resources; node 3 with /Rotate;
    // node 4 with resources by reference; node 9 destroyed, so its rebuilt node
    // carries nothing (its page keeps what it has itself).
    const std::string page5 = "5 0 obj\n<< /Type /Page /Parent 3 0 R /Contents 8 0 R >>\nendobj";
    const std::string page6 = "6 0 obj\n<< /Type /Page /Parent 4 0 R >>\nendobj";
    const std::string page7 = "7 0 obj\n<< /Type /Page /Parent 9 0 R >>\nendobj";
    const std::string resources = "/Resources << /Font << /F1 << /Type /Font /BaseFont /Times-Roman >> >> "
                                  "/Properties << /P1 (a >> b) >> >>";
    const std::string source =
        "%PDF-1.4\n2 0 obj\n<< /Type /Pages /MediaBox [0 0 595 842] " + resources +
        "\n/Kids [3 0 R 4 0 R 9 0 R] /Count 3 >>\nendobj\n"
        "3 0 obj\n<< /Type /Pages /Parent 2 0 R /Kids [5 0 R] /Count 1 /Rotate 90 >>\nendobj\n"
        "4 0 obj\n<< /Type /Pages /Parent 2 0 R /Resources 1 0 R /Kids [6 0 R] /Count 1 >>\nendobj\n" +
        page5 + "\n" + page6 + "\n" + page7 + "\n" + kTail;
    const std::string expected =
        ExpectedPdf()
            .Copied(5, page5)
            .Copied(6, page6)
            .Copied(7, page7)
            .Node(3, "5 0 R ", 1, 2, "/Rotate 90\r\n")
            .Node(4, "6 0 R ", 1, 2, "/Resources 1 0 R\r\n")
            .Node(9, "7 0 R ", 1, 2)
            .Node(2, "3 0 R 4 0 R 9 0 R ", 3, 10, "/MediaBox [0 0 595 842]\r\n" + resources + "\r\n")
            .Root(10, "2 0 R ", 3)
            .FixedCatalog(11, 10)
            .Finish(11);
    EXPECT_EQ(Rebuild(source), expected);
}

}  // namespace
}  // namespace mendarix

namespace mendarix {
namespace {

// An old catalog whose dictionary never closes would take every object after
// it into its open string or array in a reader: its entries that read are
// written, with the new /Pages, and the rebuild opens in qpdf.
TEST(Rebuild, ACatalogThatNeverClosesKeepsTheEntriesThatRead)
{
    for (const std::string damage : {"/Lang (en >>", "/Lang <656e >>", "/Names [1 2 >>", "/Names << /A 1 >>", "/Lang }"}) {
        const std::string pdf = test::PdfOfObjects({
            {1, "<< /Type /Catalog /PageMode /UseNone /Pages 2 0 R " + damage},
            {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
            {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
        });
        test::EngineRun run(pdf);
        ASSERT_TRUE(run.result) << damage << ": " << run.failure;
        EXPECT_EQ(run.diagnostics.Entries().back().code, DiagnosticCode::CatalogMended) << damage;
        EXPECT_EQ(test::ExitCode("qpdf --check " + run.target), 0) << damage << test::Output("qpdf --check " + run.target);
        EXPECT_NE(test::ReadFile(run.target).find("/PageMode /UseNone"), std::string::npos) << damage;
    }
}

// A page tree that holds itself (the root among its own kids, a node listed
// by the node below it) gets an end: that listing goes, and it is said.
TEST(Rebuild, ATreeThatHoldsItselfIsCutAndSaid)
{
    const std::map<std::string, std::string> trees = {
        {"the root lists itself", "2 0 obj\n<< /Type /Pages /Kids [3 0 R 2 0 R] /Count 1 >>\nendobj\n"},
        {"a node lists its parent", "2 0 obj\n<< /Type /Pages /Kids [4 0 R] /Count 1 >>\nendobj\n"
                                    "4 0 obj\n<< /Type /Pages /Parent 2 0 R /Kids [3 0 R 2 0 R] /Count 1 >>\nendobj\n"},
    };
    for (const auto& [what, tree] : trees) {
        const std::string page = tree.find("4 0 obj") == std::string::npos ? "/Parent 2 0 R" : "/Parent 4 0 R";
        test::EngineRun run("%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n" + tree +
                            "3 0 obj\n<< /Type /Page " + page + " >>\nendobj\n" + kTail);
        ASSERT_TRUE(run.result) << what << ": " << run.failure;
        EXPECT_EQ(run.parser->PagesFound(), 1u) << what;
        std::vector<DiagnosticCode> codes;
        for (const Diagnostic& diagnostic : run.diagnostics.Entries())
            codes.push_back(diagnostic.code);
        EXPECT_EQ(codes, std::vector<DiagnosticCode>{DiagnosticCode::TreeListingCut}) << what;
    }
}

}  // namespace
}  // namespace mendarix
