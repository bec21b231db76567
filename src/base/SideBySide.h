#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace mendarix {

// Calls work(i) once for every i below count, on up to `threads` threads (the
// caller's among them), taking the indices in order. The first exception a
// call throws is thrown again here once every thread is done; the indices not
// yet taken then are left undone.
template <typename Work>
void ForEachSideBySide(std::size_t count, int threads, Work work)
{
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto run = [&] {
        for (std::size_t i; !failed && (i = next++) < count;) {
            try {
                work(i);
            } catch (...) {
                const std::lock_guard<std::mutex> hold(failureLock);
                if (!failure)
                    failure = std::current_exception();
                failed = true;
            }
        }
    };
    std::vector<std::thread> helpers;
    const std::size_t wanted = std::min<std::size_t>(count, static_cast<std::size_t>(std::max(1, threads)));
    try {
        for (std::size_t helper = 1; helper < wanted; ++helper)
            helpers.emplace_back(run);
    } catch (const std::system_error&) {
        // The machine refused a thread: those that started do the work.
    }
    run();
    for (std::thread& helper : helpers)
        helper.join();
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace mendarix
