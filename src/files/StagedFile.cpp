/*
 * Creates an empty file under a random hidden name beside the final one, for the caller to fill
 * through TemporaryPath. Commit renames it, and the destructor removes it if that never succeeded.
 */
#include "files/StagedFile.h"

#include "base/HexDigits.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace mendarix {
namespace {

// At most 16 bytes, the size of the array; empty when the system gives fewer than asked.
std::string RandomHex(std::size_t bytes)
{
    unsigned char random[16] = {};
    if (::getrandom(random, bytes, 0) != static_cast<ssize_t>(bytes))
        return {};
    return HexDigits(std::string_view(reinterpret_cast<const char*>(random), bytes));
}

// rename that never replaces: renameat2 where the file system has it, else a
// hard link (which fails on an existing name) and an unlink.
bool RenameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Only a missing renameat2 or an unsupported flag leads to the fallback; a taken name (EEXIST)
    // is final.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

}  // namespace

StagedFile::StagedFile(std::string finalPath) : m_final(std::move(finalPath))
{
    const std::size_t slash = m_final.rfind('/');
    // The same folder keeps both names on one file system, which rename and link require.
    const std::string folder = slash == std::string::npos ? std::string() : m_final.substr(0, slash + 1);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string random = RandomHex(6);
        if (random.empty())
            return;
        const std::string path = folder + ".partial-" + random;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            m_temporary = path;
            return;
        }
        // Only a name collision is worth another random name.
        if (errno != EEXIST)
            return;
    }
}

StagedFile::~StagedFile()
{
    if (!m_committed && !m_temporary.empty())
        ::unlink(m_temporary.c_str());
}

bool StagedFile::Commit()
{
    // A repeated call after success returns true without renaming. After a failed rename the
    // temporary file stays until destruction.
    if (m_committed || m_temporary.empty())
        return m_committed;
    m_committed = RenameNoReplace(m_temporary, m_final);
    return m_committed;
}

}  // namespace mendarix
