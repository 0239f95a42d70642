// Timing two halves of a benchmark side by side, for the ratios the
// benchmarks print.
#pragma once

#include <chrono>
#include <string>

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

namespace kivbench {

// Times ours and the peer n calls each, side by side, and sets the counters
// "<peer>_us" (the peer's mean in microseconds) and "ratio" (ours over the
// peer's).
template <typename State, typename A, typename B>
void side_by_side(State &state, A ours, B peer, int n, const char *peer_name)
{
    const double a = ns_per_call(ours, n), b = ns_per_call(peer, n);
    state.counters[std::string(peer_name) + "_us"] = b / 1e3;
    state.counters["ratio"] = b > 0 ? a / b : 0;
}

} // namespace kivbench
