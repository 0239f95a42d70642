// Timing a benchmark against its peer in the same run: the two are run in
// alternating rounds and the fastest round of each is kept, so load from other
// processes on the machine affects both alike.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace kivbench {

// Seconds of the fastest of `rounds` runs of f (each f() call does one run).
template <class F>
double fastest(F &&f, int rounds)
{
    double best = 1e300;
    for (int r = 0; r < rounds; r++) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
    return best;
}

struct PeerTimes {
    double ours = 0;   // seconds per run, fastest round
    double peer = 0;
};

// Alternates ours and peer for `rounds` rounds of one run each.
template <class A, class B>
PeerTimes alternate(A &&ours, B &&peer, int rounds)
{
    PeerTimes t{1e300, 1e300};
    for (int r = 0; r < rounds; r++) {
        t.ours = std::min(t.ours, fastest(ours, 1));
        t.peer = std::min(t.peer, fastest(peer, 1));
    }
    return t;
}

} // namespace kivbench
