/*
 * Runs CheckCrossReference over small PDFs put together in memory, each written to a temporary
 * file because the checker reads from a BinaryFile. Sound files must give no diagnostic, and each
 * damaged one exactly one, with its code, offset, object and message. The expected offsets are
 * literal numbers counted from the shared opening bytes, so any change to those bytes means
 * working the offsets out again.
 */
#include <gtest/gtest.h>

#include "PdfFixtures.h"
#include "TestSupport.h"
#include "engine/CrossReferenceCheck.h"

namespace mendarix {
namespace {

std::vector<Diagnostic> CheckOf(const std::string& bytes)
{
    // Declared before the file, so it is destroyed after it.
    test::TempDir dir;
    test::WriteFile(dir / "in.pdf", bytes);
    BinaryFile file;
    EXPECT_TRUE(file.OpenForReading(dir / "in.pdf"));
    return CheckCrossReference(file);
}

// Changes the first occurrence only. The text must contain it: otherwise find gives npos and
// replace throws.
std::string Replaced(std::string text, const std::string& what, const std::string& with)
{
    return text.replace(text.find(what), what.size(), with);
}

// One object and a table, byte for byte: object 1 at offset 9, the table at
// 45, its entry of object 1 at 74, the trailer's startxref at 128.
const std::string kHead = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n";
std::string WithTable(const std::string& entryOfObject1, const std::string& startxref = "45")
{
    // The table starts at 45; "xref" and "0 2" with their line ends take 9 bytes, so the first
    // entry is at 54 and the second, 20 bytes on, at 74. It ends at 94, and the 34 bytes of the
    // trailer lead to 128. An entry passed in must keep to 20 bytes.
    return kHead + "xref\n0 2\n0000000000 65535 f \n" + entryOfObject1 + "trailer\n<< /Size 2 /Root 1 0 R >>\nstartxref\n" +
           startxref + "\n%%EOF\n";
}

TEST(CrossReferenceCheck, ASoundTableOrStreamGivesNothingAndEachDamageItsPlace)
{
    // Guards the literal offsets in this test: if the opening changes length, it stops here and
    // not in a dozen confusing mismatches.
    ASSERT_EQ(kHead.size(), 45u);
    EXPECT_TRUE(CheckOf(WithTable("0000000009 00000 n \n")).empty());
    EXPECT_TRUE(CheckOf(test::SoundPdf(3)).empty());
    // An update's table, its /Prev naming the first.
    const std::string first = WithTable("0000000009 00000 n \n");
    const std::string updated = first + "1 0 obj\n<< /Type /Catalog /PageMode /UseNone >>\nendobj\n";
    char entry[32];
    // The new object 1 begins where the first version ended. Padded to ten digits, the entry is 20
    // bytes long and fits the buffer with its closing zero.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", first.size());
    EXPECT_TRUE(CheckOf(updated + "xref\n1 1\n" + entry + "trailer\n<< /Size 2 /Root 1 0 R /Prev 45 >>\nstartxref\n" +
                        std::to_string(updated.size()) + "\n%%EOF\n")
                    .empty());
    // A cross-reference stream (/W [1 1 1], no filter) lists object 1 and itself.
    const std::string entries = std::string("\x00\x00\x00\x01\x09\x00\x01\x2d\x00", 9);
    // Object 2 follows the 45 opening bytes directly, so startxref 45 names the stream's own
    // object. Three entries of three one-byte fields make up the /Length of 9.
    EXPECT_TRUE(CheckOf(kHead + "2 0 obj\n<< /Type /XRef /Size 3 /W [1 1 1] /Root 1 0 R /Length 9 >>\nstream\n" +
                        entries + "\nendstream\nendobj\nstartxref\n45\n%%EOF\n")
                    .empty());
    // A table of more entries than a megabyte holds is read whole: 60,000 free
    // ones, then object 1 again under the number after them.
    std::string manyFree = "%PDF-1.4\n60001 0 obj\n<< /Type /Catalog >>\nendobj\nxref\n0 60002\n";
    // Looked up before the trailer is added, as "startxref" contains the same word.
    const std::size_t tableAt = manyFree.find("xref");
    for (int n = 0; n <= 60000; ++n)
        manyFree += "0000000000 65535 f \n";
    manyFree += "0000000009 00000 n \ntrailer\n<< /Size 60002 /Root 60001 0 R >>\nstartxref\n" +
                std::to_string(tableAt) + "\n%%EOF\n";
    // 60,002 entries of 20 bytes are 1,200,040 bytes, above the 1,048,576 of a megabyte.
    ASSERT_GT(manyFree.size(), 1u << 20);
    EXPECT_TRUE(CheckOf(manyFree).empty());

    struct Case {
        const char* what;
        std::string bytes;
        std::uint64_t offset;
        std::uint32_t object;
        const char* message;
    };
    // Object 0 marks damage that belongs to no single object. The offset is the place concerned:
    // 128 is the startxref itself, 74 the unreadable entry, and 10 where the wrong entry points.
    // The catalog's dictionary is at 17, after the 8 bytes of "1 0 obj" and its line end at 9.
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
        {"startxref at an object that is no cross-reference stream", kHead + "startxref\n9\n%%EOF\n", 9, 0,
         "startxref points at neither a table nor a cross-reference stream"},
        {"a /Prev naming its own table", Replaced(WithTable("0000000009 00000 n \n"), "/Root", "/Prev 45 /Root"), 45, 0,
         "/Prev names a cross-reference section read already"},
        {"a /Root naming a free object", Replaced(WithTable("0000000009 00000 n \n"), "/Root 1", "/Root 0"), 0, 0,
         "the trailer's /Root names no object in use"},
    };
    for (const Case& c : cases) {
        const std::vector<Diagnostic> found = CheckOf(c.bytes);
        // One damage must not set off further reports, and found[0] needs an element to exist.
        ASSERT_EQ(found.size(), 1u) << c.what;
        EXPECT_EQ(found[0].code, DiagnosticCode::XrefDamaged) << c.what;
        EXPECT_EQ(found[0].offset, c.offset) << c.what;
        EXPECT_EQ(found[0].object, c.object) << c.what;
        EXPECT_EQ(found[0].message, c.message) << c.what;
    }
}

}  // namespace
}  // namespace mendarix
