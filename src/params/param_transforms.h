// The value domains of a numeric parameter as pure functions: clamping,
// quantising, the exponent curve and its inverse, normalising, and the
// saturating conversion of doubles to whole numbers that every parameter
// setting read as a whole number goes through.
#pragma once

#include <kiv/kiv_types.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kiv::params {

// Parameter type codes.
enum : int { kFloat = 0, kInt = 1, kEnum = 2, kBlob = 3, kFile = 4 };

inline bool is_numeric(int type)
{
    return type >= kFloat && type <= kEnum;
}

// A double as a whole number: cut toward zero, saturated at the 32-bit
// limits; not-a-number gives 0.
inline kiv_int32 whole32(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return kiv_int32(v);
}

// The same clamped into [lo, hi] (lo <= hi).
inline kiv_int32 whole_in(double v, kiv_int32 lo, kiv_int32 hi)
{
    return std::clamp(whole32(v), lo, hi);
}

// Rounded half away from zero, kept as a double (not-a-number stays).
inline double round_half_away(double v)
{
    return std::round(v);
}

// What the transforms need of a record: the range (for Enum 0 and n - 1),
// the type, the step count and the curve exponent.
struct Range {
    double lo = 0;
    double hi = 127;
    int type = kFloat;
    kiv_int32 steps = 0;
    double exponent = 1;
};

// An exponent that is not finite or not above 0 counts as 1.
inline double exponent_of(const Range &r)
{
    return std::isfinite(r.exponent) && r.exponent > 0 ? r.exponent : 1.0;
}

inline double span_of(const Range &r)
{
    double s = r.hi - r.lo;
    return std::isfinite(s) ? s : 0.0;
}

// v within the range whichever way round its ends are; not-a-number gives lo.
inline double clamp_to(const Range &r, double v)
{
    if (std::isnan(v))
        return std::isnan(r.lo) ? 0.0 : r.lo;
    double a = std::min(r.lo, r.hi), b = std::max(r.lo, r.hi);
    if (std::isnan(a) || std::isnan(b))
        return v;
    return std::clamp(v, a, b);
}

// Clamped, then for a non-Enum type with two steps or more snapped to the
// nearest step.
inline double clamp_and_quantise(const Range &r, double v)
{
    v = clamp_to(r, v);
    double span = span_of(r);
    if (r.type == kEnum || r.steps < 2 || span == 0)
        return v;
    double step = span / double(r.steps - 1);
    double k = round_half_away((v - r.lo) / step);
    return clamp_to(r, r.lo + k * step);
}

// Linear to value.
inline double curve(const Range &r, double l)
{
    l = clamp_to(r, l);
    double e = exponent_of(r), span = span_of(r);
    if (e == 1 || span == 0)
        return l;
    return clamp_to(r, r.lo + span * std::pow((l - r.lo) / span, e));
}

// Value to linear.
inline double uncurve(const Range &r, double v)
{
    v = clamp_to(r, v);
    double e = exponent_of(r), span = span_of(r);
    if (e == 1 || span == 0)
        return v;
    return clamp_to(r, r.lo + span * std::pow((v - r.lo) / span, 1 / e));
}

// Value to 0 .. 1; 0 for a range of no span.
inline double normalise(const Range &r, double v)
{
    double span = span_of(r);
    if (span == 0)
        return 0;
    return std::clamp((uncurve(r, v) - r.lo) / span, 0.0, 1.0);
}

// 0 .. 1 to value, rounded for a non-Float type; lo for a range of no span.
inline double denormalise(const Range &r, double n)
{
    n = std::isnan(n) ? 0.0 : std::clamp(n, 0.0, 1.0);
    double span = span_of(r);
    double v = span == 0 ? clamp_to(r, r.lo) : curve(r, span * n + r.lo);
    return r.type == kFloat ? v : round_half_away(v);
}

// The linear value a record keeps for v: clamped and quantised, rounded
// unless Float; a data type keeps v as it is.
inline double liveval_of(const Range &r, double v)
{
    if (!is_numeric(r.type))
        return v;
    v = clamp_and_quantise(r, v);
    return r.type == kFloat ? v : round_half_away(v);
}

} // namespace kiv::params
