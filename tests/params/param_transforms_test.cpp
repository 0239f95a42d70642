// The value domains of a numeric parameter: quantising, the curve and its
// inverse, normalising, and their answers for ranges of no span, reversed
// ranges, odd exponents and inputs that are not numbers.
#include <gtest/gtest.h>

#include "params/param_transforms.h"

#include <cmath>
#include <limits>

namespace {

using namespace kiv::params;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The defaults describe a straight, unstepped float range, so a test spells out just the field it
// varies. Bounds are stored as given, which is how the reversed ranges below come about.
Range R(double lo, double hi, int type = kFloat, kiv_int32 steps = 0, double e = 1)
{
    Range r;
    r.lo = lo;
    r.hi = hi;
    r.type = type;
    r.steps = steps;
    r.exponent = e;
    return r;
}

} // namespace

TEST(ParamTransforms, TheNamedCases)
{
    // An enum with bounds 0 and 2 has three items. Item 2 normalises to 2 / 2 = 1, and 0.5 comes
    // back as 0.5 * 2 = item 1.
    Range three = R(0, 2, kEnum);
    EXPECT_EQ(normalise(three, 2), 1.0);
    EXPECT_EQ(denormalise(three, 0.5), 1.0);

    // Five steps over 0..1 leave four gaps of 0.25. The input 0.3 is 1.2 gaps and rounds to 1,
    // giving 0.25; 0.4 is 1.6 gaps and rounds to 2, giving 0.5.
    Range steps = R(0, 1, kFloat, 5);
    EXPECT_DOUBLE_EQ(clamp_and_quantise(steps, 0.3), 0.25);
    EXPECT_DOUBLE_EQ(clamp_and_quantise(steps, 0.4), 0.5);

    // With exponent 2 the curve squares and its inverse takes the root. Normalising goes through
    // the inverse and denormalising through the curve, so the two pairs of checks mirror each
    // other.
    Range sq = R(0, 1, kFloat, 0, 2);
    EXPECT_DOUBLE_EQ(curve(sq, 0.5), 0.25);
    EXPECT_DOUBLE_EQ(uncurve(sq, 0.25), 0.5);
    EXPECT_DOUBLE_EQ(normalise(sq, 0.25), 0.5);
    EXPECT_DOUBLE_EQ(denormalise(sq, 0.5), 0.25);

    // Int values are rounded half away from zero
    EXPECT_EQ(liveval_of(R(0, 10, kInt), 2.5), 3.0);
    EXPECT_EQ(liveval_of(R(-10, 10, kInt), -2.5), -3.0);
    EXPECT_EQ(liveval_of(R(0, 10, kBlob), 22.5), 22.5); // data types keep v
}

TEST(ParamTransforms, EdgesGiveNumbersInRange)
{
    struct Row {
        const char *what;
        Range r;
    };
    // The bounds of the last row are 2e308 apart, more than a double can hold, so a plain hi - lo
    // would be infinite there.
    const Row rows[] = {
        {"no span", R(5, 5)},
        {"no span, Int", R(5, 5, kInt, 3)},
        {"reversed", R(10, 0)},
        {"reversed with steps", R(10, 0, kFloat, 3)},
        {"exponent 0", R(0, 1, kFloat, 0, 0)},
        {"exponent -2", R(0, 1, kFloat, 0, -2)},
        {"exponent nan", R(0, 1, kFloat, 0, kNaN)},
        {"exponent inf", R(0, 1, kFloat, 0, kInf)},
        {"steps 1", R(0, 1, kFloat, 1)},
        {"steps negative", R(0, 1, kFloat, -4)},
        {"empty enum", R(0, 0, kEnum)},
        {"huge", R(-1e308, 1e308)},
    };
    const double inputs[] = {kNaN, kInf, -kInf, -1, 0, 0.3, 0.5, 1, 5, 7, 1e300};
    for (const Row &row : rows) {
        // Two rows have lo above hi, so the outputs are checked against the sorted bounds.
        const double a = std::min(row.r.lo, row.r.hi), b = std::max(row.r.lo, row.r.hi);
        for (double v : inputs) {
            SCOPED_TRACE(::testing::Message() << row.what << " v=" << v);
            for (double out : {clamp_to(row.r, v), clamp_and_quantise(row.r, v), curve(row.r, v),
                               uncurve(row.r, v), denormalise(row.r, v), liveval_of(row.r, v)}) {
                ASSERT_FALSE(std::isnan(out));
                EXPECT_GE(out, a);
                EXPECT_LE(out, b);
            }
            double n = normalise(row.r, v);
            ASSERT_FALSE(std::isnan(n));
            EXPECT_GE(n, 0.0);
            EXPECT_LE(n, 1.0);
        }
    }
}

TEST(ParamTransforms, NoSpanAndOddExponents)
{
    Range flat = R(5, 5);
    EXPECT_EQ(normalise(flat, 5), 0.0);
    EXPECT_EQ(denormalise(flat, 0.7), 5.0);
    // The input 9 lies outside and four steps would have to share a span of 0; the single value 5
    // is the answer.
    EXPECT_EQ(clamp_and_quantise(R(5, 5, kFloat, 4), 9), 5.0);
    // not-a-number clamps to lo, infinities to the ends
    EXPECT_EQ(clamp_to(R(2, 8), kNaN), 2.0);
    EXPECT_EQ(clamp_to(R(2, 8), kInf), 8.0);
    // In a reversed range minus infinity goes to the smaller bound, which is hi here, not to lo.
    EXPECT_EQ(clamp_to(R(8, 2), -kInf), 2.0);
    // an exponent that is not above 0 or not finite counts as 1
    for (double e : {0.0, -2.0, kNaN, kInf}) {
        EXPECT_EQ(curve(R(0, 1, kFloat, 0, e), 0.5), 0.5) << e;
        EXPECT_EQ(uncurve(R(0, 1, kFloat, 0, e), 0.5), 0.5) << e;
    }
    // one step means none
    EXPECT_EQ(clamp_and_quantise(R(0, 1, kFloat, 1), 0.3), 0.3);
}

TEST(ParamTransforms, WholeNumbersSaturate)
{
    struct Row {
        double in;
        kiv_int32 out;
    };
    // Fractions are cut toward zero, unlike the rounding of liveval_of: 2.9 gives 2 and -2.9 gives
    // -2. Both int32 limits are exact as doubles, so those rows test the very edge.
    const Row rows[] = {{kNaN, 0},         {kInf, INT32_MAX},        {-kInf, INT32_MIN}, {1e20, INT32_MAX},
                        {-1e20, INT32_MIN}, {2.9, 2},                {-2.9, -2},         {2147483647.0, INT32_MAX},
                        {-2147483648.0, INT32_MIN}, {255.5, 255}};
    for (const Row &r : rows)
        EXPECT_EQ(whole32(r.in), r.out) << r.in;
    EXPECT_EQ(whole_in(1e30, 0, 256), 256);
    // Not-a-number ends on the lower bound 1 here, although whole32 answers 0 for it.
    EXPECT_EQ(whole_in(kNaN, 1, 4), 1);
}
