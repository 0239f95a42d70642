// Resampling internals the tests look at: contribution lists, the byte
// conversion of the vertical pass and the sampled filter tables.
#pragma once

#include <kiv/kiv_resample.h>

#include <cstdint>
#include <vector>

namespace kiv::resample {

// The source pixels one destination pixel sums, with their weights.
struct Contributions {
    std::vector<int64_t> first;   // per destination pixel: index of its first tap; one extra at the end
    std::vector<int32_t> index;   // source index of each tap, always within 0..src-1
    std::vector<float> weight;
};

// The taps of every destination pixel along one axis (src, dst >= 1).
// False when memory fails.
KIV_EXPORT bool contributions(int64_t src, int64_t dst, bitwrap_filterfn filter, double support,
                              Contributions &out);

// 0.5 added, clamped to 0..255 and truncated.
KIV_EXPORT unsigned char to_byte(float v);

// The support of one of the seven kernels, or -1 for any other function.
KIV_EXPORT double known_support(bitwrap_filterfn filter);

// The sampled table of a kernel made by bitwrap_init, or null (and 0).
KIV_EXPORT const double *filter_table(bitwrap_filterfn filter, int64_t *count);

} // namespace kiv::resample
