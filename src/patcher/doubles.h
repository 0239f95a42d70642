// Points, sizes, rectangles and colours as plain runs of doubles, for the
// code that moves them into atoms and out again.
#pragma once

#include <cstring>

template <class T>
constexpr int kiv_double_fields()
{
    static_assert(sizeof(T) % sizeof(double) == 0 && sizeof(T) <= 4 * sizeof(double));
    return int(sizeof(T) / sizeof(double));
}

template <class T>
void kiv_to_doubles(const T &in, double *v)
{
    std::memcpy(v, &in, sizeof(T));
}

template <class T>
void kiv_from_doubles(const double *v, T &out)
{
    std::memcpy(&out, v, sizeof(T));
}
