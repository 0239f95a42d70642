// Routing cords around boxes: the step cost the path search asks the cord
// for, and the route between two boxes with one in the way.
#include "document_test_util.h"

#include <kiv/kiv_astar.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_object.h>

#include "patcher/cords/cord_private.h"
#include "patcher/cords/cord_route.h"

#include <vector>

using namespace dtest;

namespace {

using CostFn = kiv_atom_long (*)(void *, kiv_astarnode *, kiv_atom_long, kiv_atom_long, kiv_atom_long);

// The getter fills at most 256 values and returns how many it wrote, so the resize cuts the buffer
// down to the stored list of x, y, x, y and so on.
std::vector<double> points_of(void *l)
{
    std::vector<double> v(256);
    v.resize(size_t(object_attr_getdouble_array(l, S("midpoints"), 256, v.data())));
    return v;
}

struct Route : DocTest {
    void *p = nullptr, *l = nullptr;
    // The limit is set without naming a cord, so it would outlast the test: the -1000 one test
    // sets has to be replaced here before another test asks for a route.
    void TearDown() override
    {
        cord_route_settimelimit(-1);
        if (p)
            freeobject(p);
    }
    void load(const std::vector<std::string> &boxes)
    {
        p = from_text(document_json(boxes, {line_json("src", 0, "dst", 0)}));
        ASSERT_NE(p, nullptr);
        l = jpatcher_get_firstline(p);
        ASSERT_NE(l, nullptr);
    }
};

TEST_F(Route, TheStepCostTable)
{
    load({box_json("src", "+ 1", 20, 20), box_json("dst", "+ 2", 20, 220)});
    auto cost = reinterpret_cast<CostFn>(zgetfn(l, S("movementcost")));
    ASSERT_NE(cost, nullptr);
    kiv_astar *search = astar_new(l, 1500);
    ASSERT_NE(search, nullptr);
    const kiv_rect hard{30, 30, 9, 9}, soft{0, 0, 90, 90};
    struct Case {
        const char *what;
        kiv_int32 nx, ny, ndir;  // the node
        kiv_atom_long x, y, dir; // the step
        int lists;               // 0 none, 1 soft only, 2 hard and soft
        kiv_atom_long expect;
    };
    // A step in a straight direction costs 10 and a diagonal one 14. A turn, which is a step
    // direction unlike the node's, doubles the cost, so 14 becomes 28. A soft obstacle doubles 10
    // to 20, a negative coordinate costs 100 (200 with a turn), and a hard obstacle gives 500 even
    // though the soft one covers the same place.
    const Case cases[] = {
        {"straight", 100, 100, 3, 101, 100, 3, 0, 10},
        {"diagonal", 100, 100, 4, 101, 101, 4, 0, 14},
        {"straight after a turn", 100, 100, 5, 101, 100, 3, 0, 20},
        {"diagonal after a turn", 100, 100, 3, 101, 101, 4, 0, 28},
        {"left of the origin", 0, 5, 7, -1, 5, 7, 2, 100},
        {"above the origin, after a turn", 5, 0, 7, 5, -1, 1, 0, 200},
        {"into a soft obstacle", 5, 5, 3, 6, 5, 3, 1, 20},
        {"into a hard one inside the soft one", 9, 10, 3, 10, 10, 3, 2, 500},
        {"in free space with both lists", 100, 100, 3, 101, 100, 3, 2, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.lists == 0)
            cord_route_setobstacles(l, -1, nullptr, -1, nullptr);
        else if (c.lists == 1)
            cord_route_setobstacles(l, -1, nullptr, 1, &soft);
        else
            cord_route_setobstacles(l, 1, &hard, 1, &soft);
        kiv_astarnode node{};
        node.x = c.nx;
        node.y = c.ny;
        node.direction = c.ndir;
        EXPECT_EQ(cost(search, &node, c.x, c.y, c.dir), c.expect);
    }
    // Asked with something that is not a search, the cost ignores the lists.
    kiv_astarnode node{};
    // The last case has left both lists on the cord, yet the cord itself passed as the search gets
    // the plain 10 of a straight step without a turn.
    node.x = 10;
    node.y = 10;
    node.direction = 3;
    EXPECT_EQ(cost(l, &node, 11, 10, 3), 10);
    cord_route_setobstacles(l, -1, nullptr, -1, nullptr);
    astar_free(search);
    object_free(search);
}

TEST_F(Route, AroundABoxBetweenTwoBoxes)
{
    // A wide box lies right between the outlet and the inlet.
    load({box_json("src", "+ 1", 100, 20), box_json("mid", "+ 3", 60, 100, ""), box_json("dst", "+ 2", 100, 220)});
    // The box now spans x 40 to 200 (40 + 160) and y 100 to 130 (100 + 30), the bounds the
    // crossing check below uses.
    object_attr_setdouble_array(jpatcher_getboxbyid(p, S("mid")), S("patching_rect"), 4,
                                std::vector<double>{40, 100, 160, 30}.data());
    object_method(l, S("route"));
    const std::vector<double> m = points_of(l);
    ASSERT_GE(m.size(), 4u);
    ASSERT_EQ(m.size() % 2, 0u);
    double sx = 0, sy = 0, ex = 0, ey = 0;
    jpatchline_calcstartpoint(l, &sx, &sy);
    jpatchline_calcendpoint(l, &ex, &ey);
    EXPECT_EQ(m.front(), sx);
    EXPECT_EQ(m[m.size() - 2], ex);
    // Every segment between the points keeps clear of the box in the way.
    std::vector<std::pair<double, double>> pts{{sx, sy}};
    for (size_t i = 0; i < m.size(); i += 2)
        pts.push_back({m[i], m[i + 1]});
    pts.push_back({ex, ey});
    for (size_t i = 0; i + 1 < pts.size(); i++) {
        const double x0 = std::min(pts[i].first, pts[i + 1].first), x1 = std::max(pts[i].first, pts[i + 1].first);
        const double y0 = std::min(pts[i].second, pts[i + 1].second), y1 = std::max(pts[i].second, pts[i + 1].second);
        // The segment's bounding rectangle is compared, which is exact for level and upright
        // segments and stricter for slanted ones. The comparisons are strict, so a segment running
        // along an edge, say at x 200, does not count as crossing.
        const bool crosses = x0 < 200 && x1 > 40 && y0 < 130 && y1 > 100;
        EXPECT_FALSE(crosses) << "segment " << i << ": " << x0 << "," << y0 << " - " << x1 << "," << y1;
    }
}

TEST_F(Route, AnExhaustedTimeLimitFallsBackToLineup)
{
    load({box_json("src", "+ 1", 100, 20), box_json("dst", "+ 2", 100, 220)});
    object_method(l, S("lineup"));
    const std::vector<double> lined = points_of(l);
    // The points are emptied first, so that a match afterwards comes from what the route call
    // stored and not from the lineup before it.
    object_attr_setdouble_array(l, S("midpoints"), 0, nullptr);
    cord_route_settimelimit(-1000);
    object_method(l, S("route"));
    EXPECT_EQ(points_of(l), lined);
}

} // namespace
