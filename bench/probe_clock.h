#pragma once
// What the bench's probes time with: a steady clock, milliseconds since a moment, medians.
#include <algorithm>
#include <chrono>
#include <vector>

namespace nimbrel::bench {

using Clock = std::chrono::steady_clock;

inline double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace nimbrel::bench
