#pragma once

// Scripts standing in for the tools and the engine, and what a test checks of
// the children it started.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

#include "TestSupport.h"

namespace mendarix::test {

inline void WriteScript(const std::string& path, const std::string& body)
{
    WriteFile(path, "#!/bin/sh\n" + body);
    ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
}

// True while the process named in pidFile runs (a zombie awaiting its reaper counts as ended).
inline bool ProcessAlive(const std::string& pidFile)
{
    const std::string pid = ReadFile(pidFile);
    const std::string stat = ReadFile("/proc/" + pid.substr(0, pid.find('\n')) + "/stat");
    const std::size_t state = stat.rfind(") ");
    return !pid.empty() && state != std::string::npos && stat[state + 2] != 'Z';
}

inline void ExpectNoChildLeft()
{
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "no child is left to reap";
    EXPECT_EQ(errno, ECHILD);
}

}  // namespace mendarix::test
