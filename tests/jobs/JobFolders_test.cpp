#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "jobs/FolderHelpers.h"
#include "jobs/JobFolders.h"
#include "TestSupport.h"

namespace mendarix {
namespace {

// Sets an environment variable for the life of a scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(RunWorkFolder, EveryRunGetsAFreshPrivateFolderAndNoBaseThatIsALinkIsUsed)
{
    test::TempDir dir;
    ScopedEnv cache("XDG_CACHE_HOME", dir / "cache");
    ScopedEnv tmp("TMPDIR", dir / "tmp");
    CreateFolder(dir / "program");
    CreateFolder(dir / "tmp");
    CreateFolder(dir / "elsewhere");
    EXPECT_EQ(::symlink((dir / "elsewhere").c_str(), (dir / "linked-program").c_str()), 0);

    {
        // Two runs under one base never share a folder; each goes with its run.
        const RunWorkFolder first(dir / "program");
        const RunWorkFolder second(dir / "program/");
        EXPECT_EQ(first.Path().rfind(dir / "program/Temp.", 0), 0u) << first.Path();
        EXPECT_NE(first.Path(), second.Path());
        EXPECT_EQ(ModeOf(first.Path()), 0700u);
    }
    EXPECT_TRUE(test::Entries(dir / "program").empty());

    // A base that is a link, or none: the per-user cache, made private when new.
    for (const std::string& base : {dir / "linked-program", std::string()}) {
        const RunWorkFolder folder(base);
        EXPECT_EQ(folder.Path().rfind(dir / "cache/Mendarix/Temp.", 0), 0u) << base << " -> " << folder.Path();
    }
    EXPECT_EQ(ModeOf(dir / "cache/Mendarix"), 0700u);
    EXPECT_TRUE(test::Entries(dir / "elsewhere").empty());

    // A cache folder others may enter, or a link planted in its place: $TMPDIR.
    ::chmod((dir / "cache/Mendarix").c_str(), 0755);
    EXPECT_EQ(RunWorkFolder("").Path().rfind(dir / "tmp/Mendarix-", 0), 0u);
    ::rename((dir / "cache/Mendarix").c_str(), (dir / "cache/old").c_str());
    EXPECT_EQ(::symlink((dir / "elsewhere").c_str(), (dir / "cache/Mendarix").c_str()), 0);
    EXPECT_EQ(RunWorkFolder("").Path().rfind(dir / "tmp/Mendarix-", 0), 0u);
    EXPECT_TRUE(test::Entries(dir / "elsewhere").empty());
}

// A folder as a run killed before its end leaves it, or as a user may have
// one of their own: with or without the run's marker, aged.
void MakeAgedFolder(const std::string& folder, int ageSeconds, bool marked, mode_t mode = 0700)
{
    CreateFolder(folder);
    ::chmod(folder.c_str(), mode);
    test::WriteFile(folder + "/copy.pdf", "a user's document");
    if (marked)
        test::WriteFile(folder + "/.mendarix-work-folder", "Mendarix work folder: removed when its run ends\n");
    const timespec times[2] = {{time(nullptr) - ageSeconds, 0}, {time(nullptr) - ageSeconds, 0}};
    ::utimensat(AT_FDCWD, folder.c_str(), times, 0);
}

std::vector<std::string> EntriesBesides(const std::string& folder, const RunWorkFolder& work)
{
    std::vector<std::string> left = test::Entries(folder);
    left.erase(std::remove(left.begin(), left.end(), FileNameOf(WithoutTrailingSlashes(work.Path()))), left.end());
    return left;
}

TEST(RunWorkFolder, RemovesOnlyTheFoldersKilledRunsLeftBehind)
{
    test::TempDir dir;
    MakeAgedFolder(dir / "Temp.kiLLed", 3600, true);    // a run killed an hour ago
    MakeAgedFolder(dir / "Temp.AaBbCc", 3600, true);    // a run still going, for an hour now
    MakeAgedFolder(dir / "Temp.yOuNg1", 5, true);       // a run that has just begun
    MakeAgedFolder(dir / "Temp.longername", 3600, true);   // not a name of ours
    MakeAgedFolder(dir / "Temp.photos", 3600, false);   // the user's own, named like ours
    MakeAgedFolder(dir / "Temp.shared", 3600, true, 0755);   // not private: no work folder of ours
    MakeAgedFolder(dir / "Mendarix-killed", 3600, true);   // the other base's prefix
    const int running = ::open((dir / "Temp.AaBbCc").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(running, LOCK_EX), 0);

    const RunWorkFolder work(dir.Path());
    EXPECT_TRUE(PathExists(work.Path() + ".mendarix-work-folder")) << "a run marks its own folder";
    EXPECT_EQ(EntriesBesides(dir.Path(), work),
              (std::vector<std::string>{"Mendarix-killed", "Temp.AaBbCc", "Temp.longername", "Temp.photos",
                                        "Temp.shared", "Temp.yOuNg1"}));
    ::close(running);
}

// A run's folder moved away while it works and a look-alike put under its
// name, holding someone else's file: the run's end removes what its own folder
// holds, and the look-alike keeps everything.
TEST(RunWorkFolder, ItsEndRemovesWhatItsOwnFolderHoldsNotWhatNowHasItsName)
{
    test::TempDir dir;
    std::string name;
    {
        const RunWorkFolder work(dir.Path());
        name = WithoutTrailingSlashes(work.Path());
        test::WriteFile(work.Path() + "render.png", "the run's own");
        ASSERT_EQ(::rename(name.c_str(), (dir / "moved").c_str()), 0);
        CreateFolder(name);
        test::WriteFile(name + "/kept.pdf", "someone else's");
    }
    EXPECT_EQ(test::ReadFile(name + "/kept.pdf"), "someone else's");
    EXPECT_TRUE(test::Entries(dir / "moved").empty());
}

// As under cron: no HOME, no cache folder, work under $TMPDIR, where the
// user keeps folders of their own that merely look like ours.
TEST(RunWorkFolder, WithoutHomeTheUsersLookAlikeFoldersInTmpStay)
{
    test::TempDir dir;
    ScopedEnv tmp("TMPDIR", dir.Path());
    ::unsetenv("XDG_CACHE_HOME");
    const std::optional<std::string> home = std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME"))
                                                                : std::nullopt;
    ::unsetenv("HOME");
    MakeAgedFolder(dir / "Mendarix-report", 3600, false);
    MakeAgedFolder(dir / "Temp.photos", 3600, false);
    MakeAgedFolder(dir / "Mendarix-killed", 3600, true);
    {
        const RunWorkFolder work("");
        EXPECT_EQ(work.Path().rfind(dir / "Mendarix-", 0), 0u) << work.Path();
        EXPECT_EQ(EntriesBesides(dir.Path(), work), (std::vector<std::string>{"Mendarix-report", "Temp.photos"}));
    }
    EXPECT_EQ(test::ReadFile(dir / "Mendarix-report/copy.pdf"), "a user's document");
    if (home)
        ::setenv("HOME", home->c_str(), 1);
}

TEST(JobFolders, OnlyABuildTreeKeepsItsWorkBesideTheProgram)
{
    test::TempDir dir;
    CreateFolder(dir / "build");
    CreateFolder(dir / "build/bin");
    CreateFolder(dir / "lib");
    CreateFolder(dir / "lib/mendarix");
    test::WriteFile(dir / "build/CMakeCache.txt", "");
    EXPECT_TRUE(IsBuildTree(dir / "build/bin/"));
    EXPECT_FALSE(IsBuildTree(dir / "lib/mendarix/"));
}

}  // namespace
}  // namespace mendarix
