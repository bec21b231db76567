#include "app/SingleInstance.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr char kArrived = '1';
constexpr char kTooLong = '2';

// The display session a start belongs to: its Wayland or X display and its
// login session. Two starts on one display session share a window; a start on
// another display, or in another login, opens its own.
std::string DisplaySession()
{
    std::string session;
    for (const char* variable : {"WAYLAND_DISPLAY", "DISPLAY", "XDG_SESSION_ID"}) {
        const char* value = std::getenv(variable);
        session += std::string("-") + (value ? value : "");
    }
    return session;
}

// The credentials checks below make sure a name squatted by someone else is
// never taken for ours.
socklen_t AbstractAddress(const std::string& name, uid_t user, sockaddr_un& address)
{
    const std::string own = SingleInstance::EndpointName(name, user);
    address = {};
    address.sun_family = AF_UNIX;
    // A leading NUL puts the name in the abstract namespace: no file, no clean-up.
    const std::size_t length = std::min(own.size(), sizeof(address.sun_path) - 1);
    std::memcpy(address.sun_path + 1, own.data(), length);
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

bool PeerIsUser(int fd, uid_t user)
{
    ucred credentials {};
    socklen_t length = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == user;
}

// The sender waits a few seconds at most for a window that does not answer.
void LimitWaits(int fd)
{
    const timeval seconds{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &seconds, sizeof seconds);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &seconds, sizeof seconds);
}

// A connected socket to the holder of the name, when it is a process of the user.
int ConnectToOwnListener(const std::string& name, uid_t user)
{
    sockaddr_un address;
    const socklen_t size = AbstractAddress(name, user, address);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    LimitWaits(fd);
    // For a connected socket SO_PEERCRED gives the listener's credentials.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), size) != 0 || !PeerIsUser(fd, user)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::string SingleInstance::EndpointName(const std::string& name, uid_t user)
{
    return name + "-uid" + std::to_string(user) + DisplaySession();
}

SingleInstance::SingleInstance(const std::string& name, uid_t user) : m_user(user)
{
    sockaddr_un address;
    const socklen_t size = AbstractAddress(name, user, address);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0 && ::listen(fd, 64) == 0) {
        m_fd = fd;
        m_first = true;
        return;
    }
    if (fd >= 0)
        ::close(fd);
    // The name is taken: by a window of ours, or by someone else's squatter,
    // which must not keep this user from working.
    const int own = ConnectToOwnListener(name, user);
    m_first = own < 0;
    if (own >= 0)
        ::close(own);
}

SingleInstance::~SingleInstance()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int SingleInstance::AcceptPeer() const
{
    if (m_fd < 0)
        return -1;
    for (;;) {
        const int peer = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (peer < 0)
            return -1;
        if (PeerIsUser(peer, m_user))
            return peer;
        ::close(peer);
    }
}

SingleInstance::HandOver SingleInstance::SendFiles(const std::vector<std::string>& paths, const std::string& name,
                                                   uid_t user)
{
    std::string bytes;
    for (const std::string& path : paths)
        bytes += path + '\0';
    if (bytes.size() > kMaxHandOver)
        return HandOver::TooLong;
    const int fd = ConnectToOwnListener(name, user);
    if (fd < 0)
        return HandOver::NoInstance;
    bool sent = true;
    for (std::size_t done = 0; sent && done < bytes.size();) {
        const ssize_t put = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        sent = put > 0 || (put < 0 && errno == EINTR);
        done += put > 0 ? static_cast<std::size_t>(put) : 0;
    }
    ::shutdown(fd, SHUT_WR);
    char answer = 0;
    const bool answered = ::read(fd, &answer, 1) == 1;
    ::close(fd);
    if (answered && answer == kTooLong)
        return HandOver::TooLong;
    return sent && answered && answer == kArrived ? HandOver::Delivered : HandOver::NotAnswered;
}

SingleInstance::Inbox::State SingleInstance::Inbox::Read(int fd)
{
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            if (m_bytes.size() + static_cast<std::size_t>(got) > kMaxHandOver)
                return State::TooLong;
            m_bytes.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0) {
            return State::Complete;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return State::Waiting;
        } else if (errno != EINTR) {
            return State::Closed;
        }
    }
}

std::vector<std::string> SingleInstance::Inbox::Paths() const
{
    std::vector<std::string> paths;
    for (std::size_t start = 0; start < m_bytes.size();) {
        const std::size_t end = std::min(m_bytes.find('\0', start), m_bytes.size());
        if (end > start)
            paths.push_back(m_bytes.substr(start, end - start));
        start = end + 1;
    }
    return paths;
}

void SingleInstance::Inbox::Answer(int fd, State state)
{
    const char answer = state == State::TooLong ? kTooLong : kArrived;
    if (state == State::Complete || state == State::TooLong)
        ::send(fd, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
}
