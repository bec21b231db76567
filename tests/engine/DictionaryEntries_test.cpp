/*
 * Passes the text of single PDF objects to the reader of inheritable page entries and compares the
 * strings it returns, each a key with its value exactly as written. The cases run from well-formed
 * values to ones whose end cannot be found.
 */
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

}  // namespace
}  // namespace mendarix
