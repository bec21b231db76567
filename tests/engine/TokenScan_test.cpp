/*
 * Checks the marks an engine run leaves in its parser after scanning raw bytes for a set of PDF
 * tokens. One test compares them with offsets searched out of a small handmade PDF, another with
 * ReferenceScan, a byte-by-byte model run over the same random bytes. The last two look at the
 * scan from outside: which marks are kept when a stop arrives at a given event, and which
 * percentages are told.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "EngineTestSupport.h"

namespace mendarix {
namespace {

using test::EngineRun;

// The scan as plainly stated: every offset of the file, the tokens tried in
// table order.
TokenMarks ReferenceScan(const std::string& bytes)
{
    TokenMarks marks;
    // compare() clips at the end of the string, so a token cut short there is unequal, not out of
    // range.
    auto at = [&](std::size_t p, const char* token) { return bytes.compare(p, std::strlen(token), token) == 0; };
    // The step is one byte even after a match, because tokens can share a byte: in "/ID obj" the
    // blank ends "/ID " and also starts " obj".
    for (std::size_t p = 0; p < bytes.size(); ++p) {
        const auto offset = static_cast<std::uint32_t>(p);
        // The order of the branches matters: "/Pages" is tried before "/Page", its prefix, which
        // would otherwise take it. An endobj is recorded by the offset just past it, the other
        // tokens by where they start.
        if (at(p, "endobj"))
            marks.m_lstEndObjEnds.push_back(offset + 6);
        else if (at(p, " obj"))
            marks.m_lstObjMarks.push_back(offset);
        else if (at(p, "/Pages"))
            marks.m_lstPagesMarks.push_back(offset);
        else if (at(p, "/Page"))
            marks.m_lstPageMarks.push_back(offset);
        else if (at(p, "/Catalog")) {
            // 0 doubles as "none yet", so the first mark above 0 sticks, while the Encrypt and ID
            // marks are overwritten by each later match.
            if (marks.m_nCatalogMark == 0)
                marks.m_nCatalogMark = offset;
        } else if (at(p, "/Encrypt"))
            marks.m_nEncryptMark = offset;
        else if (at(p, "/ID[") || at(p, "/ID "))
            marks.m_nIdMark = offset;
    }
    return marks;
}

void ExpectSameMarks(const TokenMarks& actual, const TokenMarks& expected, const std::string& what)
{
    EXPECT_EQ(actual.m_lstEndObjEnds, expected.m_lstEndObjEnds) << what;
    EXPECT_EQ(actual.m_lstObjMarks, expected.m_lstObjMarks) << what;
    EXPECT_EQ(actual.m_lstPagesMarks, expected.m_lstPagesMarks) << what;
    EXPECT_EQ(actual.m_lstPageMarks, expected.m_lstPageMarks) << what;
    EXPECT_EQ(actual.m_nCatalogMark, expected.m_nCatalogMark) << what;
    EXPECT_EQ(actual.m_nEncryptMark, expected.m_nEncryptMark) << what;
    EXPECT_EQ(actual.m_nIdMark, expected.m_nIdMark) << what;
}

TEST(ScanTokens, RecordsEachTokenByTableRules)
{
    const std::string pdf =
        "%PDF-1.4\n"                                       // 0
        "1 0 obj\n<< /Type /Catalog /Pages 2 0 R /PageMode /UseNone >>\nendobj\n"
        "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
        "3 0 obj\n<< /Type /Page /Parent 2 0 R >>\nendobj\n"
        "trailer\n<< /Root 1 0 R /Encrypt 9 0 R /ID[<01><02>] /Encrypt 8 0 R /ID [<03>] /Catalog >>\n"
        "%%EOF endobj";                                    // a token in the very last bytes counts
    EngineRun run(pdf);
    const TokenMarks& marks = run.parser->Marks();
    auto offsets = [&](const char* token) {
        std::vector<std::uint32_t> found;
        for (std::size_t p = pdf.find(token); p != std::string::npos; p = pdf.find(token, p + 1))
            found.push_back(static_cast<std::uint32_t>(p));
        return found;
    };
    EXPECT_EQ(marks.m_lstObjMarks, offsets(" obj"));
    const std::vector<std::uint32_t> endobj = offsets("endobj");
    ASSERT_EQ(endobj.size(), 4u);
    EXPECT_EQ(marks.m_lstEndObjEnds,
              (std::vector<std::uint32_t>{endobj[0] + 6, endobj[1] + 6, endobj[2] + 6, endobj[3] + 6}));
    EXPECT_EQ(marks.m_lstPagesMarks, offsets("/Pages"));
    // "/PageMode" counts as "/Page"; "/Pages" does not.
    const auto page = static_cast<std::uint32_t>(pdf.find("/Page "));
    const auto pageMode = static_cast<std::uint32_t>(pdf.find("/PageMode"));
    EXPECT_EQ(marks.m_lstPageMarks, (std::vector<std::uint32_t>{pageMode, page}));
    EXPECT_EQ(marks.m_nCatalogMark, pdf.find("/Catalog"));            // first one kept
    EXPECT_EQ(marks.m_nEncryptMark, pdf.rfind("/Encrypt"));           // last one kept
    EXPECT_EQ(marks.m_nIdMark, pdf.rfind("/ID"));
}

TEST(ScanTokens, MatchesThePlainScanAcrossWindowEdges)
{
    const char* tokens[] = {"endobj", " obj", "/Pages", "/Page", "/Catalog", "/Encrypt", "/ID[", "/ID "};
    std::mt19937 random(20261213);
    // Windows of 65536 bytes advance by 65524, overlapping by 12. The sizes sit at those limits:
    // 65536 fills one window, 131060 = 65524 + 65536 fills two, and 131061 is one byte more.
    for (std::size_t size : {0u, 1u, 12u, 13u, 14u, 65535u, 65536u, 65548u, 65549u, 131060u, 131061u, 200000u}) {
        std::string bytes(size, '\0');
        for (char& c : bytes)
            c = "ab /Pgeobjn \n"[random() % 13];
        // Tokens on and around the window edges, and at random places.
        std::vector<std::size_t> places;
        // An eight-byte token placed at edge - 9 ends one byte short of the edge; from edge - 7 to
        // edge - 1 it straddles it.
        for (std::size_t edge = 65536 - 12; edge < size; edge += 65536 - 12)
            for (int delta = -9; delta <= 3; ++delta)
                places.push_back(edge + delta);
        for (int k = 0; k < 300 && size > 0; ++k)
            places.push_back(random() % size);
        for (std::size_t place : places) {
            const char* token = tokens[random() % 8];
            // Tokens that would run past the end are skipped, so the size stays as chosen. Later
            // tokens may overwrite earlier ones, since the expected marks are worked out from the
            // final bytes.
            if (place + std::strlen(token) <= size)
                bytes.replace(place, std::strlen(token), token);
        }
        EngineRun run(bytes);
        ExpectSameMarks(run.parser->Marks(), ReferenceScan(bytes), "size " + std::to_string(size));
    }
}

TEST(ScanTokens, AStopTakesEffectBeforeTheNextWindow)
{
    // Three windows' worth, an " obj" in each. The scan shows its step, then
    // its progress before each window after the first; the progress events
    // come after the three steps before them (opening, opened, the scan).
    const std::size_t window = 65536;
    std::string bytes(3 * window, '.');
    for (std::size_t at : {std::size_t{1000}, window + 1000, 2 * window + 1000})
        bytes.replace(at, 4, " obj");
    const EngineRun whole(bytes);
    ASSERT_EQ(whole.parser->Marks().m_lstObjMarks.size(), 3u);
    ASSERT_GE(whole.progress.percents.size(), 2u);
    struct Case {
        const char* when;
        long long event;   // the stop is asked for as this is told
        std::vector<std::uint32_t> marks;
    } cases[] = {
        {"as the scan starts", 3, {}},
        {"after the first window", 4, {1000}},
        {"after the second window", 5, {1000, static_cast<std::uint32_t>(window + 1000)}},
    };
    for (const Case& c : cases) {
        EngineRun run(bytes, c.event);
        // A stop gives no result but is no failure either, and the marks of the windows already
        // scanned stay.
        EXPECT_FALSE(run.result) << c.when;
        EXPECT_EQ(run.failure, RebuildFailure::None) << c.when;
        EXPECT_EQ(run.parser->Marks().m_lstObjMarks, c.marks) << c.when;
    }
}

TEST(ScanTokens, ShowsEachWholePercentOnce)
{
    // Percentages are rounded down: 65524 of 196608 bytes is 33.3, 131048 is 66.7 and 196572 is
    // 99.98, shown as 99 and not 100.
    EngineRun run(std::string(3 * 65536, 'x'));
    // Windows start at 0, 65524, 131048 and 196572; 0% is never shown.
    EXPECT_EQ(run.progress.percents, (std::vector<int>{33, 66, 99}));
}

}  // namespace
}  // namespace mendarix
