/*
 * Checks the helpers that list, delete and name files and folders. The tests on disk build a small
 * tree in a temporary folder, call a helper and look at the result; where links are involved, a
 * file on the other side of the link shows whether the helper went through it. The test of names
 * and slashes works on strings and needs no file.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "jobs/FolderHelpers.h"
#include "TestSupport.h"

namespace mendarix {
namespace {

using test::Exists;
using test::TempDir;
using test::WriteFile;

TEST(ListFilesInFolder, PlainFilesSortedByNameAppended)
{
    // The digits are padded to six places, so the order by name is also the order by page:
    // page-000002 comes before page-000010.
    TempDir dir;
    for (const char* name : {"page-000010.png", "page-000002.png", "b.pdf", "page-000001.png"})
        WriteFile(dir / name, "x");
    ASSERT_TRUE(CreateFolder(dir / "sub.pdf"));
    // By name "kept" would sort after b.pdf; its staying in front shows that names already in the
    // list are left where they are.
    std::vector<std::string> names{"kept"};
    ListFilesInFolder(names, dir.Path());
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "b.pdf", "page-000001.png", "page-000002.png",
                                              "page-000010.png"}));

    std::vector<std::string> none;
    ListFilesInFolder(none, dir / "missing");
    EXPECT_TRUE(none.empty());
}

TEST(DeleteFolderTree, RemovesEverythingButNeverFollowsLinks)
{
    TempDir dir;
    const std::string outside = dir / "outside";
    ASSERT_TRUE(CreateFolder(outside));
    WriteFile(outside + "/precious.pdf", "keep me");

    const std::string tree = dir / "Temp";
    ASSERT_TRUE(CreateFolder(tree));
    ASSERT_TRUE(CreateFolder(tree + "/a"));
    ASSERT_TRUE(CreateFolder(tree + "/a/b"));
    WriteFile(tree + "/a/b/page.png", "x");
    WriteFile(tree + "/copy.pdf", "x");
    // Deleting through this link would empty outside, which stands beside the tree and has to
    // survive.
    ASSERT_EQ(::symlink(outside.c_str(), (tree + "/link").c_str()), 0);

    EXPECT_TRUE(DeleteFolderTree(tree + "/"));
    EXPECT_FALSE(Exists(tree));
    EXPECT_TRUE(Exists(outside + "/precious.pdf"));
    EXPECT_FALSE(DeleteFolderTree(tree));
    EXPECT_FALSE(DeleteFolderTree(""));

    // The folder itself a link, named with or without a trailing slash: the
    // kernel follows "Temp/" even under O_NOFOLLOW unless the slash goes.
    ASSERT_EQ(::symlink(outside.c_str(), tree.c_str()), 0);
    for (const std::string& name : {tree, tree + "/", tree + "//"}) {
        EXPECT_FALSE(EmptyFolder(name)) << name;
        EXPECT_FALSE(DeleteFolderTree(name)) << name;
    }
    EXPECT_EQ(test::ReadFile(outside + "/precious.pdf"), "keep me");
}

TEST(FolderHelpers, NamesAndSlashes)
{
    EXPECT_EQ(FileNameOf("/docs/Report.pdf"), "Report.pdf");
    EXPECT_EQ(FileNameOf("Report.pdf"), "Report.pdf");
    EXPECT_EQ(FileNameOf("/docs/"), "");
    EXPECT_EQ(FolderOf("/docs/Report.pdf"), "/docs/");
    // The result is "./" and not an empty string, so a file name added to it still gives a usable
    // path.
    EXPECT_EQ(FolderOf("Report.pdf"), "./");
    for (const char* path : {"/docs/", "/docs/.", "/docs/..", ""})
        EXPECT_FALSE(NamesAFile(path)) << path;
    EXPECT_TRUE(NamesAFile("/docs/a.pdf"));
    EXPECT_EQ(WithTrailingSlash("/out"), "/out/");
    EXPECT_EQ(WithTrailingSlash("/out/"), "/out/");
}

// "link/../x.pdf" is the x.pdf beside the link's target, as the shell opens
// it, not the x.pdf beside the link; "." and doubled slashes go by their letters.
TEST(FolderHelpers, APathAsTheSystemOpensIt)
{
    TempDir dir;
    ASSERT_TRUE(CreateFolder(dir / "real") && CreateFolder(dir / "real/sub") && CreateFolder(dir / "here"));
    ASSERT_EQ(::symlink((dir / "real/sub").c_str(), (dir / "here/link").c_str()), 0);
    // Both files exist, so a wrong resolution shows up as the wrong content, not as a failure to
    // open. The link leads to real/sub, whose parent is real, hence real/x.pdf.
    test::WriteFile(dir / "real/x.pdf", "the one the shell opens");
    test::WriteFile(dir / "here/x.pdf", "another file");
    const std::string resolved = AbsolutePathAsOpened(dir / "here/link/../x.pdf");
    EXPECT_EQ(test::ReadFile(resolved), "the one the shell opens") << resolved;
    EXPECT_EQ(AbsolutePathAsOpened(dir / "here/./x.pdf"), dir / "here/x.pdf");
    EXPECT_EQ(AbsolutePathAsOpened(dir / "here//x.pdf"), dir / "here/x.pdf");
}

}  // namespace
}  // namespace mendarix
