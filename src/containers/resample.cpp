// Image resampling with a separable filter: per destination column (then row)
// a list of source taps and weights is computed once; the horizontal pass sums
// taps of each source row into a float image of w x H pixels, the vertical
// pass sums rows of that image into the destination.
//
// Every tap index lies in 0..size-1: indices outside the source are mirrored
// once (-j, or 2W - j - 1) and then clamped, since a window wider than the
// source mirrors past the far edge. A 1-pixel source is replicated (one tap of
// weight 1); a 1-pixel destination samples the source centre at scale 1/W.
#include <kiv/kiv_post.h>
#include <kiv/kiv_resample.h>

#include "containers/resample_internal.h"

#include <cmath>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace {

// Resizes four-channel images through bitwrap_interp, which does its checks and allocations first
// and touches the destination in the last step. contributions turns two sizes and a filter into
// tap lists; horizontal and vertical just replay those lists, and bytes_of rounds the sums.
// contributions calls the filter function itself, so resampling needs no earlier bitwrap_init. The
// state shared between calls is g_tables, filled by bitwrap_init, dropped by bitwrap_free and read
// through filter_table, under one mutex.
constexpr double kPi = 3.141592653589793;
constexpr double kTableSamples = 16384.0;
// Taps per axis beyond this are refused as a failed allocation.
constexpr int64_t kMaxTaps = int64_t(1) << 28;

double sinc(double x)
{
    // 0 / 0 would give NaN here, and the lanczos kernel asks for this very point whenever a tap
    // sits exactly on the centre.
    if (x == 0.0)
        return 1.0;
    x *= kPi;
    return std::sin(x) / x;
}

struct KnownFilter {
    bitwrap_filterfn fn;
    double support;
};

// The position in this list is also the index into g_tables: bitwrap_init and filter_table use one
// i for both, so an added kernel needs a larger g_tables as well.
const KnownFilter *known_filters(size_t *count)
{
    static const KnownFilter s_filters[] = {
        {bitwrap_lanczos3_filter, 3.0}, {bitwrap_mitchell_filter, 2.0}, {bitwrap_bspline_filter, 2.0},
        {bitwrap_bell_filter, 1.5},     {bitwrap_triangle_filter, 1.0}, {bitwrap_box_filter, 0.5},
        {bitwrap_filter_filter, 1.0},
    };
    *count = sizeof(s_filters) / sizeof(s_filters[0]);
    return s_filters;
}

struct Table {
    double *samples = nullptr;
    int64_t count = 0;
};

std::mutex g_tables_lock;
Table g_tables[7];

// One more than the number of steps, so that t = support has an entry too: support 3 gives 3 *
// 16384 + 1 = 49153.
int64_t table_count(double support)
{
    return int64_t(kTableSamples * support) + 1;
}

// A sampled table of the filter, or null when the support is unusable or memory fails.
double *make_table(bitwrap_filterfn filter, double support, int64_t *count)
{
    // The size test has to precede table_count, because converting a double that int64_t can't
    // hold is undefined. With 2^28 as the limit, a support of 16384 or more is refused.
    if (!std::isfinite(support) || support < 0.0 || kTableSamples * support >= double(kMaxTaps))
        return nullptr;
    int64_t n = table_count(support);
    auto *t = new (std::nothrow) double[size_t(n)];
    if (!t)
        return nullptr;
    for (int64_t i = 0; i < n; i++)
        t[i] = filter(double(i) / kTableSamples);
    *count = n;
    return t;
}

// 0.5 added, clamped to 0..255 (NaN to 0), truncated.
inline unsigned char byte_of(float v)
{
    v += 0.5f;
    // NaN fails this test and becomes 0; written as v < 0 ? 0 : v it would pass through and end as
    // 255 on the next line.
    v = v > 0.0f ? v : 0.0f;
    v = v < 255.0f ? v : 255.0f;
    return static_cast<unsigned char>(v);
}

// Examples with n = 4: -1 gives 1, 4 gives 3 and 5 gives 2, so the low side skips the edge pixel
// and the high side repeats it. 9 gives 8 - 9 - 1 = -2, which is then clamped to 0; -6 gives 6,
// clamped to 3.
int64_t mirror_clamp(int64_t j, int64_t n)
{
    if (j < 0)
        j = -j;
    else if (j >= n)
        j = 2 * n - j - 1;
    if (j < 0)
        return 0;
    if (j >= n)
        return n - 1;
    return j;
}

// Four channels of one pixel, summed together.
typedef float v4f __attribute__((vector_size(16)));
typedef unsigned char v4u8 __attribute__((vector_size(4)));

// One source row of bytes as float pixels.
void widen_row(const unsigned char *sp, int64_t W, v4f *row)
{
    int64_t k = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    // Each round loads 16 bytes, so the bound k + 4 <= W keeps the load inside the row's pixels.
    // The loop below does the up to three pixels left, or the whole row without SSE2.
    for (; k + 4 <= W; k += 4) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(sp + 4 * k));
        const __m128i lo = _mm_unpacklo_epi8(b, zero), hi = _mm_unpackhi_epi8(b, zero);
        const __m128 p[4] = {_mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero)), _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero)),
                             _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero)), _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero))};
        std::memcpy(row + k, p, sizeof p);
    }
#endif
    for (; k < W; k++) {
        v4u8 px;
        std::memcpy(&px, sp + 4 * k, sizeof px);
        row[k] = __builtin_convertvector(px, v4f);
    }
}

// Horizontal pass: every source row into w float pixels of the intermediate image.
void horizontal(const bitwrap_image *src, int64_t w, const kiv::resample::Contributions &cx, float *tmp,
                v4f *row)
{
    const int64_t W = src->width;
    for (int64_t y = 0; y < src->height; y++) {
        const unsigned char *sp = src->data + y * int64_t(src->rowbytes);
        widen_row(sp, W, row);
        float *out = tmp + y * w * 4;
        for (int64_t x = 0; x < w; x++) {
            v4f a = {0, 0, 0, 0};
            int64_t t = cx.first[size_t(x)];
            const int64_t end = cx.first[size_t(x) + 1];
            const int32_t *ix = cx.index.data();
            const float *wt = cx.weight.data();
            for (; t + 4 <= end; t += 4) {
                a += wt[t] * row[ix[t]];
                a += wt[t + 1] * row[ix[t + 1]];
                a += wt[t + 2] * row[ix[t + 2]];
                a += wt[t + 3] * row[ix[t + 3]];
            }
            for (; t < end; t++)
                a += wt[t] * row[ix[t]];
            std::memcpy(out + x * 4, &a, sizeof a);
        }
    }
}

// byte_of over n values.
void bytes_of(const float *v, int64_t n, unsigned char *out)
{
    int64_t k = 0;
#ifdef __SSE2__
    const __m128 half = _mm_set1_ps(0.5f), zero = _mm_setzero_ps(), top = _mm_set1_ps(255.0f);
    for (; k + 8 <= n; k += 8) {
        // max(x, 0) gives 0 for NaN as well.
        __m128 a = _mm_min_ps(_mm_max_ps(_mm_add_ps(_mm_loadu_ps(v + k), half), zero), top);
        __m128 b = _mm_min_ps(_mm_max_ps(_mm_add_ps(_mm_loadu_ps(v + k + 4), half), zero), top);
        // The values are within 0..255 by now, so neither packing step saturates. w goes in twice
        // because only the low 8 bytes of the result are stored.
        __m128i w = _mm_packs_epi32(_mm_cvttps_epi32(a), _mm_cvttps_epi32(b));
        __m128i bytes = _mm_packus_epi16(w, w);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + k), bytes);
    }
#endif
    for (; k < n; k++)
        out[k] = byte_of(v[k]);
}

// Vertical pass: for each destination row, the weighted rows of the
// intermediate image summed in tap order, then written as bytes.
void vertical(const float *tmp, int64_t w, const kiv::resample::Contributions &cy, bitwrap_image *dst,
              float *acc)
{
    const int64_t n = w * 4;
    for (int64_t y = 0; y < dst->height; y++) {
        // acc is one buffer reused for each destination row, so it has to start from zero; a row
        // with no taps comes out as zero bytes.
        for (int64_t k = 0; k < n; k++)
            acc[k] = 0.0f;
        int64_t t = cy.first[size_t(y)];
        const int64_t end = cy.first[size_t(y) + 1];
        for (; t + 4 <= end; t += 4) {
            const float w0 = cy.weight[size_t(t)], w1 = cy.weight[size_t(t) + 1];
            const float w2 = cy.weight[size_t(t) + 2], w3 = cy.weight[size_t(t) + 3];
            const float *r0 = tmp + int64_t(cy.index[size_t(t)]) * n;
            const float *r1 = tmp + int64_t(cy.index[size_t(t) + 1]) * n;
            const float *r2 = tmp + int64_t(cy.index[size_t(t) + 2]) * n;
            const float *r3 = tmp + int64_t(cy.index[size_t(t) + 3]) * n;
            for (int64_t k = 0; k < n; k++) {
                float a = acc[k];
                a += w0 * r0[k];
                a += w1 * r1[k];
                a += w2 * r2[k];
                a += w3 * r3[k];
                acc[k] = a;
            }
        }
        for (; t < end; t++) {
            const float wt = cy.weight[size_t(t)];
            const float *r = tmp + int64_t(cy.index[size_t(t)]) * n;
            for (int64_t k = 0; k < n; k++)
                acc[k] += wt * r[k];
        }
        bytes_of(acc, n, dst->data + y * int64_t(dst->rowbytes));
    }
}

} // namespace

namespace kiv::resample {

// Fills out for one axis, replacing what it held. After true, the taps of pixel x run from
// first[x] up to but not including first[x + 1]; after false, out may be half built and must not
// be used.
KIV_EXPORT bool contributions(int64_t src, int64_t dst, bitwrap_filterfn filter, double support,
                              Contributions &out)
{
    if (src < 1 || dst < 1 || !filter || !std::isfinite(support) || support < 0.0)
        return false;
    // Needed for the one-pixel source below, which returns before the total number of taps is
    // checked.
    if (dst >= kMaxTaps)
        return false;
    try {
        out.index.clear();
        out.weight.clear();
        if (src == 1) {
            out.first.assign(size_t(dst) + 1, 0);
            out.index.assign(size_t(dst), 0);
            out.weight.assign(size_t(dst), 1.0f);
            for (int64_t x = 0; x <= dst; x++)
                out.first[size_t(x)] = x;
            return true;
        }
        const bool single = dst == 1;
        // End pixels map onto end pixels: from 4 to 7 pixels the scale is 6 / 3 = 2, so
        // destination pixel 6 is centred on source pixel 3. A single destination pixel is split
        // off, as its scale would be 0 and is divided by below.
        const double scale = single ? 1.0 / double(src) : double(dst - 1) / double(src - 1);
        const bool enlarging = scale >= 1.0;
        // When shrinking, the window widens to take in the source pixels between two destination
        // pixels. With the triangle filter from 7 to 4 pixels, scale is 0.5 and width 2; pixel 1
        // (centre 2) gets taps 0 to 4 with weights 0, 0.25, 0.5, 0.25, 0.
        const double width = enlarging ? support : support / scale;
        const double span = std::floor(2.0 * width) + 1.0;
        // A window of length 2 * width holds at most span whole numbers, so span * dst bounds the
        // tap count. As a negated less-than, the test also refuses infinity and NaN.
        if (!(span * double(dst) < double(kMaxTaps)))
            return false;
        out.first.assign(size_t(dst) + 1, 0);
        out.index.reserve(size_t(span * double(dst)));
        out.weight.reserve(size_t(span * double(dst)));
        for (int64_t x = 0; x < dst; x++) {
            out.first[size_t(x)] = int64_t(out.index.size());
            const double centre = single ? double(src - 1) / 2.0 : double(x) / scale;
            const auto lo = int64_t(std::ceil(centre - width));
            const auto hi = int64_t(std::floor(centre + width));
            for (int64_t j = lo; j <= hi; j++) {
                double wt = enlarging ? filter(centre - double(j))
                                      : filter((centre - double(j)) * scale) * scale;
                // The weight belongs to the unmirrored j, so two taps of one pixel may carry the
                // same index, and both count.
                out.index.push_back(int32_t(mirror_clamp(j, src)));
                out.weight.push_back(float(wt));
            }
        }
        out.first[size_t(dst)] = int64_t(out.index.size());
        return true;
    } catch (...) {
        return false;
    }
}

KIV_EXPORT unsigned char to_byte(float v)
{
    return byte_of(v);
}

KIV_EXPORT double known_support(bitwrap_filterfn filter)
{
    size_t n = 0;
    const KnownFilter *k = known_filters(&n);
    for (size_t i = 0; i < n; i++)
        if (k[i].fn == filter)
            return k[i].support;
    return -1.0;
}

// The pointer leads into the shared table and outlives the lock, so it is good only until the next
// bitwrap_free.
KIV_EXPORT const double *filter_table(bitwrap_filterfn filter, int64_t *count)
{
    std::lock_guard<std::mutex> lock(g_tables_lock);
    size_t n = 0;
    const KnownFilter *k = known_filters(&n);
    for (size_t i = 0; i < n; i++) {
        if (k[i].fn == filter && g_tables[i].samples) {
            *count = g_tables[i].count;
            return g_tables[i].samples;
        }
    }
    *count = 0;
    return nullptr;
}

} // namespace kiv::resample

// Open at -0.5 and closed at 0.5, so a centre halfway between two taps picks one of them: for
// centre 1.5, tap 1 has t = 0.5 and counts, tap 2 has t = -0.5 and does not.
extern "C" KIV_EXPORT double bitwrap_box_filter(double t)
{
    return (t > -0.5 && t <= 0.5) ? 1.0 : 0.0;
}

extern "C" KIV_EXPORT double bitwrap_triangle_filter(double t)
{
    const double u = std::fabs(t);
    return u < 1.0 ? 1.0 - u : 0.0;
}

extern "C" KIV_EXPORT double bitwrap_bell_filter(double t)
{
    const double u = std::fabs(t);
    if (u < 0.5)
        return 0.75 - u * u;
    if (u < 1.5) {
        const double d = u - 1.5;
        return 0.5 * d * d;
    }
    return 0.0;
}

extern "C" KIV_EXPORT double bitwrap_bspline_filter(double t)
{
    const double u = std::fabs(t);
    if (u < 1.0)
        return 0.5 * u * u * u - u * u + 2.0 / 3.0;
    if (u < 2.0) {
        const double d = 2.0 - u;
        return d * d * d / 6.0;
    }
    return 0.0;
}

// Two cubics that meet at u = 1 with the value 1/18. The outer one dips below zero, to about
// -0.035 at u = 1.5, so sums can leave 0..255 and depend on the clamp in bytes_of.
extern "C" KIV_EXPORT double bitwrap_mitchell_filter(double t)
{
    const double u = std::fabs(t);
    const double u2 = u * u;
    const double u3 = u2 * u;
    if (u < 1.0)
        return (7.0 * u3 - 12.0 * u2 + 16.0 / 3.0) / 6.0;
    if (u < 2.0)
        return (-(7.0 / 3.0) * u3 + 12.0 * u2 - 20.0 * u + 32.0 / 3.0) / 6.0;
    return 0.0;
}

extern "C" KIV_EXPORT double bitwrap_lanczos3_filter(double t)
{
    const double u = std::fabs(t);
    return u < 3.0 ? sinc(u) * sinc(u / 3.0) : 0.0;
}

extern "C" KIV_EXPORT double bitwrap_filter_filter(double t)
{
    const double u = std::fabs(t);
    return u < 1.0 ? (2.0 * u - 3.0) * u * u + 1.0 : 0.0;
}

extern "C" KIV_EXPORT kiv_err bitwrap_interp(const bitwrap_image *src, bitwrap_image *dst, bitwrap_filterfn filter,
                                             double support)
{
    if (!src || !dst || !filter || !src->data || !dst->data)
        return KIV_ERR_GENERIC;
    if (src->planes != dst->planes || src->bitsperplane != dst->bitsperplane || src->planes != 4)
        return KIV_ERR_GENERIC;
    if (src->width <= 0 || src->height <= 0 || dst->width <= 0 || dst->height <= 0)
        return KIV_ERR_GENERIC;

    // For one of the seven kernels the listed support is used and the caller's is ignored; the
    // argument counts only for a function of the caller's own.
    double s = kiv::resample::known_support(filter);
    if (s < 0.0) {
        // Any other filter: its support is the caller's, sampled as the kernels are.
        int64_t n = 0;
        std::unique_ptr<double[]> table(make_table(filter, support, &n));
        if (!table)
            return KIV_ERR_GENERIC;
        s = support;
    }

    const int64_t W = src->width, H = src->height, w = dst->width;
    kiv::resample::Contributions cx, cy;
    if (!kiv::resample::contributions(W, w, filter, s, cx) ||
        !kiv::resample::contributions(H, dst->height, filter, s, cy))
        return KIV_ERR_GENERIC;

    int64_t cells = 0;
    if (__builtin_mul_overflow(w, H * 4, &cells) || cells > int64_t(SIZE_MAX / sizeof(float)))
        return KIV_ERR_GENERIC;
    std::unique_ptr<float[]> tmp(new (std::nothrow) float[size_t(cells)]);
    std::unique_ptr<v4f[]> row(new (std::nothrow) v4f[size_t(W)]);
    std::unique_ptr<float[]> acc(new (std::nothrow) float[size_t(w * 4)]);
    if (!tmp || !row || !acc)
        return KIV_ERR_GENERIC;
    // src has been read in full before vertical writes the first byte of dst. The error returns
    // are all above, so a failed call leaves the pixels of dst unchanged.
    horizontal(src, w, cx, tmp.get(), row.get());
    vertical(tmp.get(), w, cy, dst, acc.get());
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT bitwrap_filterfn bitwrap_filter_default(void)
{
    return bitwrap_mitchell_filter;
}

extern "C" KIV_EXPORT kiv_err bitwrap_wrap_gworld(void)
{
    post_bug("bitwrap_wrap_gworld: no longer supported on windows");
    return KIV_ERR_GENERIC;
}

extern "C" KIV_EXPORT void bitwrap_free(void)
{
    // Must not run while a caller still reads a table from filter_table. Resetting the entries
    // lets bitwrap_init sample them again.
    std::lock_guard<std::mutex> lock(g_tables_lock);
    for (Table &t : g_tables) {
        delete[] t.samples;
        t = Table{};
    }
}

// Samples the seven kernels into their tables (once; again after bitwrap_free).
extern "C" KIV_EXPORT void bitwrap_init(void)
{
    std::lock_guard<std::mutex> lock(g_tables_lock);
    size_t n = 0;
    const KnownFilter *k = known_filters(&n);
    for (size_t i = 0; i < n; i++) {
        // A table already there is kept, so pointers from filter_table survive a repeated
        // bitwrap_init.
        if (g_tables[i].samples)
            continue;
        int64_t count = 0;
        g_tables[i].samples = make_table(k[i].fn, k[i].support, &count);
        // After a failed make_table the entry stays null with count 0, and a later call tries it
        // again.
        g_tables[i].count = g_tables[i].samples ? count : 0;
    }
}
