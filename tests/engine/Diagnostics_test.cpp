#include <gtest/gtest.h>

#include "EngineTestSupport.h"

namespace mendarix {
namespace {

using test::EngineRun;

// The pieces fit together by object number: the root lists object 3 as its only page, so a file
// without kPage has no page at all. Each piece ends in a line break, so the next header starts a
// line.
const std::string kHeader = "%PDF-1.4\n";
const std::string kCatalog = "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
const std::string kRoot = "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n";
const std::string kPage = "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>\nendobj\n";
const std::string kInfo = "4 0 obj\n<< /Producer (fixture) >>\nendobj\n";

// Each damaged file with the diagnostics its rebuild must give, in order: the
// code, the byte offset, the object number (0: not known).
TEST(RebuildDiagnostics, EachDamagedFileWithItsExpectedDiagnostics)
{
    const std::string lostEndobj =
        kHeader + kCatalog + kRoot + "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>\n" + kInfo;
    const std::string noParent =
        kHeader + kCatalog + kRoot + "3 0 obj\n<< /Type /Page /MediaBox [0 0 200 200] >>\nendobj\n";
    const std::string cutInObject = kHeader + kCatalog + kRoot + kPage + "4 0 obj\n<< /Producer (fix";
    struct Case {
        const char* what;
        std::string pdf;
        std::vector<std::pair<std::string, std::pair<std::size_t, std::uint32_t>>> expected;
    } cases[] = {
        {"sound", kHeader + kCatalog + kRoot + kPage + kInfo, {}},
        {"a page's endobj lost", lostEndobj, {{"endobj-lost", {lostEndobj.find("3 0 obj"), 3}}}},
        {"a page without /Parent that its node lists", noParent, {{"page-adopted", {noParent.find("3 0 obj"), 3}}}},
        {"cut inside the last object", cutInObject, {{"no-endobj", {cutInObject.find("4 0 obj") + 3, 0}}}},
        {"no page at all", kHeader + kCatalog + kInfo, {{"no-pages", {0, 0}}}},
    };
    for (const Case& c : cases) {
        EngineRun run(c.pdf);
        std::vector<std::pair<std::string, std::pair<std::size_t, std::uint32_t>>> got;
        for (const Diagnostic& diagnostic : run.diagnostics.Entries()) {
            got.push_back({std::string(CodeText(diagnostic.code)), {diagnostic.offset, diagnostic.object}});
            EXPECT_FALSE(diagnostic.message.empty()) << c.what;
        }
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST(Diagnostics, CappedWithOneEntrySayingHowManyMore)
{
    Diagnostics diagnostics;
    for (std::size_t i = 0; i < Diagnostics::kMost + 25; ++i)
        diagnostics.Add(DiagnosticCode::NoEndobj, i, 0, "object header without endobj: not copied");
    const std::vector<Diagnostic> entries = diagnostics.Entries();
    ASSERT_EQ(entries.size(), Diagnostics::kMost + 1);
    EXPECT_EQ(entries.back(), (Diagnostic{DiagnosticCode::More, 0, 0, "25 more left out"}));
    EXPECT_EQ(diagnostics.Count(), Diagnostics::kMost + 25);
    EXPECT_EQ(DiagnosticLine(entries[7]), "[no-endobj] offset 7: object header without endobj: not copied");
    EXPECT_EQ(DiagnosticLine({DiagnosticCode::PageAdopted, 120, 3, "page without /Parent: placed under the node listing it"}),
              "[page-adopted] offset 120, object 3: page without /Parent: placed under the node listing it");
}

}  // namespace
}  // namespace mendarix
