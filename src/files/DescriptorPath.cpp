#include "files/DescriptorPath.h"

#include <sys/stat.h>

namespace mendarix {

std::string PathThroughDescriptor(int fd)
{
    if (fd < 0)
        return {};
    // Ending in "/./": the folder named by it without its trailing slashes is
    // ".", which an open with O_NOFOLLOW (as of a folder that must be no link) still takes.
    const std::string path = "/proc/self/fd/" + std::to_string(fd) + "/./";
    struct stat open {};
    struct stat reached {};
    if (::fstat(fd, &open) != 0 || ::stat(path.c_str(), &reached) != 0 || !S_ISDIR(open.st_mode) ||
        open.st_dev != reached.st_dev || open.st_ino != reached.st_ino)
        return {};
    return path;
}

}  // namespace mendarix
