// Timing two halves of a benchmark side by side, for the ratios the
// benchmarks print.
#pragma once

#include <chrono>

namespace kivbench {

// The mean time of n calls of f, in nanoseconds.
template <typename F>
double ns_per_call(F f, int n)
{
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; i++)
        f();
    std::chrono::duration<double, std::nano> d = std::chrono::steady_clock::now() - t0;
    return d.count() / n;
}

} // namespace kivbench
