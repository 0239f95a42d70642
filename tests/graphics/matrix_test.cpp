// Matrices and geometry: standalone matrices, the context's user matrix and
// its inverse, the point and rectangle tests and the interface's rounding.
#include <gtest/gtest.h>

#include <kiv/kiv_jgraphics.h>

#include "graphics/context/jgraphics_internal.h"
#include "graphics/graphics_testing.h"

#include <climits>
#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEps = 1e-5; // single-precision results

struct Pt {
    double x, y;
};

// Takes x and y by value because the call transforms them in place, so a test can map the same
// point again through another matrix.
Pt mapped(const kiv_jmatrix &m, double x, double y)
{
    jgraphics_matrix_transform_point(&m, &x, &y);
    return {x, y};
}

TEST(Matrix, MultiplyAppliesTheFirstMatrixFirst)
{
    kiv_jmatrix t, s, r;
    jgraphics_matrix_init_translate(&t, 10, 0);
    jgraphics_matrix_init_scale(&s, 2, 2);
    // The product applies t and then s: (0, 0) moves to (10, 0) and doubles to (20, 0).
    jgraphics_matrix_multiply(&r, &t, &s);
    Pt p = mapped(r, 0, 0);
    EXPECT_DOUBLE_EQ(p.x, 20);
    EXPECT_DOUBLE_EQ(p.y, 0);
    // With the operands swapped, scaling leaves the origin at 0 and the offset is then added
    // unscaled, which gives 10.
    jgraphics_matrix_multiply(&r, &s, &t);
    p = mapped(r, 0, 0);
    EXPECT_DOUBLE_EQ(p.x, 10);
    EXPECT_DOUBLE_EQ(p.y, 0);
    // The result may be one of the operands.
    jgraphics_matrix_multiply(&t, &t, &s);
    // t was both an operand and the result. The answer of 20 shows that its old values were read
    // before they were overwritten.
    EXPECT_DOUBLE_EQ(mapped(t, 0, 0).x, 20);
}

TEST(Matrix, StandaloneOperationsApplyAfterTheMatrix)
{
    kiv_jmatrix m;
    jgraphics_matrix_init_scale(&m, 2, 2);
    jgraphics_matrix_translate(&m, 5, 7); // the offset is added unscaled
    EXPECT_DOUBLE_EQ(m.x0, 5);
    EXPECT_DOUBLE_EQ(m.y0, 7);
    // Scaling afterwards also scales the stored offset: x0 goes from 5 to 15 and y0 from 7 to 3.5,
    // while xx becomes 2 * 3 = 6 and yy 2 * 0.5 = 1.
    jgraphics_matrix_scale(&m, 3, 0.5);
    EXPECT_DOUBLE_EQ(m.xx, 6);
    EXPECT_DOUBLE_EQ(m.x0, 15);
    EXPECT_DOUBLE_EQ(m.yy, 1);
    EXPECT_DOUBLE_EQ(m.y0, 3.5);

    jgraphics_matrix_init_translate(&m, 1, 0);
    jgraphics_matrix_rotate(&m, kPi / 2);
    Pt p = mapped(m, 0, 0); // (1, 0) rotated a quarter turn
    EXPECT_NEAR(p.x, 0, kEps);
    EXPECT_NEAR(p.y, 1, kEps);
}

TEST(Matrix, InitKeepsDoublesAndOtherCallsRoundToSinglePrecision)
{
    kiv_jmatrix m;
    jgraphics_matrix_init(&m, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6);
    EXPECT_EQ(m.xx, 0.1);
    EXPECT_EQ(m.y0, 0.6);
    // Moving by nothing still passes the fields through float, so 0.1 comes back as double(0.1f),
    // a slightly different number. The exact EXPECT_EQ is needed to see this.
    jgraphics_matrix_translate(&m, 0, 0);
    EXPECT_EQ(m.xx, double(0.1f));
    EXPECT_EQ(m.y0, double(0.6f));

    jgraphics_matrix_init_rotate(&m, kPi / 2);
    // The cosine of a quarter turn is not quite 0 in floating point: about 6e-17 in double, but
    // about -4e-8 for a float angle. The exact comparison therefore tells the two apart.
    EXPECT_EQ(m.xx, std::cos(kPi / 2)); // double precision here
    EXPECT_EQ(m.yx, 1.0);
    EXPECT_EQ(m.xy, -1.0);
}

TEST(Matrix, InvertLeavesASingularMatrixAlone)
{
    // The determinant is 0, so there is no inverse; the matrix must come back unchanged, not
    // filled with infinities.
    kiv_jmatrix m = {0, 0, 0, 0, 0, 0};
    jgraphics_matrix_invert(&m);
    for (double v : {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0})
        EXPECT_EQ(v, 0.0);

    // This matrix sends the origin to (10, 20), so its inverse must send (10, 20) back to the
    // origin.
    jgraphics_matrix_init(&m, 2, 0, 0, 4, 10, 20);
    jgraphics_matrix_invert(&m);
    Pt p = mapped(m, 10, 20);
    EXPECT_NEAR(p.x, 0, kEps);
    EXPECT_NEAR(p.y, 0, kEps);
    EXPECT_DOUBLE_EQ(m.xx, 0.5);
    EXPECT_DOUBLE_EQ(m.yy, 0.25);
}

// Gives each test a new context, destroyed afterwards, so that no matrix carries over from one
// test to the next. The context is made from a null surface, which is enough here because the
// tests only read and change matrices.
class ContextMatrix : public ::testing::Test {
protected:
    void SetUp() override { g = jgraphics_create(nullptr); }
    void TearDown() override { jgraphics_destroy(g); }
    // Works on copies of the coordinates, so to_user can be given the result and compared with the
    // starting point.
    Pt to_path(double x, double y)
    {
        jgraphics_user_to_device(g, &x, &y);
        return {x, y};
    }
    Pt to_user(double x, double y)
    {
        jgraphics_device_to_user(g, &x, &y);
        return {x, y};
    }
    kiv_jgraphics *g = nullptr;
};

TEST_F(ContextMatrix, TranslateAppliesBeforeTheMatrixUnlikeTheStandaloneCall)
{
    jgraphics_scale(g, 2, 2);
    // The offset is taken in the user's scaled coordinates: 10 units at scale 2 move the origin by
    // 20.
    jgraphics_translate(g, 10, 0);
    Pt p = to_path(0, 0);
    EXPECT_DOUBLE_EQ(p.x, 20); // path coordinates move by 20
    EXPECT_DOUBLE_EQ(p.y, 0);
    p = to_user(20, 0);
    EXPECT_DOUBLE_EQ(p.x, 0);

    kiv_jmatrix m;
    jgraphics_matrix_init_scale(&m, 2, 2);
    // The same two steps on a standalone matrix give 10, since there the offset is added after
    // scaling.
    jgraphics_matrix_translate(&m, 10, 0);
    EXPECT_DOUBLE_EQ(mapped(m, 0, 0).x, 10);
}

TEST_F(ContextMatrix, RotateAndBack)
{
    jgraphics_rotate(g, kPi / 2);
    Pt p = to_path(1, 0);
    EXPECT_NEAR(p.x, 0, kEps);
    EXPECT_NEAR(p.y, 1, kEps);
    p = to_user(p.x, p.y);
    EXPECT_NEAR(p.x, 1, kEps);
    EXPECT_NEAR(p.y, 0, kEps);
    jgraphics_rotate(g, -kPi / 2);
    p = to_path(3, 4);
    EXPECT_NEAR(p.x, 3, kEps);
    EXPECT_NEAR(p.y, 4, kEps);
}

TEST_F(ContextMatrix, EveryCallKeepsTheInverse)
{
    kiv_jmatrix skew;
    // The determinant is 1.5 * 0.75 - 0.25 * (-0.5) = 1.25, so this skewed matrix has an inverse.
    jgraphics_matrix_init(&skew, 1.5, 0.25, -0.5, 0.75, 3, -2);
    // Gives the six calls one signature so that a single loop can run them. The lambdas capture
    // nothing, which is what lets them turn into plain function pointers; skew is handed in as an
    // argument for that reason.
    struct Step {
        const char *what;
        void (*apply)(kiv_jgraphics *, const kiv_jmatrix &);
    } steps[] = {
        {"translate", [](kiv_jgraphics *c, const kiv_jmatrix &) { jgraphics_translate(c, 7, -3); }},
        {"scale", [](kiv_jgraphics *c, const kiv_jmatrix &) { jgraphics_scale(c, 2, 0.5); }},
        {"rotate", [](kiv_jgraphics *c, const kiv_jmatrix &) { jgraphics_rotate(c, 0.7); }},
        {"transform", [](kiv_jgraphics *c, const kiv_jmatrix &m) { jgraphics_transform(c, &m); }},
        {"set", [](kiv_jgraphics *c, const kiv_jmatrix &m) { jgraphics_set_matrix(c, &m); }},
        {"identity", [](kiv_jgraphics *c, const kiv_jmatrix &) { jgraphics_identity_matrix(c); }},
    };
    for (const Step &s : steps) {
        // The context is not reset between steps, so each call works on what the earlier ones
        // left, until "set" replaces the matrix.
        s.apply(g, skew);
        Pt p = to_path(5, 9);
        Pt back = to_user(p.x, p.y);
        // The tolerance is wider than kEps because single-precision errors add up over the steps
        // and the way back.
        EXPECT_NEAR(back.x, 5, 1e-3) << s.what;
        EXPECT_NEAR(back.y, 9, 1e-3) << s.what;
    }
}

TEST_F(ContextMatrix, TransformAppliesTheGivenMatrixFirst)
{
    jgraphics_translate(g, 100, 0);
    kiv_jmatrix s;
    jgraphics_matrix_init_scale(&s, 2, 2);
    jgraphics_transform(g, &s);
    // Scaled first and then moved: 1 * 2 + 100 = 102. The other order would give 202.
    EXPECT_DOUBLE_EQ(to_path(1, 1).x, 102);
    kiv_jmatrix m;
    jgraphics_get_matrix(g, &m);
    EXPECT_DOUBLE_EQ(m.xx, 2);
    EXPECT_DOUBLE_EQ(m.x0, 100);
}

TEST_F(ContextMatrix, ScaleByZeroLeavesInfinitiesAndEverythingStaysDefined)
{
    // Scaling by zero makes a matrix without an inverse. The call still goes through, and the
    // stored inverse takes infinite factors.
    jgraphics_scale(g, 0, 0);
    kiv_graphics_test_state st;
    kiv_graphics_test_state_get(g, &st);
    EXPECT_TRUE(std::isinf(st.inverse.xx));
    EXPECT_TRUE(std::isinf(st.inverse.yy));
    Pt p = to_user(3, 4);
    EXPECT_FALSE(std::isfinite(p.x));
    EXPECT_FALSE(std::isfinite(p.y));
    // Rounding what comes back is defined and saturates.
    EXPECT_EQ(jgraphics_round(p.x), std::isnan(p.x) ? 0 : (p.x > 0 ? INT_MAX : INT_MIN));
    // The forward matrix keeps plain zeros; only the inverse holds infinities.
    kiv_jmatrix m;
    jgraphics_get_matrix(g, &m);
    EXPECT_EQ(m.xx, 0.0);
    // A later scale by zero does not fault either.
    jgraphics_scale(g, 0, 0);
    jgraphics_rotate(g, 1);
}

TEST(Geometry, PointInRectIncludesLeftAndTopEdgesOnly)
{
    // The fields are x, y, width and height, so the right edge is at 40 and the bottom edge at 60.
    // Points exactly on these are outside, while (10, 20) is inside.
    const kiv_rect r = {10, 20, 30, 40};
    struct Case {
        kiv_pt p;
        int in;
    } cases[] = {
        {{10, 20}, 1}, {{39.999, 59.999}, 1}, {{40, 30}, 0}, {{20, 60}, 0}, {{9.999, 30}, 0}, {{20, 19.999}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(jgraphics_ptinrect(&c.p, &r), c.in) << c.p.x << "," << c.p.y;
}

TEST(Geometry, RectangleTestsAnswerMinusOne)
{
    // These calls answer -1 for yes and 0 for no, so callers should test for non-zero and not
    // compare with 1.
    const kiv_rect big = {0, 0, 100, 100};
    const kiv_rect inside = {10, 10, 20, 20};
    const kiv_rect thin = {50, 10, 0, 20};
    const kiv_rect apart = {200, 200, 10, 10};
    EXPECT_EQ(jgraphics_rectintersectsrect(&big, &inside), -1);
    EXPECT_EQ(jgraphics_rectintersectsrect(&big, &apart), 0);
    // The order of the arguments matters for an empty rectangle: as the first one it meets
    // nothing, as the second it can still count as inside.
    EXPECT_EQ(jgraphics_rectintersectsrect(&thin, &big), 0); // a zero-width first rectangle
    EXPECT_EQ(jgraphics_rectintersectsrect(&big, &thin), -1); // a zero-width second one inside
    EXPECT_EQ(jgraphics_rectcontainsrect(&big, &inside), -1);
    EXPECT_EQ(jgraphics_rectcontainsrect(&big, &big), -1);
    EXPECT_EQ(jgraphics_rectcontainsrect(&inside, &big), 0);
}

TEST(Geometry, PointInRoundedRect)
{
    // The corners are 10 wide and 30 high. For (1, 12) the ellipse around (10, 30) gives 0.9
    // squared plus 0.6 squared = 1.17, which is over 1 and so outside; (9, 29) lies close to the
    // centre and is inside.
    const kiv_rect r = {0, 0, 100, 100};
    struct Case {
        kiv_pt p;
        int in;
    } cases[] = {
        {{50, 2}, 1},  // first band
        {{2, 50}, 1},  // second band (y from 30 to 70)
        {{1, 12}, 0},  // outside the rounded corner
        {{9, 29}, 1},  // inside the corner's ellipse
        {{100, 50}, 0}, // outside the rectangle
    };
    for (const Case &c : cases)
        EXPECT_EQ(jgraphics_ptinroundedrect(&c.p, &r, 10, 30), c.in) << c.p.x << "," << c.p.y;
}

TEST(Geometry, RoundingIsHalfUpAndSaturates)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Halves go up, towards positive infinity: 2.5 gives 3 but -2.5 gives -2. Values beyond the
    // int range stop at its ends, and NaN gives 0.
    struct Case {
        double v;
        int r;
    } cases[] = {
        {2.5, 3}, {-2.5, -2}, {0.49, 0}, {-0.51, -1}, {1e300, INT_MAX}, {-1e300, INT_MIN}, {inf, INT_MAX},
        {-inf, INT_MIN}, {std::nan(""), 0}, {2147483647.0, INT_MAX}, {-2147483648.0, INT_MIN},
    };
    for (const Case &c : cases)
        EXPECT_EQ(jgraphics_round(c.v), c.r) << c.v;
}

TEST(Geometry, LinesIntersect)
{
    // The start values of -1 differ from the expected crossing, so the 5s must come from the call.
    double x = -1, y = -1;
    EXPECT_NE(jgraphics_lines_intersect(0, 0, 10, 10, 0, 10, 10, 0, &x, &y), 0);
    EXPECT_NEAR(x, 5, kEps);
    EXPECT_NEAR(y, 5, kEps);
    // Extended, these two lines would meet at (0, 0), but the second piece runs only from x = 5 to
    // 6. The answer 0 shows that the segments are tested and not the endless lines.
    EXPECT_EQ(jgraphics_lines_intersect(0, 0, 1, 1, 5, 0, 6, 0, &x, &y), 0);
}

} // namespace
