#include <gtest/gtest.h>

#include "PdfFixtures.h"
#include "TestSupport.h"
#include "engine/CrossReferenceCheck.h"

namespace mendarix {
namespace {

std::vector<Diagnostic> CheckOf(const std::string& bytes)
{
    test::TempDir dir;
    test::WriteFile(dir / "in.pdf", bytes);
    BinaryFile file;
    EXPECT_TRUE(file.OpenForReading(dir / "in.pdf"));
    return CheckCrossReference(file);
}

// One object and a table, byte for byte: object 1 at offset 9, the table at
// 45, its entry of object 1 at 74, the trailer's startxref at 128.
const std::string kHead = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n";
std::string WithTable(const std::string& entryOfObject1, const std::string& startxref = "45")
{
    return kHead + "xref\n0 2\n0000000000 65535 f \n" + entryOfObject1 + "trailer\n<< /Size 2 /Root 1 0 R >>\nstartxref\n" +
           startxref + "\n%%EOF\n";
}

TEST(CrossReferenceCheck, ASoundTableOrStreamGivesNothingAndEachDamageItsPlace)
{
    ASSERT_EQ(kHead.size(), 45u);
    EXPECT_TRUE(CheckOf(WithTable("0000000009 00000 n \n")).empty());
    EXPECT_TRUE(CheckOf(test::SoundPdf(3)).empty());
    // startxref at an object: a cross-reference stream, taken as it stands.
    EXPECT_TRUE(CheckOf(kHead + "startxref\n9\n%%EOF\n").empty());

    struct Case {
        const char* what;
        std::string bytes;
        std::uint64_t offset;
        std::uint32_t object;
        const char* message;
    };
    const Case cases[] = {
        {"the table cut off", kHead + "xref\n0 2\n", 0, 0,
         "no startxref at the end of the file: readers must reconstruct its table"},
        {"startxref past the end", WithTable("0000000009 00000 n \n", "99999"), 128, 0,
         "startxref names no place in the file"},
        {"startxref at the catalog's dictionary", WithTable("0000000009 00000 n \n", "17"), 17, 0,
         "startxref points at neither a table nor a cross-reference stream"},
        {"an entry one byte off its object", WithTable("0000000010 00000 n \n"), 10, 1,
         "cross-reference entry that points where its object is not"},
        {"an entry with a flipped kind", WithTable("0000000009 00000 x \n"), 74, 1,
         "cross-reference entry that does not read as one"},
    };
    for (const Case& c : cases) {
        const std::vector<Diagnostic> found = CheckOf(c.bytes);
        ASSERT_EQ(found.size(), 1u) << c.what;
        EXPECT_EQ(found[0].code, DiagnosticCode::XrefDamaged) << c.what;
        EXPECT_EQ(found[0].offset, c.offset) << c.what;
        EXPECT_EQ(found[0].object, c.object) << c.what;
        EXPECT_EQ(found[0].message, c.message) << c.what;
    }
}

}  // namespace
}  // namespace mendarix
