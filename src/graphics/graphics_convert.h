// Whole numbers from doubles for the drawing interface: every rounding of a
// coordinate, offset or size goes through here, so NaN and huge values from
// patches never reach an undefined conversion.
#pragma once

#include "kernel/builtin.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kiv::graphics {

// Pixel coordinates handed to the toolkit stay within this bound, so that the
// toolkit's own sums of two of them cannot overflow.
inline constexpr int64_t kPixelBound = int64_t(1) << 28;

enum class Round { Truncate, HalfUp, Even };

// v as a whole number by the given rule, saturating at [lo, hi]; NaN gives 0.
// HalfUp adds 1.5e-8 before rounding to the nearest, as every rounding of
// this interface does, so round(2.5) is 3 and round(-2.5) is -2.
inline int64_t to_whole(double v, Round rule, int64_t lo, int64_t hi)
{
    if (rule == Round::HalfUp)
        v = std::nearbyint(v + 1.5e-8);
    else if (rule == Round::Even)
        v = std::nearbyint(v);
    return std::clamp<int64_t>(kiv_double_to_long_sat(v), lo, hi);
}

// A 32-bit result.
inline int to_int(double v, Round rule)
{
    return int(to_whole(v, rule, INT32_MIN, INT32_MAX));
}

// A pixel coordinate for the toolkit.
inline int to_pixel(double v, Round rule)
{
    return int(to_whole(v, rule, -kPixelBound, kPixelBound));
}

// Clamps a caller's whole number to the pixel bound.
inline int clamp_pixel(int64_t v)
{
    return int(std::clamp<int64_t>(v, -kPixelBound, kPixelBound));
}

} // namespace kiv::graphics
