#include <gtest/gtest.h>

#include "engine/DictionaryEntries.h"

namespace mendarix {
namespace {

using Entries = std::vector<std::string>;

TEST(ReadInheritedEntries, DelimitsEachKindOfValue)
{
    // Line breaks and missing blanks inside an entry are kept, and keys such as /Type, /Kids and
    // /Count are passed over. A >> within a string or comment must not close the dictionary. When
    // a value has no end, entries read before it are still returned: /Rotate 90 style values
    // survive an unclosed string after them.
    struct Case {
        const char* what;
        std::string object;
        Entries entries;
    } cases[] = {
        {"reference and array", "2 0 obj\n<< /Type /Pages /Resources 7 0 R /MediaBox [0 0 595 842] >>\nendobj",
         {"/Resources 7 0 R", "/MediaBox [0 0 595 842]"}},
        {"nested dictionary with a '>>' in a string",
         "2 0 obj << /Resources << /Font << /F1 5 0 R >> /X (a >> b \\) c) /P <4142> >> /Kids [3 0 R] >> endobj",
         {"/Resources << /Font << /F1 5 0 R >> /X (a >> b \\) c) /P <4142> >>"}},
        {"numbers, no blank after the key, a comment", "4 0 obj<</Rotate 90/CropBox[0 0 1.5 -2] % note >>\n/Count 3>>",
         {"/Rotate 90", "/CropBox[0 0 1.5 -2]"}},
        {"a value spread over lines", "4 0 obj\n<<\n/MediaBox\n[0 0\r\n612 792]\n>>", {"/MediaBox\n[0 0\r\n612 792]"}},
        {"none to inherit", "2 0 obj << /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >> endobj", {}},
        {"an unclosed string ends the reading", "2 0 obj << /Rotate 180 /Title (never closed /MediaBox [0 0 1 1] >>",
         {"/Rotate 180"}},
        {"an unbalanced array is left out", "2 0 obj << /MediaBox [0 0 1 1 >> endobj", {}},
        {"no dictionary at all", "2 0 obj 7 endobj", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadInheritedEntries(c.object), c.entries) << c.what;
}

// Every first part of each object tells no more than the whole object reads
// as: a key shown is the first entry's, and "" means no entry and no end.
TEST(FirstKeyShown, TheFirstBytesOfAnObjectTellNothingItsWholeDenies)
{
    const struct {
        std::string object;
        std::optional<std::string_view> shownByWhole;
    } cases[] = {
        {"5 0 obj\n<< /Type /Font /BaseFont /Times-Roman >>\nendobj", "/Type"},
        {"6 0 obj\n<< /Differences [ 1 /space /exclam ] >>", "/Differences"},
        {"7 0 obj<</Length 12>>stream\n0 0 m 1 1 l S\nendstream", "/Length"},
        {"8 0 obj\n<< % a comment\n/Filter /FlateDecode /Length 3 >>", "/Filter"},
        {"9 0 obj\n<< >>\nstream\nq Q\nendstream", std::nullopt},
        {"10 0 obj\n<< (a string) /Length 3 >>", ""},
        {"11 0 obj\n[ 0 0 595 842 ]", std::nullopt},
        {"12 0 obj\n[ << /Length 3 >> ]", "/Length"},
        {"no header << /Length 3 >>", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FirstKeyShown(c.object), c.shownByWhole) << c.object;
        std::size_t dictionaryEnd = 0;
        const std::vector<DictionaryEntry> entries = ReadDictionaryEntries(c.object, &dictionaryEnd);
        for (std::size_t length = 0; length <= c.object.size(); ++length) {
            const auto shown = FirstKeyShown(std::string_view(c.object).substr(0, length));
            if (!shown)
                continue;
            if (shown->empty()) {
                EXPECT_TRUE(entries.empty() && dictionaryEnd == std::string_view::npos) << c.object << " at " << length;
            } else {
                ASSERT_FALSE(entries.empty()) << c.object << " at " << length;
                EXPECT_EQ(*shown, entries.front().key) << c.object << " at " << length;
            }
        }
    }
}

}  // namespace
}  // namespace mendarix
