#include "SingleInstance.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr std::size_t kMaxHandOver = 1 << 20;   // bytes of paths one start may hand over
constexpr char kArrived = '1';

socklen_t AbstractAddress(const std::string& name, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    // A leading NUL puts the name in the abstract namespace: no file, no clean-up.
    const std::size_t length = std::min(name.size(), sizeof(address.sun_path) - 1);
    std::memcpy(address.sun_path + 1, name.data(), length);
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

// Neither side waits on the other for long: a stuck peer costs a second at most.
void LimitWaits(int fd)
{
    const timeval second{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &second, sizeof second);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &second, sizeof second);
}

}  // namespace

SingleInstance::SingleInstance(const std::string& name)
{
    sockaddr_un address;
    const socklen_t size = AbstractAddress(name, address);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), size) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return;
    }
    m_fd = fd;
}

SingleInstance::~SingleInstance()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::optional<std::vector<std::string>> SingleInstance::ReceiveFiles() const
{
    const int peer = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0)
        return std::nullopt;
    ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || credentials.uid != ::getuid()) {
        ::close(peer);
        return std::nullopt;
    }
    LimitWaits(peer);
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(peer, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || bytes.size() + static_cast<std::size_t>(got) > kMaxHandOver)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::write(peer, &kArrived, 1);
    ::close(peer);
    std::vector<std::string> paths;
    for (std::size_t start = 0; start < bytes.size();) {
        const std::size_t end = std::min(bytes.find('\0', start), bytes.size());
        if (end > start)
            paths.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return paths;
}

bool SingleInstance::SendFiles(const std::vector<std::string>& paths, const std::string& name)
{
    sockaddr_un address;
    const socklen_t size = AbstractAddress(name, address);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    LimitWaits(fd);
    bool arrived = false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0) {
        std::string bytes;
        for (const std::string& path : paths)
            bytes += path + '\0';
        bool sent = true;
        for (std::size_t done = 0; sent && done < bytes.size();) {
            const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
            sent = put > 0;
            done += sent ? static_cast<std::size_t>(put) : 0;
        }
        ::shutdown(fd, SHUT_WR);
        char answer = 0;
        arrived = sent && ::read(fd, &answer, 1) == 1 && answer == kArrived;
    }
    ::close(fd);
    return arrived;
}
