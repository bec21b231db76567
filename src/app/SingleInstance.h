#pragma once

#include <optional>
#include <string>
#include <vector>

// One Mendarix at a time on this machine, whoever runs it: an abstract-namespace
// Unix socket bound under the guard's name. The kernel releases the name when the
// process ends, however it ends, so a crash never blocks the next start.
//
// The first instance listens on it: a later start with files ("Open with
// Mendarix") hands them over instead of being turned away. Only a process of
// the same user is heard, so no other user can put paths into this window.
class SingleInstance {
public:
    static constexpr const char* kDefaultName = "Global\\{991327F0-DCC6-8888-9C61-DE9227500055}";

    explicit SingleInstance(const std::string& name = kDefaultName);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False when another process holds the name.
    bool IsFirst() const { return m_fd >= 0; }
    // The listening socket, readable when a later start has files to hand over.
    int Descriptor() const { return m_fd; }

    // Takes the files one waiting later start hands over, and tells it they
    // arrived. Nothing when no one waits, or the sender is another user.
    std::optional<std::vector<std::string>> ReceiveFiles() const;

    // Hands paths to the first instance; true once it said they arrived.
    static bool SendFiles(const std::vector<std::string>& paths, const std::string& name = kDefaultName);

private:
    int m_fd = -1;
};
