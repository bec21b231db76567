#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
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

TEST(MakeRunWorkFolder, EveryRunGetsAFreshPrivateFolderAndNoBaseThatIsALinkIsUsed)
{
    test::TempDir dir;
    ScopedEnv cache("XDG_CACHE_HOME", dir / "cache");
    ScopedEnv tmp("TMPDIR", dir / "tmp");
    CreateFolder(dir / "program");
    CreateFolder(dir / "tmp");
    CreateFolder(dir / "elsewhere");
    ::symlink((dir / "elsewhere").c_str(), (dir / "linked-program").c_str());

    // Two runs under one base never share a folder.
    const std::string first = MakeRunWorkFolder(dir / "program");
    const std::string second = MakeRunWorkFolder(dir / "program/");
    EXPECT_EQ(first.rfind(dir / "program/Temp.", 0), 0u) << first;
    EXPECT_NE(first, second);
    EXPECT_EQ(ModeOf(first), 0700u);

    // A base that is a link, or none: the per-user cache, made private when new.
    for (const std::string& base : {dir / "linked-program", std::string()}) {
        const std::string folder = MakeRunWorkFolder(base);
        EXPECT_EQ(folder.rfind(dir / "cache/Mendarix/Temp.", 0), 0u) << base << " -> " << folder;
    }
    EXPECT_EQ(ModeOf(dir / "cache/Mendarix"), 0700u);
    EXPECT_TRUE(test::Entries(dir / "elsewhere").empty());

    // A cache folder others may enter, or a link planted in its place: $TMPDIR.
    ::chmod((dir / "cache/Mendarix").c_str(), 0755);
    EXPECT_EQ(MakeRunWorkFolder("").rfind(dir / "tmp/Mendarix-", 0), 0u);
    ::rename((dir / "cache/Mendarix").c_str(), (dir / "cache/old").c_str());
    ::symlink((dir / "elsewhere").c_str(), (dir / "cache/Mendarix").c_str());
    EXPECT_EQ(MakeRunWorkFolder("").rfind(dir / "tmp/Mendarix-", 0), 0u);
    EXPECT_TRUE(test::Entries(dir / "elsewhere").empty());
}

}  // namespace
}  // namespace mendarix
