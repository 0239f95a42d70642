// Image resampling: the kernels and their tables, contribution weights,
// same-size passes, 1-, 2- and 3-pixel sizes, wide windows and refusals.
#include <gtest/gtest.h>

#include <kiv/kiv_console.h>
#include <kiv/kiv_resample.h>

#include "containers/resample_internal.h"
#include "kiv_test_env.h"

#include <cmath>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using kiv::resample::Contributions;

// The image owns its bytes in pixels, and desc points into that buffer. Copying the whole struct
// would leave the copy's desc on the first image's bytes, so a test that needs a changed
// descriptor copies desc alone. A row takes w * planes + pad bytes: Image(7, 5, 4, 3) has rows of
// 31 bytes and 155 bytes in all.
struct Image {
    std::vector<unsigned char> pixels;
    bitwrap_image desc{};
    Image(int w, int h, int planes = 4, int pad = 0)
    {
        pixels.assign(size_t(h) * size_t(w * planes + pad), 0);
        desc = {pixels.data(), w, h, w * planes + pad, planes, 8};
    }
    // The step between pixels is fixed at 4 bytes, so this fits only images with four 8-bit
    // planes. Rows step by rowbytes, padding included: with rows of 31 bytes, at(2, 1) is byte 31
    // + 8 = 39.
    unsigned char *at(int x, int y) { return pixels.data() + size_t(y) * size_t(desc.rowbytes) + size_t(x) * 4; }
    // Sets pixel bytes only; the padding keeps the zeros from the constructor.
    void fill(unsigned char (*f)(int x, int y, int c))
    {
        for (int y = 0; y < desc.height; y++)
            for (int x = 0; x < desc.width; x++)
                for (int c = 0; c < 4; c++)
                    at(x, y)[c] = f(x, y, c);
    }
};

struct Kernel {
    const char *name;
    bitwrap_filterfn fn;
    double support;
};

// Support is the half-width of the kernel's window in source pixels at scale 1. It is both the
// expected answer of known_support() and the width handed to contributions().
const Kernel kKernels[] = {
    {"box", bitwrap_box_filter, 0.5},           {"triangle", bitwrap_triangle_filter, 1.0},
    {"bell", bitwrap_bell_filter, 1.5},         {"bspline", bitwrap_bspline_filter, 2.0},
    {"mitchell", bitwrap_mitchell_filter, 2.0}, {"lanczos3", bitwrap_lanczos3_filter, 3.0},
    {"filter", bitwrap_filter_filter, 1.0},
};

TEST(Resample, KernelValues)
{
    struct V {
        bitwrap_filterfn fn;
        double t, value;
    };
    const double pi = 3.141592653589793;
    // The box is half open: 0.5 is inside and -0.5 outside, so a tap lying exactly between two
    // windows counts once. The other kernels are probed on both sides of zero and where their
    // pieces meet. Mitchell at 1.5 is about -0.035, a negative lobe, which is why results can
    // leave 0..255 and need clamping.
    const V values[] = {
        {bitwrap_box_filter, 0.5, 1.0},
        {bitwrap_box_filter, -0.5, 0.0},
        {bitwrap_box_filter, 0.0, 1.0},
        {bitwrap_triangle_filter, -0.25, 0.75},
        {bitwrap_triangle_filter, 1.0, 0.0},
        {bitwrap_bell_filter, 0.25, 0.6875},
        {bitwrap_bell_filter, -1.0, 0.125},
        {bitwrap_bell_filter, 1.5, 0.0},
        {bitwrap_bspline_filter, 0.0, 2.0 / 3.0},
        {bitwrap_bspline_filter, 1.0, 1.0 / 6.0},
        {bitwrap_bspline_filter, 1.5, 0.125 / 6.0},
        {bitwrap_mitchell_filter, 0.0, 8.0 / 9.0},
        {bitwrap_mitchell_filter, -1.0, 1.0 / 18.0},
        {bitwrap_mitchell_filter, 1.5, (-(7.0 / 3.0) * 3.375 + 12 * 2.25 - 30 + 32.0 / 3.0) / 6.0},
        {bitwrap_mitchell_filter, 2.0, 0.0},
        {bitwrap_lanczos3_filter, 0.0, 1.0},
        {bitwrap_lanczos3_filter, 1.0, 0.0},
        {bitwrap_lanczos3_filter, 1.5, std::sin(1.5 * pi) / (1.5 * pi) * std::sin(0.5 * pi) / (0.5 * pi)},
        {bitwrap_lanczos3_filter, 3.0, 0.0},
        {bitwrap_filter_filter, 0.5, 0.5},
        {bitwrap_filter_filter, -0.25, (0.5 - 3) * 0.0625 + 1},
    };
    for (const V &v : values)
        EXPECT_NEAR(v.fn(v.t), v.value, 1e-12) << v.t;
    EXPECT_EQ(bitwrap_filter_default(), bitwrap_mitchell_filter);
}

TEST(Resample, SampledTables)
{
    bitwrap_init();
    for (const Kernel &k : kKernels) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(kiv::resample::known_support(k.fn), k.support);
        int64_t n = 0;
        const double *t = kiv::resample::filter_table(k.fn, &n);
        ASSERT_NE(t, nullptr);
        // Tables cover t from 0 to the support in steps of 1/16384 with both ends included, hence
        // the + 1: the box has 8193 entries and lanczos3 has 49153.
        EXPECT_EQ(n, int64_t(16384 * k.support) + 1);
        // Exact comparison works because 16384 is a power of two, so i / 16384.0 has no rounding
        // error.
        for (int64_t i : {int64_t(0), int64_t(1), n / 3, n - 1})
            EXPECT_EQ(t[i], k.fn(double(i) / 16384.0));
    }
    bitwrap_free();
    // Starts at a non-zero value so that the check below proves the failed lookup itself writes 0.
    int64_t n = 5;
    EXPECT_EQ(kiv::resample::filter_table(bitwrap_box_filter, &n), nullptr);
    EXPECT_EQ(n, 0);
    // A function that is not one of the built-in kernels has no known support and answers -1. The
    // + turns the lambda into a plain function pointer.
    EXPECT_EQ(kiv::resample::known_support(+[](double t) { return t; }), -1.0);
}

// The weights of every kernel enlarging 5 -> 9 px (scale 2) and reducing
// 9 -> 5 px (scale 0.5), against the formula with mirrored indices.
TEST(Resample, ContributionWeights)
{
    for (const Kernel &k : kKernels) {
        for (auto [src, dst] : {std::pair<int, int>{5, 9}, {9, 5}}) {
            SCOPED_TRACE(std::string(k.name) + " " + std::to_string(src) + " -> " + std::to_string(dst));
            Contributions c;
            ASSERT_TRUE(kiv::resample::contributions(src, dst, k.fn, k.support, c));
            // Dividing by size - 1 puts the first and last pixels of both images on top of each
            // other: 5 -> 9 gives 8 / 4 = 2, and 9 -> 5 gives 4 / 8 = 0.5.
            const double scale = double(dst - 1) / double(src - 1);
            // When reducing, the window widens in source pixels so that no source pixel is
            // skipped: Mitchell at scale 0.5 reaches 2 / 0.5 = 4 pixels to each side.
            const double width = scale >= 1 ? k.support : k.support / scale;
            for (int x = 0; x < dst; x++) {
                const double centre = x / scale;
                // first holds dst + 1 offsets: the taps of destination pixel x are first[x] up to,
                // but not including, first[x + 1].
                int64_t t = c.first[size_t(x)];
                for (int64_t j = int64_t(std::ceil(centre - width)); j <= int64_t(std::floor(centre + width)); j++, t++) {
                    // Stops the test before index and weight are read past the run of this pixel.
                    ASSERT_LT(t, c.first[size_t(x) + 1]);
                    // The two edges mirror differently. On the left the edge pixel is not repeated
                    // (-1 reads 1), on the right it is: with src = 5, index 5 reads 4 and 6 reads
                    // 3.
                    int64_t m = j < 0 ? -j : (j >= src ? 2 * src - j - 1 : j);
                    EXPECT_EQ(c.index[size_t(t)], m);
                    // The extra factor of scale makes up for the larger number of taps when
                    // reducing; without it the weights would add up to about 1 / scale.
                    double w = scale >= 1 ? k.fn(centre - j) : k.fn((centre - j) * scale) * scale;
                    EXPECT_FLOAT_EQ(c.weight[size_t(t)], float(w));
                }
                EXPECT_EQ(t, c.first[size_t(x) + 1]);
            }
        }
    }
    // Mitchell at 5 -> 9: destination pixel 1 sits at source 0.5.
    Contributions c;
    ASSERT_TRUE(kiv::resample::contributions(5, 9, bitwrap_mitchell_filter, 2.0, c));
    // The window runs from ceil(0.5 - 2) = -1 to floor(0.5 + 2) = 2, so four taps. Tap -1 mirrors
    // to 1, and source pixel 1 then appears twice with separate weights, 1.5 and 0.5 away from the
    // centre; duplicates are not merged.
    ASSERT_EQ(c.first[2] - c.first[1], 4);
    const int32_t idx[] = {1, 0, 1, 2};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(c.index[size_t(c.first[1] + i)], idx[i]);
    EXPECT_FLOAT_EQ(c.weight[size_t(c.first[1])], float(bitwrap_mitchell_filter(1.5)));
    EXPECT_FLOAT_EQ(c.weight[size_t(c.first[1] + 1)], float(bitwrap_mitchell_filter(0.5)));
}

// Windows wider than the source mirror past the far edge; every index is
// clamped into the source.
TEST(Resample, WideWindowsStayInside)
{
    struct W {
        int src, dst;
    };
    for (const Kernel &k : kKernels) {
        // For 100 -> 2 the scale is 1/99, so Mitchell reaches 198 pixels: tap -198 mirrors to 198,
        // still outside 0..99, and has to be clamped. Sizes of 1 are included because (dst - 1) /
        // (src - 1) becomes zero or divides by zero there.
        for (W w : {W{100, 2}, W{3, 2}, W{2, 2}, W{2, 7}, W{3, 1}, W{100, 1}, W{1, 5}, W{1, 1}}) {
            SCOPED_TRACE(std::string(k.name) + " " + std::to_string(w.src) + " -> " + std::to_string(w.dst));
            Contributions c;
            ASSERT_TRUE(kiv::resample::contributions(w.src, w.dst, k.fn, k.support, c));
            ASSERT_EQ(c.first.size(), size_t(w.dst) + 1);
            for (int32_t i : c.index) {
                EXPECT_GE(i, 0);
                EXPECT_LT(i, w.src);
            }
        }
    }
}

TEST(Resample, ByteConversion)
{
    EXPECT_EQ(kiv::resample::to_byte(255.4f), 255);
    EXPECT_EQ(kiv::resample::to_byte(-3.0f), 0);
    // Halves round up, as adding 0.5 and cutting off the fraction does: 127.5 gives 128, while
    // 127.49 becomes 127.99 and gives 127.
    EXPECT_EQ(kiv::resample::to_byte(127.5f), 128);
    EXPECT_EQ(kiv::resample::to_byte(127.49f), 127);
    EXPECT_EQ(kiv::resample::to_byte(300.0f), 255);
    // NaN needs a defined answer, since converting it straight to an integer is undefined
    // behaviour in C++.
    EXPECT_EQ(kiv::resample::to_byte(std::nanf("")), 0);
}

// The same rounding on whole rows (several pixels at a time): a 1-row source
// keeps its weight of 1 vertically, so each byte is c * source.
TEST(Resample, RowRounding)
{
    struct R {
        bitwrap_filterfn f;
        double c;
    };
    // Each filter is non-zero only at t == 0, and the support passed below is 0, so every
    // destination pixel has the single horizontal weight c. The factors give halves, values above
    // 255 and values below 0.
    const R rs[] = {{+[](double t) { return t == 0 ? 0.5 : 0.0; }, 0.5},
                    {+[](double t) { return t == 0 ? 2.0 : 0.0; }, 2.0},
                    {+[](double t) { return t == 0 ? -1.0 : 0.0; }, -1.0}};
    for (const R &r : rs) {
        SCOPED_TRACE(r.c);
        Image src(5, 1), dst(5, 1);
        const unsigned char values[] = {0, 1, 2, 3, 127, 128, 254, 255, 9, 100};
        for (int i = 0; i < 20; i++)
            src.pixels[size_t(i)] = values[i % 10];
        ASSERT_EQ(bitwrap_interp(&src.desc, &dst.desc, r.f, 0.0), 0);
        for (int i = 0; i < 20; i++) {
            // With c = 0.5, source 3 gives 1.5 + 0.5 = 2. With c = 2, source 128 gives 256.5 and
            // is clamped to 255.
            double v = r.c * values[i % 10] + 0.5;
            int want = v <= 0 ? 0 : v >= 255 ? 255 : int(v);
            EXPECT_EQ(dst.pixels[size_t(i)], want) << i;
        }
    }
}

unsigned char pattern(int x, int y, int c)
{
    // The steps differ for columns, rows and channels, so a mixed-up pixel, row or channel changes
    // the byte: (1, 1, 1) gives 181, (0, 1, 1) gives 144.
    return (unsigned char)((x * 37 + y * 91 + c * 53) % 256);
}

// At scale 1 the taps fall on whole distances, where both kernels are 1 at the centre and 0
// elsewhere in the window, so each pass must return its input exactly. Rows are 31 bytes in the
// source and 36 in the destination, so each image has to be stepped by its own rowbytes.
TEST(Resample, SameSizeBoxAndTriangleCopy)
{
    for (bitwrap_filterfn f : {bitwrap_box_filter, bitwrap_triangle_filter}) {
        Image src(7, 5, 4, 3), dst(7, 5, 4, 8);
        src.fill(pattern);
        ASSERT_EQ(bitwrap_interp(&src.desc, &dst.desc, f, 0), 0);
        for (int y = 0; y < 5; y++)
            for (int x = 0; x < 7; x++)
                for (int c = 0; c < 4; c++)
                    ASSERT_EQ(dst.at(x, y)[c], src.at(x, y)[c]) << x << "," << y;
    }
}

// Mitchell at the same size: 8/9 of the pixel and 1/18 of each neighbour per
// pass, the edges mirrored (index -1 reads 1, index W reads W-1).
TEST(Resample, SameSizeMitchell)
{
    Image src(6, 4), dst(6, 4);
    src.fill(pattern);
    // The support argument of 0 does not narrow the window: a built-in kernel uses its own
    // support, otherwise the neighbours would not count here.
    ASSERT_EQ(bitwrap_interp(&src.desc, &dst.desc, bitwrap_mitchell_filter, 0), 0);
    auto at = [&](int x, int y, int c) { return double(src.at(x, y)[c]); };
    auto mx = [](int j, int n) { return j < 0 ? -j : (j >= n ? 2 * n - j - 1 : j); };
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 6; x++)
            for (int c = 0; c < 4; c++) {
                double v = 0;
                for (int dy = -1; dy <= 1; dy++) {
                    double h = 0;
                    // Three taps are enough although the support is 2, because Mitchell is 0 at a
                    // distance of 2. The weights add up to 8/9 + 2/18 = 1.
                    for (int dx = -1; dx <= 1; dx++)
                        h += (dx ? 1.0 / 18 : 8.0 / 9) * at(mx(x + dx, 6), mx(y + dy, 4), c);
                    v += (dy ? 1.0 / 18 : 8.0 / 9) * h;
                }
                v += 0.5;
                int want = v <= 0 ? 0 : v >= 255 ? 255 : int(v);
                // The expected value is worked out in double while the weights are stored as
                // float, so a sum close to a half may land one step away.
                EXPECT_NEAR(dst.at(x, y)[c], want, 1) << x << "," << y;
            }
}

// A 1-pixel source is replicated; a 3-pixel source enlarges through its pixels.
TEST(Resample, OneAndThreePixelSources)
{
    for (const Kernel &k : kKernels) {
        SCOPED_TRACE(k.name);
        Image one(1, 1), big(5, 4);
        one.fill([](int, int, int c) { return (unsigned char)(40 + c * 50); });
        // Equality is exact for every kernel, so a single source pixel must count with weight 1
        // whatever the kernel's value at the centre is.
        ASSERT_EQ(bitwrap_interp(&one.desc, &big.desc, k.fn, 0), 0);
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 5; x++)
                for (int c = 0; c < 4; c++)
                    ASSERT_EQ(big.at(x, y)[c], 40 + c * 50);
        Image row(1, 3), wide(6, 3);
        row.fill([](int, int y, int) { return (unsigned char)(y * 100); });
        ASSERT_EQ(bitwrap_interp(&row.desc, &wide.desc, k.fn, 0), 0);
        // Columns are compared with each other, not with the source, because the vertical pass
        // over three rows may still change the values.
        for (int x = 0; x < 6; x++)
            EXPECT_EQ(wide.at(x, 0)[0], wide.at(0, 0)[0]);
    }
    // Triangle 3 -> 5 px interpolates linearly between the three pixels.
    Image three(3, 1), five(5, 1);
    three.fill([](int x, int, int) { return (unsigned char)(x == 0 ? 0 : x == 1 ? 100 : 200); });
    ASSERT_EQ(bitwrap_interp(&three.desc, &five.desc, bitwrap_triangle_filter, 0), 0);
    // The scale is (5 - 1) / (3 - 1) = 2, so destination pixel 1 sits at source 0.5 and takes half
    // of 0 and half of 100, which is 50.
    const int want[] = {0, 50, 100, 150, 200};
    for (int x = 0; x < 5; x++)
        EXPECT_EQ(five.at(x, 0)[0], want[x]);
}

// 100 -> 2 px: the window (198 or 297 px) is wider than the source; so is
// the window of 3 -> 2 px, in both passes.
TEST(Resample, HundredToTwo)
{
    for (bitwrap_filterfn f : {bitwrap_mitchell_filter, bitwrap_lanczos3_filter}) {
        // For 3 -> 2 the scale is 0.5, so the windows reach 4 and 6 pixels to each side of a
        // source only 3 pixels wide.
        for (int n : {100, 3}) {
            SCOPED_TRACE(n);
            Image src(n, n), dst(2, 2);
            src.fill([](int, int, int c) { return (unsigned char)(c == 3 ? 255 : 120); });
            ASSERT_EQ(bitwrap_interp(&src.desc, &dst.desc, f, 0), 0);
            for (int y = 0; y < 2; y++)
                for (int x = 0; x < 2; x++) {
                    // Unnormalised weights: near, not at, the flat value.
                    EXPECT_NEAR(dst.at(x, y)[0], 120, 12);
                    EXPECT_GE(dst.at(x, y)[3], 235);
                }
        }
    }
}

// Sizes near the 32-bit limit are computed in 64 bits: far too many taps is
// a refusal, never an overflow or a read outside the image.
TEST(Resample, HugeSizesAreRefused)
{
    Contributions c;
    // One window here would span billions of source pixels; in the next call each window is small,
    // but about six taps for each of 2147483647 pixels is again too many.
    EXPECT_FALSE(kiv::resample::contributions(INT32_MAX, 2, bitwrap_mitchell_filter, 2.0, c));
    EXPECT_FALSE(kiv::resample::contributions(2, INT32_MAX, bitwrap_lanczos3_filter, 3.0, c));
    Image small(2, 1), dst(2, 1);
    // The copied descriptor still points at a buffer of two pixels, so the refusal has to come
    // before any pixel is touched.
    bitwrap_image huge = small.desc;
    huge.width = INT32_MAX;
    EXPECT_EQ(bitwrap_interp(&huge, &dst.desc, bitwrap_mitchell_filter, 0), -1);
    bitwrap_image wide = dst.desc;
    wide.width = INT32_MAX;
    EXPECT_EQ(bitwrap_interp(&small.desc, &wide, bitwrap_mitchell_filter, 0), -1);
}

// A 1-pixel destination samples the source centre at scale 1/W.
TEST(Resample, OnePixelDestination)
{
    Image src(4, 4), dst(1, 1);
    src.fill([](int x, int y, int) { return (unsigned char)(x * 40 + y * 10); });
    ASSERT_EQ(bitwrap_interp(&src.desc, &dst.desc, bitwrap_box_filter, 0), 0);
    // The box at scale 1/4 around 1.5 takes the whole row, weight 1/4 each.
    EXPECT_EQ(dst.at(0, 0)[0], 75);
    Contributions c;
    ASSERT_TRUE(kiv::resample::contributions(4, 1, bitwrap_box_filter, 0.5, c));
    ASSERT_EQ(c.first[1], 4);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(c.index[size_t(i)], i);
        EXPECT_FLOAT_EQ(c.weight[size_t(i)], 0.25f);
    }
}

TEST(Resample, CustomFilterUsesTheGivenSupport)
{
    // With support 1 the taps at -1, 0 and 1 each weigh 1/3, so a flat image keeps its value of
    // 90.
    auto flat = [](double t) { return std::fabs(t) <= 1.0 ? 1.0 / 3.0 : 0.0; };
    Image src(4, 4), dst(4, 4);
    src.fill([](int, int, int) { return (unsigned char)90; });
    ASSERT_EQ(bitwrap_interp(&src.desc, &dst.desc, +flat, 1.0), 0);
    EXPECT_EQ(dst.at(1, 1)[0], 90);
    // Support 0: only the centre tap, weight 1/3 in each pass.
    ASSERT_EQ(bitwrap_interp(&src.desc, &dst.desc, +flat, 0.0), 0);
    // 90 / 3 = 30 after the first pass and 30 / 3 = 10 after the second.
    EXPECT_EQ(dst.at(1, 1)[0], 10);
    EXPECT_EQ(bitwrap_interp(&src.desc, &dst.desc, +flat, -1.0), -1);
    EXPECT_EQ(bitwrap_interp(&src.desc, &dst.desc, +flat, NAN), -1);
}

TEST(Resample, RefusalsWriteNothing)
{
    Image src(4, 4), dst(3, 3);
    src.fill(pattern);
    std::fill(dst.pixels.begin(), dst.pixels.end(), 7);
    // Descriptors are passed by value, so a case can change one field freely, but their data
    // pointers still lead to dst.pixels, where any write would replace a 7.
    auto refused = [&](bitwrap_image s, bitwrap_image d, bitwrap_filterfn f) {
        EXPECT_EQ(bitwrap_interp(&s, &d, f, 0), -1);
        for (unsigned char v : dst.pixels)
            ASSERT_EQ(v, 7);
    };
    bitwrap_image s = src.desc, d = dst.desc;
    refused(s, d, nullptr);
    for (int bad : {0, -1, -5}) {
        SCOPED_TRACE(bad);
        // Starts again from the valid descriptor each time, so exactly one field is wrong in each
        // call.
        bitwrap_image t = s;
        t.width = bad;
        refused(t, d, bitwrap_box_filter);
        t = s;
        t.height = bad;
        refused(t, d, bitwrap_box_filter);
        t = d;
        t.width = bad;
        refused(s, t, bitwrap_box_filter);
        t = d;
        t.height = bad;
        refused(s, t, bitwrap_box_filter);
    }
    bitwrap_image t = s;
    t.planes = 3;
    refused(t, d, bitwrap_box_filter);
    t = d;
    t.planes = 3;
    refused(s, t, bitwrap_box_filter);
    t = d;
    t.bitsperplane = 16;
    refused(s, t, bitwrap_box_filter);
    EXPECT_EQ(bitwrap_interp(nullptr, &d, bitwrap_box_filter, 0), -1);
}

TEST(Resample, WrapGworldIsGone)
{
    kivtest::ensure_kernel();
    EXPECT_EQ(bitwrap_wrap_gworld(), -1);
    std::vector<char> buf(256);
    kiv_console_line line{};
    // Reads the newest console line, so nothing may be posted between the call above and this one.
    console_lines_get(console_lines_count() - 1, &line, buf.data(), buf.size());
    EXPECT_STREQ(buf.data(), "bitwrap_wrap_gworld: no longer supported on windows");
    EXPECT_EQ(line.kind, 3);
}

} // namespace
