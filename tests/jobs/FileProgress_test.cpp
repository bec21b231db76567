#include <gtest/gtest.h>

#include "jobs/FileProgress.h"

namespace mendarix {
namespace {

TEST(FileProgress, StagesTakeTheirSharesAndALongFilesImagesTakeMostOfTheRest)
{
    FileProgress small;
    EXPECT_EQ(small.At(FileStage::Rebuild, 100), 20);
    small.SetPages(4);   // as many as the shares stand for: nothing changes
    EXPECT_EQ(small.At(FileStage::ImageOfSource, 50), 37);
    EXPECT_EQ(small.At(FileStage::Assessment, 0), 85);

    // 2,400 pages: each image is 600 times its share, each rewrite too, the
    // sampled assessment not; the 75 % after the salvage are shared out so.
    FileProgress long_;
    EXPECT_EQ(long_.At(FileStage::Salvage, 100), 25);
    long_.SetPages(2400);
    EXPECT_EQ(long_.At(FileStage::ImageOfSource, 0), 25);
    EXPECT_EQ(long_.At(FileStage::ImageOfSource, 100), 56);   // 25 + 75 * 15000 / 36015
    EXPECT_EQ(long_.At(FileStage::RewriteOfSource, 100), 62);
    EXPECT_EQ(long_.At(FileStage::ImageOfRebuild, 50), 78);
    EXPECT_EQ(long_.At(FileStage::Assessment, 0), 99);          // never full before the row is done
    EXPECT_EQ(long_.At(FileStage::Rebuild, 0), 99) << "the bar never moves back";
}

}  // namespace
}  // namespace mendarix
