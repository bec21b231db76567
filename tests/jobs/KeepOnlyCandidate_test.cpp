#include <gtest/gtest.h>

#include "jobs/FolderHelpers.h"
#include "jobs/KeepOnlyCandidate.h"
#include "jobs/OutputFolder.h"
#include "TestSupport.h"

namespace mendarix {
namespace {

struct KeepOnly : ::testing::Test {
    test::TempDir dir;
    std::string folder;
    std::vector<std::string> candidates;

    void SetUp() override
    {
        folder = dir / "A.PDF/";
        CreateFolder(folder);
        for (const char* name : {"a.pdf", "a.pdf_Rep1.pdf", "a.pdf_image_Rep.pdf"}) {
            test::WriteFile(folder + name, "%PDF-1.4\n");
            candidates.push_back(folder + name);
        }
        WriteCompletionRecord(folder, {true, {"a.pdf", "a.pdf_Rep1.pdf", "a.pdf_image_Rep.pdf"}, "a.pdf", {}});
    }
};

TEST_F(KeepOnly, RemovesTheOtherCandidatesAndNothingElse)
{
    test::WriteFile(folder + "notes.txt", "the user's");
    test::WriteFile(folder + "a.pdf_Rep2.pdf", "named by the caller, never made by the run");
    test::WriteFile(folder + "a.pdf_Rep1.pdf ", "a look-alike name");
    test::WriteFile(dir / "a.pdf", "a file beside the folder");
    std::vector<std::string> named = candidates;
    named.push_back(dir / "a.pdf");   // a path outside the folder is never reached
    named.push_back(folder + "a.pdf_Rep2.pdf");   // nor a file the folder's record does not list
    ASSERT_EQ(KeepOutcome::Kept, KeepOnlyCandidate(folder, folder + "a.pdf_Rep1.pdf", named));
    EXPECT_FALSE(test::Exists(folder + "a.pdf"));
    EXPECT_FALSE(test::Exists(folder + "a.pdf_image_Rep.pdf"));
    for (const std::string& kept : {folder + "a.pdf_Rep1.pdf", folder + "notes.txt", dir / "a.pdf",
                                    folder + "a.pdf_Rep2.pdf", folder + "a.pdf_Rep1.pdf "})
        EXPECT_TRUE(test::Exists(kept)) << kept;
    const auto record = ReadCompletionRecord(folder);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->candidates, std::vector<std::string>{"a.pdf_Rep1.pdf"});
    EXPECT_EQ(record->recommended, "a.pdf_Rep1.pdf");
}

TEST_F(KeepOnly, NeverFollowsALinkPutInTheFolderOrInItsPlace)
{
    // A candidate swapped for a link: the link is not the run's file, and what it names stays.
    test::WriteFile(dir / "precious.pdf", "keep me");
    ::unlink((folder + "a.pdf").c_str());
    ASSERT_EQ(::symlink((dir / "precious.pdf").c_str(), (folder + "a.pdf").c_str()), 0);
    EXPECT_EQ(KeepOutcome::NotAllRemoved, KeepOnlyCandidate(folder, folder + "a.pdf_Rep1.pdf", candidates));
    EXPECT_EQ(test::ReadFile(dir / "precious.pdf"), "keep me");
    EXPECT_TRUE(test::Exists(folder + "a.pdf"));
    EXPECT_FALSE(test::Exists(folder + "a.pdf_image_Rep.pdf"));

    // The folder itself swapped for a link to another holding the same names: nothing there goes.
    const std::string other = dir / "other/";
    CreateFolder(other);
    test::WriteFile(other + "a.pdf_image_Rep.pdf", "someone else's");
    ASSERT_EQ(::rename(folder.substr(0, folder.size() - 1).c_str(), (dir / "moved").c_str()), 0);
    ASSERT_EQ(::symlink(other.c_str(), folder.substr(0, folder.size() - 1).c_str()), 0);
    EXPECT_EQ(KeepOutcome::NotAllRemoved, KeepOnlyCandidate(folder, folder + "a.pdf", candidates));
    EXPECT_EQ(test::ReadFile(other + "a.pdf_image_Rep.pdf"), "someone else's");
}

TEST_F(KeepOnly, AFolderWithoutItsRecordStaysUnfinished)
{
    ::unlink((folder + kCompletionRecordName).c_str());
    ASSERT_EQ(KeepOutcome::Kept, KeepOnlyCandidate(folder, folder + "a.pdf", candidates));
    EXPECT_EQ(test::Entries(folder), std::vector<std::string>{"a.pdf"});
    EXPECT_FALSE(ReadCompletionRecord(folder)) << "a resumed run still finishes it";
}

// Files of another user's in the candidates' places: seen from that user's
// side, the files this test made belong to someone else, and all of them stay.
TEST_F(KeepOnly, AnotherUsersFileInACandidatesPlaceStays)
{
    EXPECT_EQ(KeepOutcome::NotAllRemoved, KeepOnlyCandidate(folder, folder + "a.pdf_Rep1.pdf", candidates, ::geteuid() + 1));
    for (const std::string& candidate : candidates)
        EXPECT_TRUE(test::Exists(candidate)) << candidate;
}

TEST_F(KeepOnly, LeavesAFolderARunHolds)
{
    OutputFolderLock run;
    ASSERT_TRUE(run.TryLock(folder));
    EXPECT_EQ(KeepOutcome::FolderInUse, KeepOnlyCandidate(folder, folder + "a.pdf", candidates));
    for (const std::string& candidate : candidates)
        EXPECT_TRUE(test::Exists(candidate)) << candidate;
}

}  // namespace
}  // namespace mendarix
