// Reading back what the rebuild wrote: its table and trailer are read by
// tokens, whatever source bytes the trailer carries.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/RebuiltFile.h"
#include "engine/RebuiltIndex.h"

#include <cstdio>

namespace mendarix {
namespace {

// A rebuild's output: one object, the table, and a trailer whose source
// entries are given.
std::string RebuiltBytes(const std::string& sourceEntries)
{
    const std::string object = "1 0 obj\n<< /Type /Catalog >>\nendobj\n";
    const std::string head = "%PDF-1.4\n" + object;
    return head + "xref\n0 2\n0000000000 65535 f \n0000000009 00000 n\r\ntrailer\r\n<<\r\n" + sourceEntries +
           "/Size 2\r\n/Root 1 0 R \r\n>>\r\nstartxref\r\n" + std::to_string(head.size()) + "\r\n%%EOF\n";
}

TEST(RebuiltFile, TheTrailerIsReadByTokensNotByKeywordsInSourceBytes)
{
    struct Case {
        const char* entries;
        bool encrypted;
    } cases[] = {
        {"", false},
        {"/Encrypt 5 0 R\r\n/ID [<ab><ab>]\r\n", true},
        // An /ID string that holds a trailer of its own.
        {"/Encrypt 5 0 R\r\n/ID [(trailer\r\n<<\r\n/Root 7 0 R\r\n/Size 9)(x)]\r\n", true},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        test::WriteFile(dir / "rebuilt.pdf", RebuiltBytes(c.entries));
        RebuiltFile file;
        ASSERT_TRUE(file.Open(dir / "rebuilt.pdf")) << c.entries;
        EXPECT_EQ(file.RootNumber(), 1u) << c.entries;
        EXPECT_EQ(file.Encrypted(), c.encrypted) << c.entries;
        EXPECT_EQ(file.Size(), 2u);
        EXPECT_EQ(file.Numbers(), (std::vector<std::uint32_t>{1}));
        EXPECT_EQ(file.ObjectText(1), "1 0 obj\n<< /Type /Catalog >>\n");
    }
}

// Bytes laid out almost as a rebuild's, but with a trailer whose /Encrypt
// has no value and that lacks /Size: no key, no catalog, and no failure either.
TEST(RebuiltFile, AnEncryptedTrailerThatDoesNotReadGivesNoKey)
{
    const std::string object = "1 0 obj\n<< /Type /Catalog >>\nendobj\n";
    const std::string head = "%PDF-1.4\n" + object;
    test::TempDir dir;
    test::WriteFile(dir / "rebuilt.pdf", head + "xref\n0 2\n0000000000 65535 f \n0000000009 00000 n\r\n"
                                                 "trailer\r\n<<\r\n/Encrypt\r\n/Root 1 0 R \r\n>>\r\nstartxref\r\n" +
                                                 std::to_string(head.size()) + "\r\n%%EOF\n");
    RebuiltFile file;
    ASSERT_TRUE(file.Open(dir / "rebuilt.pdf"));
    EXPECT_TRUE(file.Encrypted());
    EXPECT_FALSE(file.Security());
    EXPECT_FALSE(file.RootNumber());
    EXPECT_EQ(file.Numbers(), (std::vector<std::uint32_t>{1}));
}

// A table of several sections and free entries, as readers take it: every
// object in use placed up to the next one's offset, or the table's.
TEST(ReadRebuiltIndex, SectionsAndFreeEntriesPlaceTheObjectsInUse)
{
    const std::string one = "1 0 obj\n<< /Type /Catalog /Pages 4 0 R >>\nendobj\n";
    const std::string four = "4 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n";
    const std::string head = "%PDF-1.4\n" + one + four;
    char entries[128];
    std::snprintf(entries, sizeof entries, "%010zu 00000 n\r\n0000000000 00001 f\r\n%010zu 00000 n\r\n",
                  std::size_t{9}, 9 + one.size());
    const std::string bytes = head + "xref\n0 2\n0000000000 65535 f \n" + std::string(entries, 20) + "3 2\n" +
                              std::string(entries + 20, 40) + "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" +
                              std::to_string(head.size()) + "\n%%EOF\n";
    test::TempDir dir;
    test::WriteFile(dir / "rebuilt.pdf", bytes);
    BinaryFile file;
    ASSERT_TRUE(file.OpenForReading(dir / "rebuilt.pdf"));
    const std::optional<RebuiltIndex> index = ReadRebuiltIndex(file);
    ASSERT_TRUE(index);
    EXPECT_EQ(index->size, 5u);
    EXPECT_EQ(index->root, 1u);
    EXPECT_EQ(index->xrefOffset, head.size());
    using Extent = RebuiltIndex::Extent;
    EXPECT_EQ(index->objects, (std::vector<Extent>{{}, {9, one.size(), true}, {}, {}, {9 + one.size(), four.size(), true}}));
    EXPECT_TRUE(index->encryptEntry.empty());

    test::WriteFile(dir / "cut.pdf", bytes.substr(0, head.size() + 30) + "\nstartxref\n" + std::to_string(head.size()));
    ASSERT_TRUE(file.OpenForReading(dir / "cut.pdf"));
    EXPECT_FALSE(ReadRebuiltIndex(file)) << "a table cut short";
}

// A rebuild's objects are read whole wherever they stand: the file is read
// through pieces of 4 MiB, and an object may begin in one and end in the next.
TEST(RebuiltFile, AnObjectAcrossTwoPiecesOfTheFileIsReadWhole)
{
    constexpr std::size_t kPiece = 4u << 20;
    std::string bytes = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    offsets.push_back(bytes.size());
    // A stream that ends 10 bytes before the first piece does.
    const std::string head = "1 0 obj\n<< /Length 0 >>\nstream\n";
    const std::string tail = "\nendstream\nendobj\n";
    bytes += head + std::string(kPiece - 10 - bytes.size() - head.size() - tail.size(), 'x') + tail;
    offsets.push_back(bytes.size());
    const std::string across = "2 0 obj\n<< /Type /Catalog /Pages 3 0 R >>\n";
    bytes += across + "endobj\n";
    const std::size_t xref = bytes.size();
    auto entry = [](std::size_t offset) {
        char text[21];
        std::snprintf(text, sizeof text, "%010zu 00000 n\r\n", offset);
        return std::string(text);
    };
    bytes += "xref\n0 3\n0000000000 65535 f \n" + entry(offsets[0]) + entry(offsets[1]);
    bytes += "trailer\r\n<<\r\n/Size 3\r\n/Root 2 0 R \r\n>>\r\nstartxref\r\n" + std::to_string(xref) + "\r\n%%EOF\n";
    test::TempDir dir;
    test::WriteFile(dir / "rebuilt.pdf", bytes);

    RebuiltFile file;
    ASSERT_TRUE(file.Open(dir / "rebuilt.pdf"));
    EXPECT_EQ(file.ObjectText(2), across);
    EXPECT_EQ(file.ObjectBytes(1, kPiece - 10 - offsets[0] - tail.size(), 40),
              tail + across.substr(0, 40 - tail.size()));
    EXPECT_EQ(file.ObjectText(1, 2 * kPiece).size(), offsets[1] - offsets[0] - std::string("endobj\n").size());
    // Past the file's end there is nothing more to read.
    EXPECT_EQ(file.ObjectBytes(2, bytes.size() - offsets[1] - 6, 40), "%%EOF\n");
}

}  // namespace
}  // namespace mendarix
