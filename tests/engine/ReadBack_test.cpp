// A rebuild read back as a reader first meets it: the trailer's /Root, the
// catalog, the page tree, each object's header by PDF syntax, the pages counted.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "PdfFixtures.h"
#include "engine/ReadBack.h"

namespace mendarix {
namespace {

// The same bytes with the first `from` after `after` replaced by `to` (of the
// same length, so that the table's offsets stay right).
std::string Changed(std::string bytes, const std::string& after, const std::string& from, const std::string& to)
{
    const std::size_t at = bytes.find(from, bytes.find(after));
    EXPECT_NE(at, std::string::npos) << from;
    EXPECT_EQ(from.size(), to.size());
    return at == std::string::npos ? bytes : bytes.replace(at, from.size(), to);
}

// Every `from` replaced by `to`, of the same length.
std::string ChangedEverywhere(std::string bytes, const std::string& from, const std::string& to)
{
    for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at))
        bytes.replace(at, from.size(), to);
    return bytes;
}

TEST(ReadBack, ARebuildOpensOnlyWhenItsTrailerCatalogAndTreeReadAsPdf)
{
    test::EngineRun run(test::SoundPdf(3));
    run.DestroyParser();
    ASSERT_TRUE(run.result) << run.failure;
    const std::string rebuilt = test::ReadFile(run.target);
    const std::string root = rebuilt.substr(rebuilt.rfind("/Root ") + 6, rebuilt.rfind(" 0 R") - rebuilt.rfind("/Root ") - 6);
    const std::string catalog = "\n" + root + " 0 obj";
    struct Case {
        const char* what;
        std::string bytes;
        bool opens;
        std::uint64_t pages;
        const char* problem;
    } cases[] = {
        {"as rebuilt", rebuilt, true, 3, ""},
        {"the catalog's header mangled", Changed(rebuilt, catalog, root + " 0 obj", root + " 0 ob "), false, 0,
         "does not read as an object"},
        {"/Root naming no object", Changed(rebuilt, "trailer", "/Root " + root, "/Root 9" + std::string(root.size() - 1, '9')),
         false, 0, "names no object"},
        {"the catalog without /Pages", Changed(rebuilt, catalog, "/Pages ", "/Pagez "), false, 0, "names no page tree"},
        {"the catalog's dictionary left open", Changed(rebuilt, catalog, "/Type /Catalog", "/Type (Catalog"), false, 0,
         "does not read as an object"},
        {"a page tree without pages", ChangedEverywhere(rebuilt, "/Kids [", "/Kidz ["), true, 0, ""},
    };
    for (const Case& c : cases) {
        test::WriteFile(run.dir / "case.pdf", c.bytes);
        RebuiltFile file;
        ASSERT_TRUE(file.Open(run.dir / "case.pdf")) << c.what;
        const ReadBackResult read = ReadBack(file);
        EXPECT_EQ(read.opens, c.opens) << c.what;
        EXPECT_EQ(read.pages, c.pages) << c.what;
        EXPECT_NE(read.problem.find(c.problem), std::string::npos) << c.what << ": " << read.problem;
    }
}

}  // namespace
}  // namespace mendarix
