// A start-up list's recorder: each step's name kept in the order it ran, so
// the order can be read back (kernel_init_step and the application's lists).
#pragma once

#include <cstddef>
#include <vector>

namespace kiv {

class StepRecorder {
public:
    // Runs one step and records its name.
    template <class F>
    auto run(const char *name, F fn)
    {
        names_.push_back(name);
        return fn();
    }
    void record(const char *name) { names_.push_back(name); }
    // The name of the index-th step run, or null.
    const char *at(int index) const
    {
        return index >= 0 && size_t(index) < names_.size() ? names_[size_t(index)] : nullptr;
    }

private:
    std::vector<const char *> names_;
};

} // namespace kiv
