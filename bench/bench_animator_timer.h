// An animator timer for benchmarks: time stands still until the benchmark
// moves it, and the tick runs only when the benchmark calls it.
#pragma once

#include "boxes/box_seams.h"

namespace kivbench {

struct HandTimer final : kiv::boxes::AnimatorTimer {
    explicit HandTimer(double start) : now(start) {}
    double now;
    void (*tick)(void *) = nullptr;
    void *arg = nullptr;
    double now_ms() override { return now; }
    void *make(void *, void (*t)(void *), void *a) override
    {
        tick = t;
        arg = a;
        return this;
    }
    void set(void *, double) override {}
    void free(void *) override {}
};

} // namespace kivbench
