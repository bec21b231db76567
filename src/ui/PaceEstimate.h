#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <utility>

// How long a batch has left: the rest at the pace of the last half minute once
// there is one, else at the pace so far. A long file's rebuild goes in
// seconds and its pages take the minutes after: the pace since the start
// would promise seconds for what takes minutes.
class PaceEstimate {
public:
    static constexpr std::int64_t kWindowMilliseconds = 30000;

    // The fraction of the batch done (0 to 1) at `elapsed` milliseconds into it.
    void Add(std::int64_t elapsed, double fraction)
    {
        m_samples.emplace_back(elapsed, fraction);
        while (elapsed - m_samples.front().first > kWindowMilliseconds)
            m_samples.pop_front();
    }
    void Clear() { m_samples.clear(); }

    // Milliseconds left after the last sample; nothing while the pace means
    // nothing yet (under 2 % done, or the first 3 seconds).
    std::optional<std::int64_t> Left() const
    {
        if (m_samples.empty())
            return std::nullopt;
        const auto [elapsed, fraction] = m_samples.back();
        const auto [since, then] = m_samples.front();
        double rate = elapsed > 0 ? fraction / static_cast<double>(elapsed) : 0;
        if (elapsed - since >= kWindowMilliseconds / 2 && fraction > then)
            rate = (fraction - then) / static_cast<double>(elapsed - since);
        if (fraction < 0.02 || elapsed < 3000 || rate <= 0)
            return std::nullopt;
        return static_cast<std::int64_t>((1 - fraction) / rate);
    }

private:
    std::deque<std::pair<std::int64_t, double>> m_samples;
};
