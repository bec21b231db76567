#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FolderHelpers.h"
#include "JobFolders.h"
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
    ::symlink((dir / "elsewhere").c_str(), (dir / "linked-program").c_str());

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
    ::symlink((dir / "elsewhere").c_str(), (dir / "cache/Mendarix").c_str());
    EXPECT_EQ(RunWorkFolder("").Path().rfind(dir / "tmp/Mendarix-", 0), 0u);
    EXPECT_TRUE(test::Entries(dir / "elsewhere").empty());
}

TEST(RunWorkFolder, RemovesOnlyTheFoldersKilledRunsLeftBehind)
{
    test::TempDir dir;
    auto makeFolder = [&](const std::string& name, int ageSeconds) {
        const std::string folder = dir / name;
        CreateFolder(folder);
        test::WriteFile(folder + "/copy.pdf", "a user's document");
        const timespec times[2] = {{time(nullptr) - ageSeconds, 0}, {time(nullptr) - ageSeconds, 0}};
        ::utimensat(AT_FDCWD, folder.c_str(), times, 0);
    };
    makeFolder("Temp.kiLLed", 3600);    // a run killed an hour ago
    makeFolder("Temp.AaBbCc", 3600);    // a run still going, for an hour now
    makeFolder("Temp.yOuNg1", 5);       // a run that has just begun
    makeFolder("Temp.longername", 3600);   // not a name of ours
    const int running = ::open((dir / "Temp.AaBbCc").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(running, LOCK_EX), 0);

    const RunWorkFolder work(dir.Path());
    std::vector<std::string> left = test::Entries(dir.Path());
    left.erase(std::remove(left.begin(), left.end(), FileNameOf(work.Path().substr(0, work.Path().size() - 1))),
               left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Temp.AaBbCc", "Temp.longername", "Temp.yOuNg1"}));
    ::close(running);
}

}  // namespace
}  // namespace mendarix
