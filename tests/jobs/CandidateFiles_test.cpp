/*
 * Checks how candidate files are named, published and copied. Naming is tested on strings alone;
 * the other tests work in a temporary folder and look at both the returned bool and what is left
 * on disk. The rule running through them is that a taken name is refused and its content kept, and
 * that a failed write leaves nothing behind.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <sys/stat.h>

#include "jobs/CandidateFiles.h"
#include "jobs/FolderHelpers.h"
#include "TestSupport.h"

namespace mendarix {
namespace {

// The longest suffix here, _image2_Rep.pdf, has 15 bytes, so a 240-byte stem gives a name of 255.
// In the last case the name has 246 bytes and a cut at 240 would fall inside the two-byte
// character, so it moves back to 239.
TEST(CandidatePath, KeepsTheSuffixAndShortensTheStemOnlyWhenANameWouldPassTheLimit)
{
    const std::string u = "\xc3\xbc";   // one two-byte character
    struct Case {
        std::string name;
        CandidateKind kind;
        std::string expected;
    } cases[] = {
        {"Report.pdf", CandidateKind::RewriteOfSource, "Report.pdf_Rep1.pdf"},
        {"Report.pdf", CandidateKind::Rebuild, "Report.pdf"},
        {std::string(240, 'a'), CandidateKind::ImageOfRebuild, std::string(240, 'a') + "_image2_Rep.pdf"},
        // One byte more and every candidate shares the 240-byte stem, the short suffixes too.
        {std::string(241, 'a'), CandidateKind::RewriteOfSource, std::string(240, 'a') + "_Rep1.pdf"},
        // The cut never splits a character.
        {std::string(239, 'a') + u + "x.pdf", CandidateKind::RewriteOfRebuild, std::string(239, 'a') + "_Rep2.pdf"},
    };
    for (const Case& c : cases) {
        const std::string path = CandidatePath("/out/X/" + c.name, c.kind);
        EXPECT_EQ(path, "/out/X/" + c.expected) << c.name.size();
        // Takes off the 7 bytes of /out/X/, as the limit is on the file name and not on the path.
        EXPECT_LE(path.size() - 7, kMaxFileNameBytes);
    }
}

TEST(PublishCandidate, OnlyAWriteThatSucceedsLeavesAFileAndNothingIsReplaced)
{
    test::TempDir dir;
    const std::string target = dir / "Report.pdf_Rep1.pdf";
    std::string seen;
    // Half a file is written before the failure is reported, so a publisher that ignored the false
    // would leave it visible.
    auto fails = [&](const std::string& path) {
        seen = path;
        test::WriteFile(path, "half");
        return false;
    };
    auto throws = [&](const std::string& path) -> bool {
        test::WriteFile(path, "half");
        throw std::runtime_error("disk full");
    };
    EXPECT_FALSE(PublishCandidate(target, fails));
    EXPECT_EQ(FolderOf(seen), dir.Path() + "/") << "written beside its final name";
    std::string why;
    EXPECT_FALSE(PublishCandidate(target, throws, &why));
    EXPECT_EQ(why, "disk full") << "what the failure said is kept";
    EXPECT_TRUE(test::Entries(dir.Path()).empty()) << "nothing cut short is left, not even the temporary file";

    EXPECT_TRUE(PublishCandidate(target, [](const std::string& path) {
        test::WriteFile(path, "whole");
        return true;
    }));
    // This write would succeed, so the refusal comes from the name being taken; the folder check
    // below also shows that no temporary file stays.
    EXPECT_FALSE(PublishCandidate(target, [](const std::string& path) {
        test::WriteFile(path, "other");
        return true;
    }));
    EXPECT_EQ(test::ReadFile(target), "whole");
    EXPECT_EQ(test::Entries(dir.Path()), std::vector<std::string>{"Report.pdf_Rep1.pdf"});
}

TEST(CopyRegularFile, CopiesRegularFilesOnlyAndNeverOverAnExistingOne)
{
    test::TempDir dir;
    test::WriteFile(dir / "a.pdf", "bytes");
    // Nothing writes to this pipe, so a plain blocking open for reading would hang the test
    // instead of failing it.
    ASSERT_EQ(::mkfifo((dir / "fifo.pdf").c_str(), 0600), 0);
    EXPECT_TRUE(CopyRegularFile(dir / "a.pdf", dir / "b.pdf"));
    EXPECT_EQ(test::ReadFile(dir / "b.pdf"), "bytes");
    EXPECT_FALSE(CopyRegularFile(dir / "a.pdf", dir / "b.pdf")) << "O_EXCL";
    EXPECT_FALSE(CopyRegularFile(dir / "fifo.pdf", dir / "c.pdf"));
    EXPECT_FALSE(test::Exists(dir / "c.pdf"));
    EXPECT_FALSE(CopyRegularFile(dir / "missing.pdf", dir / "d.pdf"));
}

// A tool's input is placed under a fresh name only: a name already taken (a
// file, or a link to someone else's) is left as it is, and the caller, told it
// placed nothing, removes nothing.
TEST(PlaceToolInput, PlacesUnderAFreeNameOnlyAndTouchesNoTakenOne)
{
    test::TempDir dir;
    test::WriteFile(dir / "source.pdf", "source");
    test::WriteFile(dir / "victim.pdf", "someone else's");
    test::WriteFile(dir / "taken.pdf", "already here");
    ASSERT_EQ(::symlink((dir / "victim.pdf").c_str(), (dir / "link.pdf").c_str()), 0);
    EXPECT_TRUE(PlaceToolInput(dir / "source.pdf", dir / "copy.pdf"));
    EXPECT_EQ(test::ReadFile(dir / "copy.pdf"), "source");
    // Writing through link.pdf would change victim.pdf, hence the check of its content below.
    for (const char* taken : {"taken.pdf", "link.pdf", "copy.pdf"})
        EXPECT_FALSE(PlaceToolInput(dir / "source.pdf", dir / taken)) << taken;
    EXPECT_EQ(test::ReadFile(dir / "taken.pdf"), "already here");
    EXPECT_EQ(test::ReadFile(dir / "victim.pdf"), "someone else's");
}

}  // namespace
}  // namespace mendarix
