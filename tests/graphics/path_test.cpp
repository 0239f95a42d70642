// The current path: building calls and the user matrix, shapes and their
// element tables, arcs against the toolkit's own arcs (angle rules, the
// user matrix, angles no loop could bring round, the cost of many arcs),
// path objects and the queries on a path.
#include <gtest/gtest.h>

#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_sysmem.h>

#include "graphics/context/jgraphics_internal.h"
#include "graphics_test_util.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace graphicstest;

constexpr double kPi = 3.141592653589793;
constexpr double kTurn = 2 * kPi;

std::vector<kiv_jpathelem> elements_of(kiv_jpath *p)
{
    kiv_jpathelem *e = nullptr;
    const kiv_int32 n = jgraphics_path_getpathelems(p, &e);
    std::vector<kiv_jpathelem> out(e, e + n);
    sysmem_freeptr(e);
    return out;
}

std::vector<kiv_jpathelem> elements_of(kiv_jgraphics *g)
{
    kiv_jpath *p = jgraphics_copy_path(g);
    std::vector<kiv_jpathelem> out = elements_of(p);
    jgraphics_path_destroy(p);
    return out;
}

std::vector<int> types_of(const std::vector<kiv_jpathelem> &e)
{
    std::vector<int> t;
    for (const kiv_jpathelem &x : e)
        t.push_back(x.type);
    return t;
}

bool same_elements(const std::vector<kiv_jpathelem> &a, const std::vector<kiv_jpathelem> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].type != b[i].type || a[i].x1 != b[i].x1 || a[i].y1 != b[i].y1 || a[i].x2 != b[i].x2 ||
            a[i].y2 != b[i].y2 || a[i].x3 != b[i].x3 || a[i].y3 != b[i].y3)
            return false;
    return true;
}

TEST(Path, BuildingCallsMapThroughTheUserMatrix)
{
    kiv_jgraphics *g = jgraphics_create(nullptr);
    jgraphics_translate(g, 10, 10);
    jgraphics_line_to(g, 5, 5); // an empty path starts at path (0, 0), not the user origin
    std::vector<kiv_jpathelem> e = elements_of(g);
    ASSERT_EQ(types_of(e), (std::vector<int>{KIV_JPATHELEM_MOVE_TO, KIV_JPATHELEM_LINE_TO}));
    EXPECT_EQ(e[0].x1, 0.0f);
    EXPECT_EQ(e[1].x1, 15.0f);
    jgraphics_identity_matrix(g);
    EXPECT_EQ(elements_of(g)[1].x1, 15.0f); // a later matrix change moves nothing

    jgraphics_new_path(g);
    jgraphics_scale(g, 2, 3);
    jgraphics_move_to(g, 10, 10);
    jgraphics_line_to(g, 50, 10);
    jgraphics_close_path(g);
    jgraphics_rel_move_to(g, 5, 5); // relative to the closed subpath's first point
    double x = 0, y = 0;
    jgraphics_get_current_point(g, &x, &y);
    EXPECT_DOUBLE_EQ(x, 15);
    EXPECT_DOUBLE_EQ(y, 15);
    jgraphics_rel_line_to(g, 1, 0);
    jgraphics_rel_curve_to(g, 1, 1, 2, 2, 3, 0);
    e = elements_of(g);
    ASSERT_EQ(types_of(e), (std::vector<int>{0, 1, 4, 0, 1, 3}));
    EXPECT_EQ(e[3].x1, 30.0f);
    EXPECT_EQ(e[3].y1, 45.0f);
    EXPECT_EQ(e[4].x1, 32.0f);
    EXPECT_EQ(e[5].x1, 34.0f);
    EXPECT_EQ(e[5].y2, 51.0f);
    EXPECT_EQ(e[5].x3, 38.0f);
    EXPECT_EQ(e[5].y3, 45.0f);
    jgraphics_get_current_point(g, nullptr, &y); // a missing out pointer is skipped
    EXPECT_DOUBLE_EQ(y, 15);
    jgraphics_new_path(g);
    EXPECT_TRUE(elements_of(g).empty());
    jgraphics_get_current_point(g, &x, &y);
    EXPECT_DOUBLE_EQ(x, 0);
    jgraphics_destroy(g);
}

TEST(Path, RectanglesAreSixElementsFromTheTopLeft)
{
    kiv_jgraphics *g = jgraphics_create(nullptr);
    jgraphics_rectangle(g, 20, 5, -10, 8);
    std::vector<kiv_jpathelem> e = elements_of(g);
    ASSERT_EQ(types_of(e), (std::vector<int>{0, 1, 1, 1, 1, 4}));
    const float corners[5][2] = {{10, 5}, {20, 5}, {20, 13}, {10, 13}, {10, 5}};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(e[i].x1, corners[i][0]) << i;
        EXPECT_EQ(e[i].y1, corners[i][1]) << i;
    }
    jgraphics_destroy(g);
}

TEST(Path, RoundedRectangles)
{
    kiv_jgraphics *g = jgraphics_create(nullptr);
    // Ovals larger than the rectangle are limited to it: an ellipse.
    jgraphics_rectangle_rounded(g, 0, 0, 100, 50, 500, 500);
    std::vector<kiv_jpathelem> e = elements_of(g);
    ASSERT_GT(e.size(), 20u);
    for (const kiv_jpathelem &p : e)
        if (p.type == KIV_JPATHELEM_LINE_TO || p.type == KIV_JPATHELEM_MOVE_TO) {
            const double dx = (p.x1 - 50) / 50.0, dy = (p.y1 - 25) / 25.0;
            EXPECT_NEAR(dx * dx + dy * dy, 1.0, 1e-3) << p.x1 << "," << p.y1;
        }
    EXPECT_EQ(e.back().type, KIV_JPATHELEM_CLOSE_PATH);

    // Both ovals 0: a plain rectangle; one of them 0: straight cut corners.
    jgraphics_new_path(g);
    jgraphics_rectangle_rounded(g, 0, 0, 100, 50, 0, 0);
    e = elements_of(g);
    EXPECT_EQ(types_of(e), (std::vector<int>{0, 1, 1, 1, 4}));
    jgraphics_new_path(g);
    jgraphics_rectangle_rounded(g, 0, 0, 100, 50, 0, 10);
    e = elements_of(g);
    ASSERT_EQ(types_of(e), (std::vector<int>{0, 1, 1, 1, 4}));
    EXPECT_EQ(e[0].y1, 5.0f);  // (x, y + ry)
    EXPECT_EQ(e[1].x1, 100.0f);
    EXPECT_EQ(e[1].y1, 0.0f);  // (x + width - rx, y): a diagonal from the start
    EXPECT_EQ(e[2].y1, 45.0f);
    jgraphics_destroy(g);
}

TEST(Path, OvalsIgnoreTheMatrixAndEllipsesDoNot)
{
    kiv_jgraphics *g = jgraphics_create(nullptr);
    jgraphics_scale(g, 2, 2);
    jgraphics_ellipse(g, 0, 0, 10, 10);
    double x1, y1, x2, y2;
    jgraphics_identity_matrix(g);
    jgraphics_fill_extents(g, &x1, &y1, &x2, &y2);
    EXPECT_NEAR(x2, 20, 0.01);
    EXPECT_NEAR(y2, 20, 0.01);
    std::vector<kiv_jpathelem> e = elements_of(g);
    EXPECT_EQ(types_of(e), (std::vector<int>{0, 3, 3, 3, 3, 4}));

    jgraphics_new_path(g);
    jgraphics_scale(g, 2, 2);
    jgraphics_oval(g, 0, 0, 10, 10);
    jgraphics_identity_matrix(g);
    jgraphics_fill_extents(g, &x1, &y1, &x2, &y2);
    EXPECT_NEAR(x1, 0, 0.01);
    EXPECT_NEAR(x2, 10, 0.01);
    e = elements_of(g);
    ASSERT_GE(e.size(), 3u);
    EXPECT_EQ(e[0].type, KIV_JPATHELEM_MOVE_TO); // the move, then the arc's own start
    EXPECT_EQ(e[1].type, KIV_JPATHELEM_MOVE_TO);
    EXPECT_EQ(e[0].x1, 5.0f);
    EXPECT_EQ(e[0].y1, 0.0f);
    jgraphics_destroy(g);
}

TEST(Path, TrianglesAndBubbles)
{
    kiv_jgraphics *g = jgraphics_create(nullptr);
    jgraphics_triangle(g, 0, 0, 10, 0, 5, 8);
    EXPECT_EQ(types_of(elements_of(g)), (std::vector<int>{0, 1, 1, 4}));

    jgraphics_new_path(g);
    jgraphics_bubble(g, 0, 16, 1, 40, 7, 0, 0, 0, 0.5, 16); // a body 1 wide adds nothing
    EXPECT_TRUE(elements_of(g).empty());

    // An arrow on each side reaches its tip; another side value draws none.
    const struct {
        int side;
        double tipx, tipy;
    } sides[] = {{0, 50, 0}, {1, -20, 40}, {2, 50, 90}, {3, 120, 40}};
    for (const auto &c : sides) {
        jgraphics_new_path(g);
        jgraphics_bubble(g, 0, 16, 100, 50, 7, c.tipx, c.tipy, c.side, 0.5, 16);
        std::vector<kiv_jpathelem> e = elements_of(g);
        ASSERT_FALSE(e.empty());
        EXPECT_EQ(e.back().type, KIV_JPATHELEM_CLOSE_PATH);
        int tips = 0;
        for (const kiv_jpathelem &p : e)
            tips += p.type == KIV_JPATHELEM_LINE_TO && p.x1 == float(c.tipx) && p.y1 == float(c.tipy);
        EXPECT_EQ(tips, 1) << c.side;
        EXPECT_EQ(jgraphics_in_fill(g, 50, 40), 1) << c.side;
    }
    jgraphics_new_path(g);
    jgraphics_bubble(g, 0, 16, 100, 50, 7, 50, 0, 9, 0.5, 16);
    double x1, y1, x2, y2;
    jgraphics_fill_extents(g, &x1, &y1, &x2, &y2);
    EXPECT_NEAR(y1, 16, 0.01); // no arrow
    jgraphics_destroy(g);
}

// The angle rules as stated, for angles where the stepping loop ends.
void stated_angles(double &a1, double &a2, bool negative)
{
    if (!negative) {
        while (a1 > a2)
            a2 += kTurn;
        if (a2 - a1 > kTurn)
            a2 = a1 + kTurn;
    } else {
        while (a2 > a1)
            a2 -= kTurn;
        if (a1 - a2 > kTurn)
            a2 = a1 - kTurn;
    }
}

// An empty path object.
kiv_jpath *empty_path()
{
    kiv_jgraphics *blank = jgraphics_create(nullptr);
    kiv_jpath *p = jgraphics_copy_path(blank);
    jgraphics_destroy(blank);
    return p;
}

// A shape the toolkit built in user coordinates on its own, through the
// context's user matrix, after the elements of the context's path, which
// stay as they are; its first `dropped` elements are left out.
std::vector<kiv_jpathelem> mapped_after(kiv_jgraphics *g, kiv_jpath *shape, size_t dropped)
{
    std::vector<kiv_jpathelem> out = elements_of(g);
    kiv_jmatrix user;
    jgraphics_get_matrix(g, &user);
    kiv_graphics_test_path_transform(shape, &user);
    const std::vector<kiv_jpathelem> added = elements_of(shape);
    if (added.size() > dropped)
        out.insert(out.end(), added.begin() + long(dropped), added.end());
    return out;
}

// The toolkit's arc built the stated way: in user coordinates on its own
// (continuing a path, after a move of its own that is dropped), mapped
// through the user matrix, after the context's path.
std::vector<kiv_jpathelem> stated_arc(kiv_jgraphics *g, double xc, double yc, double r, double a1, double a2,
                                      bool negative)
{
    stated_angles(a1, a2, negative);
    const bool empty = elements_of(g).empty();
    kiv_jpath *arc = empty_path();
    kiv_graphics_test_path_add_arc(arc, xc - r, yc - r, 2 * r, 2 * r, a1 + kPi / 2, a2 + kPi / 2, empty);
    std::vector<kiv_jpathelem> out = mapped_after(g, arc, empty ? 0 : 1);
    jgraphics_path_destroy(arc);
    return out;
}

TEST(Arc, OrdinaryAnglesGiveTheToolkitsArcByTheStatedRules)
{
    const struct {
        double a1, a2;
        bool negative;
    } cases[] = {
        {0, kPi / 2, false},  {0, -kPi / 2, false},     {1, 8, false},        {-1, 5, false},   {2, 1, false},
        {6, 0.5, false},      {-6.2, -6.3, false},      {0, 0, false},        {3, 3 + kTurn, false},
        {-kTurn, -1, false},  {0.1, -20, false},        {0, kPi / 2, true},   {kPi / 2, 0, true},
        {1, -7, true},        {-3, 2, true},            {5.5, 5.5, true},
    };
    const char *matrices[] = {"identity", "rotated", "skewed"};
    for (int m = 0; m < 3; m++)
        for (int joined = 0; joined < 2; joined++)
            for (const auto &c : cases) {
                kiv_jgraphics *g = jgraphics_create(nullptr);
                if (m == 1)
                    jgraphics_rotate(g, 0.3);
                if (m == 2) {
                    kiv_jmatrix k;
                    jgraphics_matrix_init(&k, 1.5, 0.25, -0.5, 2, 7, -3);
                    jgraphics_set_matrix(g, &k);
                }
                if (joined) {
                    jgraphics_move_to(g, 3, 4);
                    jgraphics_line_to(g, 40, 9);
                }
                const std::vector<kiv_jpathelem> want = stated_arc(g, 50, 60, 30, c.a1, c.a2, c.negative);
                if (c.negative)
                    jgraphics_arc_negative(g, 50, 60, 30, c.a1, c.a2);
                else
                    jgraphics_arc(g, 50, 60, 30, c.a1, c.a2);
                EXPECT_TRUE(same_elements(elements_of(g), want))
                    << matrices[m] << " joined " << joined << " " << c.a1 << " -> " << c.a2 << " neg " << c.negative;
                jgraphics_destroy(g);
            }
}

TEST(Arc, SpansAndJoins)
{
    kiv_jgraphics *g = jgraphics_create(nullptr);
    // angle2 = angle1 + 7 is a full circle: it ends where it starts.
    jgraphics_arc(g, 100, 100, 50, 1, 8);
    std::vector<kiv_jpathelem> e = elements_of(g);
    EXPECT_EQ(e.front().type, KIV_JPATHELEM_MOVE_TO); // an empty path: no joining line
    EXPECT_NEAR(e.front().x1, e.back().x1, 1e-3);
    EXPECT_NEAR(e.front().y1, e.back().y1, 1e-3);
    EXPECT_NEAR(e.front().x1, 100 + 50 * std::cos(1.0), 1e-3);

    // 0 to -pi/2 is three quarters, passing through the left.
    jgraphics_new_path(g);
    jgraphics_arc(g, 100, 100, 50, 0, -kPi / 2);
    e = elements_of(g);
    EXPECT_NEAR(e.front().x1, 150, 1e-3);
    EXPECT_NEAR(e.back().x1, 100, 1e-3);
    EXPECT_NEAR(e.back().y1, 50, 1e-3);
    bool left = false, top_right = false;
    for (const kiv_jpathelem &p : e) {
        left |= std::abs(p.x1 - 50) < 0.1f && std::abs(p.y1 - 100) < 1;
        top_right |= p.x1 > 110 && p.y1 < 90;
    }
    EXPECT_TRUE(left);
    EXPECT_FALSE(top_right);

    // A non-empty path is joined to the arc's start with a line.
    jgraphics_new_path(g);
    jgraphics_move_to(g, 0, 0);
    jgraphics_arc(g, 100, 100, 50, 0, kPi);
    e = elements_of(g);
    ASSERT_GE(e.size(), 2u);
    EXPECT_EQ(e[1].type, KIV_JPATHELEM_LINE_TO);
    EXPECT_NEAR(e[1].x1, 150, 1e-3);

    // Ovals and pies: the same angles in their own shapes.
    jgraphics_new_path(g);
    jgraphics_ovalarc(g, 100, 100, 80, 20, 0, kPi / 2);
    e = elements_of(g);
    EXPECT_NEAR(e.front().x1, 180, 1e-3);
    EXPECT_NEAR(e.back().y1, 120, 1e-3);
    jgraphics_new_path(g);
    jgraphics_piesegment(g, 100, 100, 50, 0, kPi / 2, 0);
    EXPECT_EQ(jgraphics_in_fill(g, 120, 120), 1);
    EXPECT_EQ(jgraphics_in_fill(g, 80, 120), 0);
    jgraphics_new_path(g);
    jgraphics_piesegment(g, 100, 100, 50, 0, 7, 0.5); // a full ring with a hole
    EXPECT_EQ(jgraphics_in_fill(g, 100, 100), 0);
    EXPECT_EQ(jgraphics_in_fill(g, 140, 100), 1);
    jgraphics_destroy(g);
}

TEST(Arc, PieSegmentsGiveTheToolkitsPie)
{
    kiv_jgraphics *g = jgraphics_create(nullptr);
    jgraphics_rotate(g, 0.4);
    jgraphics_move_to(g, 1, 2);
    jgraphics_line_to(g, 7, 3);
    kiv_jpath *pie = empty_path();
    double a1 = 2, a2 = 1;
    stated_angles(a1, a2, false);
    kiv_graphics_test_path_add_pie(pie, 70, 80, 60, 60, a1 + kPi / 2, a2 + kPi / 2, 0.25);
    const std::vector<kiv_jpathelem> want = mapped_after(g, pie, 0); // a pie starts a shape of its own
    jgraphics_piesegment(g, 100, 110, 30, 2, 1, 0.25);
    EXPECT_TRUE(same_elements(elements_of(g), want));
    jgraphics_path_destroy(pie);
    jgraphics_destroy(g);
}

// Angles no stepping loop could bring round: each call returns, and adds an
// arc of at most one turn (or nothing for an angle that is not finite).
TEST(Arc, HostileAngles)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    const struct {
        double a1, a2;
        bool negative;
        bool adds;
    } cases[] = {
        {2e6, 2e6 + 1, false, true},   {1e17, 1e17 + 1, false, true}, {0, -1e300, false, true},
        {1e300, -1e300, false, true},  {-1e308, 1e308, true, true},   {inf, 1, false, false},
        {0, inf, false, false},        {-inf, 0, true, false},        {nan, 1, false, false},
        {0, nan, true, false},         {5e15, -5e15, true, true},
    };
    for (const auto &c : cases)
        for (int pie = 0; pie < 2; pie++) {
            kiv_jgraphics *g = jgraphics_create(nullptr);
            jgraphics_rotate(g, 0.2);
            if (pie)
                jgraphics_piesegment(g, 100, 100, 50, c.a1, c.a2, 0.5);
            else if (c.negative)
                jgraphics_arc_negative(g, 100, 100, 50, c.a1, c.a2);
            else
                jgraphics_arc(g, 100, 100, 50, c.a1, c.a2);
            const size_t n = elements_of(g).size();
            if (c.adds) {
                EXPECT_GT(n, 0u) << c.a1 << " " << c.a2;
                EXPECT_LE(n, 2 * (kTurn / 0.05 + 4)) << c.a1 << " " << c.a2;
            } else {
                EXPECT_EQ(n, 0u) << c.a1 << " " << c.a2;
            }
            jgraphics_destroy(g);
        }

    // A start far out is the same arc as one whole turns nearer.
    kiv_jgraphics *g = jgraphics_create(nullptr);
    jgraphics_arc(g, 100, 100, 50, 2e6, 2e6 + 1);
    std::vector<kiv_jpathelem> far = elements_of(g);
    jgraphics_new_path(g);
    const double near = std::fmod(2e6, kTurn);
    jgraphics_arc(g, 100, 100, 50, near, near + 1);
    std::vector<kiv_jpathelem> close = elements_of(g);
    ASSERT_EQ(far.size(), close.size());
    for (size_t i = 0; i < far.size(); i++) {
        EXPECT_NEAR(far[i].x1, close[i].x1, 1e-3);
        EXPECT_NEAR(far[i].y1, close[i].y1, 1e-3);
    }
    jgraphics_destroy(g);
}

TEST(Path, ObjectsCopyAppendAndMapTwice)
{
    kiv_jgraphics *g = jgraphics_create(nullptr);
    jgraphics_translate(g, 10, 0);
    jgraphics_move_to(g, 0, 0);
    jgraphics_line_to(g, 5, 0);
    kiv_jpath *p = jgraphics_copy_path(g);
    std::vector<kiv_jpathelem> e = elements_of(p);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].x1, 10.0f);
    EXPECT_EQ(e[1].x1, 15.0f);
    jgraphics_new_path(g);
    jgraphics_append_path(g, p); // mapped a second time
    e = elements_of(g);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].x1, 20.0f);
    EXPECT_EQ(e[1].x1, 25.0f);
    jgraphics_append_path(g, nullptr);
    EXPECT_EQ(elements_of(g).size(), 2u);
    jgraphics_path_destroy(p);
    jgraphics_path_destroy(nullptr);

    // Element records: quadratic corners after rounding; nothing for nothing.
    jgraphics_identity_matrix(g);
    jgraphics_new_path(g);
    jgraphics_rectangle(g, 0, 0, 40, 40);
    jgraphics_path_roundcorners(g, 5);
    bool quad = false;
    for (const kiv_jpathelem &x : elements_of(g))
        quad |= x.type == KIV_JPATHELEM_QUAD_TO && x.x2 != 0;
    EXPECT_TRUE(quad);
    kiv_jpathelem *none = reinterpret_cast<kiv_jpathelem *>(1);
    EXPECT_EQ(jgraphics_path_getpathelems(nullptr, &none), 0);
    EXPECT_EQ(none, nullptr);
    jgraphics_new_path(g);
    p = jgraphics_copy_path(g);
    none = reinterpret_cast<kiv_jpathelem *>(1);
    EXPECT_EQ(jgraphics_path_getpathelems(p, &none), 0);
    EXPECT_EQ(none, nullptr);
    jgraphics_path_destroy(p);
    jgraphics_destroy(g);
}

TEST(Path, LengthCrossingAndStrokedOutlines)
{
    kiv_jgraphics *g = jgraphics_create(nullptr);
    jgraphics_rectangle(g, 0, 0, 10, 20);
    kiv_jpath *p = jgraphics_copy_path(g);
    EXPECT_NEAR(jpath_get_length(p), 60, 1e-4);
    EXPECT_NE(jpath_intersects_line(p, -5, 10, 5, 10), 0);
    EXPECT_EQ(jpath_intersects_line(p, 2, 2, 8, 8), 0);
    EXPECT_EQ(jpath_get_length(nullptr), 0.0);
    // points along it: the start, a corner, the middle of a side, the end beyond the length
    struct Along {
        double distance, x, y;
    };
    for (const Along &a : {Along{0, 0, 0}, Along{10, 10, 0}, Along{20, 10, 10}, Along{100, 0, 0}}) {
        double x = -1, y = -1;
        EXPECT_EQ(jpath_get_point_along(p, a.distance, &x, &y), 0);
        EXPECT_NEAR(x, a.x, 1e-4) << a.distance;
        EXPECT_NEAR(y, a.y, 1e-4) << a.distance;
    }
    double ax = -1, ay = -1;
    EXPECT_NE(jpath_get_point_along(nullptr, 5, &ax, &ay), 0);
    EXPECT_EQ(ax, 0.0);
    jgraphics_path_destroy(p);

    // Under a matrix the queries take user coordinates.
    jgraphics_new_path(g);
    jgraphics_scale(g, 2, 2);
    jgraphics_rectangle(g, 0, 0, 10, 20);
    EXPECT_EQ(jgraphics_path_intersects_line(g, -5, 10, 5, 10), 1);
    EXPECT_EQ(jgraphics_path_intersects_line(g, 2, 2, 8, 8), 0);
    EXPECT_EQ(jgraphics_in_fill(g, 8, 18), 1);
    EXPECT_EQ(jgraphics_in_fill(g, 12, 18), 0);
    double x1, y1, x2, y2;
    jgraphics_fill_extents(g, &x1, &y1, &x2, &y2);
    EXPECT_DOUBLE_EQ(x1, 0);
    EXPECT_DOUBLE_EQ(x2, 10);
    EXPECT_DOUBLE_EQ(y2, 20);
    jgraphics_destroy(g);

    // Stroked outlines: mitered, with the cap asked for.
    kiv_jgraphics *h = jgraphics_create(nullptr);
    jgraphics_move_to(h, 0, 0);
    jgraphics_line_to(h, 100, 0);
    kiv_jpath *line = jgraphics_copy_path(h);
    const struct {
        kiv_int32 cap;
        double left;
    } caps[] = {{0, 0}, {1, -5}, {2, -5}, {7, -5}};
    for (const auto &c : caps) {
        kiv_jpath *o = jpath_create_stroked(line, 10, 0, c.cap);
        ASSERT_NE(o, nullptr);
        kiv_jgraphics *m = jgraphics_create(nullptr);
        jgraphics_append_path(m, o);
        double x1, y1, x2, y2;
        jgraphics_fill_extents(m, &x1, &y1, &x2, &y2);
        EXPECT_NEAR(x1, c.left, 0.01) << c.cap;
        EXPECT_NEAR(x2, 100 - c.left, 0.01) << c.cap;
        EXPECT_NEAR(y1, -5, 0.01) << c.cap;
        EXPECT_NEAR(y2, 5, 0.01) << c.cap;
        jgraphics_destroy(m);
        jgraphics_path_destroy(o);
    }
    EXPECT_EQ(jpath_create_stroked(nullptr, 10, 0, 0), nullptr);
    jgraphics_path_destroy(line);
    jgraphics_destroy(h);
}

TEST(Path, ExtentsOfAnEmptyPath)
{
    kiv_jgraphics *g = jgraphics_create(nullptr);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    jgraphics_fill_extents(g, &x1, &y1, &x2, &y2);
    EXPECT_EQ(x1, 1e9f);
    EXPECT_EQ(y1, 1e9f);
    EXPECT_EQ(x2, -1e9f);
    EXPECT_EQ(y2, -1e9f);
    jgraphics_scale(g, 2, 2); // the corners are mapped back
    jgraphics_fill_extents(g, &x1, nullptr, &x2, nullptr);
    EXPECT_EQ(x1, 5e8f);
    EXPECT_EQ(x2, -5e8f);
    jgraphics_destroy(g);
}

// A five-pointed star crossing itself: its middle is inside under non-zero
// winding and a hole under even-odd, once a fill has applied the rule.
void star(kiv_jgraphics *g)
{
    for (int i = 0; i < 5; i++) {
        const double a = -kPi / 2 + i * 4 * kPi / 5, x = 100 + 80 * std::cos(a), y = 100 + 80 * std::sin(a);
        if (i == 0)
            jgraphics_move_to(g, x, y);
        else
            jgraphics_line_to(g, x, y);
    }
    jgraphics_close_path(g);
}

TEST(Path, EvenOddStarInFillAfterTheRuleApplies)
{
    Canvas c;
    kiv_jgraphics *g = c.g;
    star(g);
    jgraphics_set_fill_rule(g, 1);
    EXPECT_EQ(jgraphics_in_fill(g, 100, 100), 1); // not applied yet
    const double d[] = {5, 5};
    jgraphics_set_dash(g, d, 2, 0);
    jgraphics_stroke_preserve(g); // a dashed stroke leaves the rule alone
    EXPECT_EQ(jgraphics_in_fill(g, 100, 100), 1);
    jgraphics_new_path(g);
    jgraphics_set_dash(g, nullptr, 0, 0);
    star(g);
    jgraphics_fill_preserve(g);
    EXPECT_EQ(jgraphics_in_fill(g, 100, 100), 0);
    EXPECT_EQ(c.at(100, 100), 0u); // the hole is not painted
    EXPECT_EQ(c.at(100, 35), 0xFF000000u);
    EXPECT_EQ(jgraphics_in_fill(g, 100, 35), 1);
    jgraphics_set_fill_rule(g, 0);
    jgraphics_stroke_preserve(g); // an undashed stroke applies it again
    EXPECT_EQ(jgraphics_in_fill(g, 100, 100), 1);
}

} // namespace
