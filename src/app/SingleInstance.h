#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

// One Mendarix window per user: an abstract-namespace Unix socket bound under the
// guard's name and the user's uid. The kernel releases the name when the process
// ends, however it ends, so a crash never blocks the next start.
//
// The first instance listens on it: a later start with files ("Open with
// Mendarix") hands them over instead of being turned away. Both ends check the
// other's credentials: the window hears only its own user, and a later start
// sends only to a listener of its own user, so a name another user bound first
// receives nothing and counts as no instance at all.
class SingleInstance {
public:
    static constexpr const char* kDefaultName = "Global\\{991327F0-DCC6-8888-9C61-DE9227500055}";
    // Bytes of paths one start may hand over: a list longer than this is refused whole.
    static constexpr std::size_t kMaxHandOver = 16u << 20;

    // user: whose name to take and whose peers to hear; this process's own
    // but in tests, which play another user with it.
    explicit SingleInstance(const std::string& name = kDefaultName, uid_t user = ::getuid());
    // The abstract socket name a user's window listens on: one for each of
    // the user's display sessions (Wayland or X display, and login session).
    static std::string EndpointName(const std::string& name, uid_t user);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False when a process of this user holds the name.
    bool IsFirst() const { return m_first; }
    // The listening socket, readable when a later start connects; -1 when
    // another user holds the name (this window then hears no hand-over).
    int Descriptor() const { return m_fd; }

    // The next waiting later start of this user, as a non-blocking connection
    // the caller owns; -1 when none waits. Other users' connections are closed.
    int AcceptPeer() const;

    // How a hand-over ended, as the window answers it.
    enum class HandOver { Delivered, NoInstance, TooLong, NotAnswered };

    // Hands paths to the first instance of this user.
    static HandOver SendFiles(const std::vector<std::string>& paths, const std::string& name = kDefaultName,
                              uid_t user = ::getuid());

    // The window's side of one connection: the bytes received so far, read
    // without blocking as they come.
    class Inbox {
    public:
        enum class State { Waiting, Complete, TooLong, Closed };
        // Reads what the connection holds now. Complete once the sender closed
        // its side; TooLong past kMaxHandOver; Closed on an error.
        State Read(int fd);
        // The paths of a complete message.
        std::vector<std::string> Paths() const;
        // Tells the sender how its hand-over ended; a sender that left already
        // is no harm (no SIGPIPE).
        static void Answer(int fd, State state);

    private:
        std::string m_bytes;
    };

private:
    int m_fd = -1;
    bool m_first = false;
    uid_t m_user;
};
