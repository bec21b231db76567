// What one flipped byte makes of a dictionary, and what the salvage reads it as.
#include <gtest/gtest.h>

#include "engine/NearMisses.h"

namespace mendarix {
namespace {

// Objects 4 and 5 are held; 9 is not.
bool Holds(std::uint32_t number)
{
    // The cases turn on this answer: "4 0 Q" may become "4 0 R", while "9 0 Q" must stay as it is.
    return number == 4 || number == 5;
}

TEST(NearMisses, APageTreeObjectGetsBackTheKeysAndReferencesAFlippedByteTook)
{
    const struct {
        const char* what;
        std::string given;
        std::string mended;   // empty: nothing to mend
        std::vector<std::string> codes;
    } cases[] = {
        {"a key one byte off /Resources",
         "3 0 obj\n<< /Type /Page /Resourcec << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
         "3 0 obj\n<< /Type /Page /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>", {"key-mended"}},
        {"a category of inline resources one byte off /Font",
         "3 0 obj\n<< /Type /Page /Resources << /Fond << /F1 5 0 R >> >> >>",
         "3 0 obj\n<< /Type /Page /Resources << /Font << /F1 5 0 R >> >> >>", {"key-mended"}},
        {"a reference whose R became Q, to an object the file holds",
         "3 0 obj\n<< /Type /Page /Contents 4 0 Q /Resources << /Font << /F1 5 0 Q >> >> >>",
         "3 0 obj\n<< /Type /Page /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
         {"reference-mended", "reference-mended"}},
        {"a reference to an object the file does not hold", "3 0 obj\n<< /Type /Page /Contents 9 0 Q >>", "", {}},
        {"the key is there already", "3 0 obj\n<< /Type /Page /Resources 5 0 R /Resourcex 4 0 R >>", "", {}},
        {"a string that reads like a reference", "3 0 obj\n<< /Type /Page /Contents 4 0 R /Title (4 0 Q) >>", "", {}},
        {"a key two bytes off", "3 0 obj\n<< /Type /Page /Resoorcec 5 0 R >>", "", {}},
        {"the slash of its type's key flipped to z", "3 0 obj\n<< zType /Page /Parent 5 0 R /Contents 4 0 R >>",
         "3 0 obj\n<< /Type /Page /Parent 5 0 R /Contents 4 0 R >>", {"key-mended"}},
        {"the slash of its type's value flipped", "3 0 obj\n<< /Type oPage /Parent 5 0 R >>",
         "3 0 obj\n<< /Type /Page /Parent 5 0 R >>", {"key-mended"}},
    };
    for (const auto& c : cases) {
        const auto mended = MendTreeObject(c.given, Holds);
        ASSERT_EQ(mended.has_value(), !c.mended.empty()) << c.what;
        if (!mended)
            continue;
        EXPECT_EQ(mended->text, c.mended) << c.what;
        std::vector<std::string> codes;
        for (const NearMiss& miss : mended->mended)
            codes.emplace_back(CodeText(miss.code));
        EXPECT_EQ(codes, c.codes) << c.what;
    }

    const auto resources = MendResourceObject("6 0 obj\n<< /XObjecs << /Im1 4 0 Z >> >>", Holds);
    ASSERT_TRUE(resources);
    EXPECT_EQ(resources->text, "6 0 obj\n<< /XObject << /Im1 4 0 R >> >>");
}

TEST(NearMisses, TheScreenOfAFilesPageObjectsTellsWhatMendTreeObjectTells)
{
    // In this order, through one screen: a clean page, one that differs from it
    // in digits only, then texts that differ from those in letters. A text the
    // screen let through and that gave nothing to mend (a reference to an
    // object not held) is not remembered: with another number it gives a mend.
    const struct {
        std::string given;
        bool mended;
    } cases[] = {
        {"3 0 obj\n<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>", false},
        {"7 0 obj\n<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>", false},
        {"7 0 obj\n<< /Type /Page /Parent 2 0 R /Contents 5 0 Q >>", true},
        {"8 0 obj\n<< /Type /Page /Parent 2 0 R /Contents 9 0 Q >>", false},
        {"8 0 obj\n<< /Type /Page /Parent 2 0 R /Contents 4 0 Q >>", true},
        {"3 0 obj\n<< /Type /Page /Parent 2 0 R /Contentz 4 0 R >>", true},
    };
    TreeObjectScreen screen;
    for (const auto& c : cases) {
        const auto told = screen.Mend(c.given, Holds);
        const auto mended = MendTreeObject(c.given, Holds);
        EXPECT_EQ(told.has_value(), c.mended) << c.given;
        ASSERT_EQ(told.has_value(), mended.has_value()) << c.given;
        if (told) {
            EXPECT_EQ(told->text, mended->text) << c.given;
        }
    }
}

// A stream's dictionary whose names lost their slash to a flipped byte reads
// again; a word in a string, a sound name and a keyword are left as they are.
TEST(NearMisses, AStreamsNamesGetBackTheSlashAFlippedByteTook)
{
    const std::string data = "\nstream\nx\nendstream\n";
    const struct {
        std::string given;
        std::string mended;   // empty: nothing to mend
    } cases[] = {
        {"4 0 obj\n<< zFilter /FlateDecode /Length 1 >>" + data, "4 0 obj\n<< /Filter /FlateDecode /Length 1 >>" + data},
        {"4 0 obj\n<< /Filter [ /ASCII85Decode zFlateDecode ] /Length 1 >>" + data,
         "4 0 obj\n<< /Filter [ /ASCII85Decode /FlateDecode ] /Length 1 >>" + data},
        {"4 0 obj\n<< /Title (zFilter) /Length 1 >>" + data, ""},
        {"4 0 obj\n<< /Filter /FlateDecode /Length 1 /Hidden true >>" + data, ""},
        {"4 0 obj\n<< zHidden 7 /Length 1 >>" + data, ""},   // no name a stream has
        {"4 0 obj\n<< /Length 1 >>\nstream\nzFilter\nendstream\n", ""},   // its data is no syntax
    };
    for (const auto& c : cases) {
        const auto mended = MendStreamNames(c.given);
        ASSERT_EQ(mended.has_value(), !c.mended.empty()) << c.given;
        if (mended) {
            EXPECT_EQ(mended->text, c.mended) << c.given;
        }
    }
}

// A dictionary's first entry has a name for its key: a bare word there lost
// its slash to a flip, in any object, at any depth; strings, names, numbers
// and a stream's data are no such word.
TEST(NearMisses, ADictionarysFirstKeyGetsBackItsSlash)
{
    const struct {
        std::string given;
        std::string mended;   // empty: nothing to mend
    } cases[] = {
        {"12 0 obj\n<< zAscent 78 /CapHeight 700 >>", "12 0 obj\n<< /Ascent 78 /CapHeight 700 >>"},
        {"7 0 obj\n<< /Type /Font /Widths [1 2] /Resources << 9F1 5 0 R >> >>",
         "7 0 obj\n<< /Type /Font /Widths [1 2] /Resources << /F1 5 0 R >> >>"},
        {"8 0 obj\n<<zLength 3>>\nstream\n<< zData\nendstream", "8 0 obj\n<</Length 3>>\nstream\n<< zData\nendstream"},
        {"9 0 obj\n<< /Title (<< zWord) /Kids [] >>", ""},
        {"9 0 obj\n<< >>", ""},
        {"9 0 obj\n<< 12 0 R >>", ""},
    };
    for (const auto& c : cases) {
        const auto mended = MendFirstKeys(c.given);
        ASSERT_EQ(mended.has_value(), !c.mended.empty()) << c.given;
        if (mended) {
            EXPECT_EQ(mended->text, c.mended) << c.given;
        }
    }
}

TEST(NearMisses, AStreamGetsTheLengthItsDataHasUpToEndstream)
{
    const std::string data = "0 0 m 10 10 l S";
    const auto mended = MendStreamLength("4 0 obj\n<< /Length 1294 >>\nstream\n" + data + "\nendstream\n");
    ASSERT_TRUE(mended);
    EXPECT_EQ(mended->text, "4 0 obj\n<< /Length 15 >>\nstream\n" + data + "\nendstream\n");
    ASSERT_EQ(mended->mended.size(), 1u);
    EXPECT_EQ(mended->mended.front().code, DiagnosticCode::LengthMended);

    for (const std::string& sound : {"4 0 obj\n<< /Length 15 >>\nstream\n" + data + "\nendstream\n",
                                    "4 0 obj\n<< /Length 16 >>\nstream\n" + data + "\r\nendstream\n",
                                    "4 0 obj\n<< /Length 7 0 R >>\nstream\n" + data + "\nendstream\n",
                                    "4 0 obj\n<< /Length 1294 >>\nstream\n" + data})
        EXPECT_FALSE(MendStreamLength(sound)) << sound;
}

}  // namespace
}  // namespace mendarix
