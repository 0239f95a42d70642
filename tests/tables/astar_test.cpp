// A* search: cheapest paths around walls, eight directions, time limits.
#include <gtest/gtest.h>

#include <kiv/kiv_astar.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kiv_test_env.h"

#include <set>
#include <utility>
#include <vector>

namespace {

// An owner whose "movementcost" makes the cells of its wall very dear.
struct WallOwner {
    kiv_object ob;
};

// Both globals outlive a test, so SetUp must reset them. Cells must be inserted before
// astar_search runs, because wall_cost looks them up during the search.
std::set<std::pair<kiv_int32, kiv_int32>> g_wall;
int g_cost_calls = 0;

// The owner, the node and the given cost are ignored; the answer depends on the cell alone. A wall
// cell is dear, not forbidden: one costs 100000 where a free cell costs 10, so any detour of fewer
// than 10000 free cells is cheaper than crossing.
kiv_atom_long wall_cost(void *, kiv_astarnode *, kiv_atom_long x, kiv_atom_long y, kiv_atom_long)
{
    g_cost_calls++;
    return g_wall.count({kiv_int32(x), kiv_int32(y)}) ? 100000 : 10;
}

kiv_class *wall_class()
{
    // The static is filled on the first call only, so the class name is registered once however
    // many tests ask for it.
    static kiv_class *c = [] {
        kiv_class *k = class_new("astar_wall_owner", nullptr, nullptr, sizeof(WallOwner), nullptr, 0);
        // The cast drops wall_cost's signature, so the compiler cannot check that its parameters
        // match what the search passes under this name.
        class_addmethod(k, reinterpret_cast<kiv_method>(wall_cost), "movementcost", KIV_A_CANT, 0);
        return k;
    }();
    return c;
}

// Copies the path into pairs. The array holds x and y in turn, 2 * n numbers for n cells: with n =
// 4 the last cell is read from p[6] and p[7]. A failed astar_getpath gives an empty vector, so
// callers must test for that before using front() or back().
std::vector<std::pair<kiv_int32, kiv_int32>> path_of(kiv_astar *s)
{
    kiv_int32 n = 0;
    kiv_int32 *p = nullptr;
    std::vector<std::pair<kiv_int32, kiv_int32>> out;
    if (astar_getpath(s, &n, &p) != 0)
        return out;
    for (kiv_int32 i = 0; i < n; i++)
        out.emplace_back(p[2 * i], p[2 * i + 1]);
    // The array belongs to the caller once astar_getpath succeeds.
    sysmem_freeptr(p);
    return out;
}

class AStar : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        g_wall.clear();
        g_cost_calls = 0;
    }
};

TEST_F(AStar, StraightMovesGoRoundAWallByTheCheapestPath)
{
    // a wall at x = 2 from y = -1 to y = 3 between (0,0) and (4,0)
    for (kiv_int32 y = -1; y <= 3; y++)
        g_wall.insert({2, y});
    auto *owner = static_cast<WallOwner *>(object_alloc(wall_class()));
    // The second argument is the time limit; here it is large enough not to end the search.
    kiv_astar *s = astar_new(owner, 100000);
    astar_setstraightmoves(s, 1);
    ASSERT_EQ(astar_search(s, 0, 0, 4, 0), 0);
    const auto path = path_of(s);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), std::make_pair(0, 0));
    EXPECT_EQ(path.back(), std::make_pair(4, 0));
    long cost = 0;
    for (size_t i = 1; i < path.size(); i++) {
        const int dx = std::abs(path[i].first - path[i - 1].first), dy = std::abs(path[i].second - path[i - 1].second);
        EXPECT_EQ(dx + dy, 1) << "only straight steps";
        EXPECT_EQ(g_wall.count(path[i]), 0u) << "through the wall";
        // Every step but the one into the goal adds 10. Nine cells make eight steps, so the sum is
        // 7 * 10 = 70, which must equal the goal's g. Going round the lower end, at y = 4, would
        // take 4 + 4 + 4 = 12 steps.
        if (i + 1 < path.size())
            cost += 10;
    }
    // round the top end (y = -2): 2 up, 4 across, 2 down = 8 steps, the last one free
    EXPECT_EQ(path.size(), 9u);
    EXPECT_EQ(astar_getclosednode(s, 4, 0)->g, cost);
    // Shows that the costs came from the owner's method and not from a default.
    EXPECT_GT(g_cost_calls, 0);
    object_free(s);
    object_free(owner);
}

// No owner is given, so the search uses its own costs. The distance is max(5, 3) = 5 steps at the
// least, hence no fewer than six cells; the test leaves the exact route open.
TEST_F(AStar, EightDirectionsReachTheGoal)
{
    kiv_astar *s = astar_new(nullptr, 100000);
    ASSERT_EQ(astar_search(s, 0, 0, 5, 3), 0);
    const auto path = path_of(s);
    ASSERT_GE(path.size(), 6u);
    EXPECT_EQ(path.front(), std::make_pair(0, 0));
    EXPECT_EQ(path.back(), std::make_pair(5, 3));
    bool diagonal = false;
    for (size_t i = 1; i < path.size(); i++) {
        const int dx = std::abs(path[i].first - path[i - 1].first), dy = std::abs(path[i].second - path[i - 1].second);
        // A step may change each coordinate by at most one, which allows diagonals but no jumps.
        EXPECT_LE(std::max(dx, dy), 1);
        diagonal = diagonal || (dx == 1 && dy == 1);
    }
    EXPECT_TRUE(diagonal);
    object_free(s);
}

TEST_F(AStar, StraightLineAndStartAtGoal)
{
    kiv_astar *s = astar_new(nullptr, 100000);
    astar_setstraightmoves(s, 1);
    ASSERT_EQ(astar_search(s, 0, 0, 3, 0), 0);
    const auto path = path_of(s);
    EXPECT_EQ(path, (std::vector<std::pair<kiv_int32, kiv_int32>>{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
    object_free(s);

    s = astar_new(nullptr, 100000);
    // Start and goal are the same cell: the search succeeds, and the path is that one cell, not an
    // empty list.
    EXPECT_EQ(astar_search(s, 7, -7, 7, -7), 0);
    EXPECT_EQ(path_of(s), (std::vector<std::pair<kiv_int32, kiv_int32>>{{7, -7}}));
    object_free(s);
}

TEST_F(AStar, TimeLimitZeroGivesMinusOne)
{
    // the goal is walled in on every side, so only the time limit ends the search
    for (kiv_int32 x = 99; x <= 101; x++)
        for (kiv_int32 y = -1; y <= 1; y++)
            if (x != 100 || y != 0)
                g_wall.insert({x, y});
    auto *owner = static_cast<WallOwner *>(object_alloc(wall_class()));
    kiv_astar *s = astar_new(owner, 0);
    EXPECT_EQ(astar_search(s, 0, 0, 100, 0), -1);
    kiv_int32 n = 0;
    kiv_int32 *p = nullptr;
    // After a failed search there is no path to hand out, and p keeps its null, so there is
    // nothing to free.
    EXPECT_EQ(astar_getpath(s, &n, &p), -1);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(astar_getpath(s, nullptr, &p), -1);
    object_free(s);
    object_free(owner);
}

TEST_F(AStar, CellsBeyondSixteenBitsKeepTheirOwnKeys)
{
    // with a 16-bit x in the key, (70000, 0) and (4464, 1) would be one cell
    kiv_astar *s = astar_new(nullptr, 100000);
    astar_setstraightmoves(s, 1);
    ASSERT_EQ(astar_search(s, 70000, 0, 70002, 0), 0);
    // An assertion that stops the test, because the next line reads through the pointer.
    ASSERT_NE(astar_getclosednode(s, 70000, 0), nullptr);
    EXPECT_EQ(astar_getclosednode(s, 70000, 0)->x, 70000);
    // 70000 - 65536 = 4464 has the same low 16 bits as 70000, so a shortened x would find the
    // start cell here. The next line does the same for y, where 65536 would shorten to 0.
    EXPECT_EQ(astar_getclosednode(s, 70000 - 65536, 0), nullptr);
    EXPECT_EQ(astar_getclosednode(s, 70000, 65536), nullptr);
    EXPECT_EQ(path_of(s).size(), 3u);
    object_free(s);

    s = astar_new(nullptr, 100000);
    astar_setstraightmoves(s, 1);
    // -40000 lies below the 16-bit minimum of -32768, so this covers the negative side as well.
    ASSERT_EQ(astar_search(s, -40000, 5, -40000, 8), 0);
    EXPECT_EQ(path_of(s).back(), std::make_pair(-40000, 8));
    object_free(s);
}

TEST_F(AStar, StraightMovesOpenOnlyStraightNeighbours)
{
    for (kiv_int32 straight : {1, 0}) {
        kiv_astar *s = astar_new(nullptr, 100000);
        astar_setstraightmoves(s, straight);
        ASSERT_EQ(astar_search(s, 0, 0, 2, 0), 0);
        // The goal lies to the right, so the cell above the start is opened but not yet closed
        // when the search ends, in both modes.
        EXPECT_NE(astar_getopennode(s, 0, -1), nullptr);
        EXPECT_EQ(astar_getopennode(s, -1, -1) != nullptr, straight == 0);
        // The first half guards the read of direction when the node is missing. With straight
        // moves both sides are false; with eight directions the (-1, -1) neighbour must exist and
        // carry direction 0.
        EXPECT_EQ(astar_getopennode(s, -1, -1) && astar_getopennode(s, -1, -1)->direction == 0, straight == 0);
        object_free(s);
    }
}

} // namespace
