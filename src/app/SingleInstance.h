#pragma once

#include <string>

// One Mendarix at a time on this machine, whoever runs it: an abstract-namespace
// Unix socket bound under the guard's name. The kernel releases the name when the
// process ends, however it ends, so a crash never blocks the next start.
class SingleInstance {
public:
    explicit SingleInstance(const std::string& name = "Global\\{991327F0-DCC6-8888-9C61-DE9227500055}");
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False when another process holds the name.
    bool IsFirst() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};
