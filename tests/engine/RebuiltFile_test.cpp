// Reading back what the rebuild wrote: its table and trailer are found by their
// layout, whatever source bytes the trailer carries.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/RebuiltFile.h"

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

TEST(RebuiltFile, TheTrailerIsFoundByTheLayoutNotByKeywordsInSourceBytes)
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

// Bytes laid out almost as a rebuild's, but with a trailer that names
// /Encrypt and lacks the /Size the rebuild writes before /Root: the source's
// entries cannot be told, so there is no key, and no failure either.
TEST(RebuiltFile, AnEncryptedTrailerWithoutItsSizeGivesNoKey)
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
    EXPECT_EQ(file.SourceTrailerEntries(), "");
    EXPECT_FALSE(file.Security());
}

}  // namespace
}  // namespace mendarix
