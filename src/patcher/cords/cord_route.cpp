// Routing a cord around boxes: "route" lays the cord's points along a path
// search over a grid of 3 pixel cells, "movementcost" is the search's step
// cost (turns, negative cells, boxes and their surroundings cost more).
#include "patcher/cords/cord_route.h"

#include <kiv/kiv_astar.h>
#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"
#include "patcher/cords/cord_private.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Finds an orthogonal path for a cord and turns it into midpoints. The "route" method hangs a
// temporary block of box rectangles on the cord and starts an A* search with the cord as owner;
// the step cost gets back from the search to the cord and reads that block. The cells found are
// reduced to bends and stored through the "midpoints" attribute, or "lineup" is sent when there is
// no path. The block must therefore be in place before the search starts. Tests can fill the same
// block directly.
constexpr int kCell = 3;
constexpr kiv_int32 kTimeLimitMs = 1500;
kiv_int32 g_timelimit = -1;

struct CordObstacles {
    bool hasHard = false, hasSoft = false;
    std::vector<kiv_rect> hard, soft;
};

CordObstacles *obstacles_of(kiv_jpatchline *l)
{
    return static_cast<CordObstacles *>(l->obstacles);
}

// The cord owns the block through an untyped pointer, so it is deleted by its real type, which
// also frees the vectors. Clearing the pointer makes a second call harmless.
void drop_obstacles(kiv_jpatchline *l)
{
    delete obstacles_of(l);
    l->obstacles = nullptr;
}

// Touching edges do not count: a box from x 0 to 9 meets the cells at 0, 3 and 6, but not those at
// -3 or 9.
bool meets(const std::vector<kiv_rect> &list, double px, double py)
{
    for (const kiv_rect &r : list)
        if (px < r.x + r.width && px + kCell > r.x && py < r.y + r.height && py + kCell > r.y)
            return true;
    return false;
}

kiv_atom_long m_movementcost(void *search, kiv_astarnode *node, kiv_atom_long x, kiv_atom_long y,
                             kiv_atom_long direction)
{
    kiv_jpatchline *l = cord_cast(astar_getowner(static_cast<kiv_astar *>(search)));
    if (!node)
        return 0;
    const kiv_atom_long dx = std::llabs(kiv_atom_long(node->x) - x), dy = std::llabs(kiv_atom_long(node->y) - y);
    // One straight cell costs 10 and one diagonal cell 14; a turn doubles that, so a straight step
    // that turns costs 20.
    kiv_atom_long cost = dx != dy ? (dx + dy) * 10 : dx * 14;
    if (direction != node->direction)
        cost *= 2;
    if (kCell * x < 0 || kCell * y < 0)
        return cost * 10;
    CordObstacles *o = l ? obstacles_of(l) : nullptr;
    if (!o)
        return cost;
    const double px = double(kCell * x), py = double(kCell * y);
    // Hard is tested first because the soft rectangles also cover the boxes themselves. A straight
    // step into a box costs 500, one beside it 20.
    if (o->hasHard && meets(o->hard, px, py))
        return cost * 50;
    if (o->hasSoft && meets(o->soft, px, py))
        return cost * 2;
    return cost;
}

bool encloses(const kiv_rect &outer, const kiv_rect &inner)
{
    return outer.x <= inner.x && outer.y <= inner.y && outer.x + outer.width >= inner.x + inner.width &&
           outer.y + outer.height >= inner.y + inner.height;
}

void *m_route(kiv_jpatchline *l)
{
    double sx = 0, sy = 0, ex = 0, ey = 0;
    if (jpatchline_calcstartpoint(l, &sx, &sy) != 0 || jpatchline_calcendpoint(l, &ex, &ey) != 0)
        return nullptr;
    // Truncation goes toward zero: pixel 100 gives cell 33, pixel -2 gives cell 0. The path starts
    // one row below the start point and ends one row above the end point.
    const auto cell = [](double v) { return kiv_int32(std::trunc(v / kCell)); };
    const kiv_int32 startx = cell(sx), starty = cell(sy) + 1, goalx = cell(ex), goaly = cell(ey) - 1;

    static kiv_symbol *const prect = gensym("patching_rect");
    void *b1 = cord_box1(l), *b2 = cord_box2(l);
    kiv_rect r1{0, 0, 0, 0}, r2{0, 0, 0, 0};
    if (b1)
        object_attr_get_rect(b1, prect, &r1);
    if (b2)
        object_attr_get_rect(b2, prect, &r2);
    drop_obstacles(l);
    auto *o = new CordObstacles;
    o->hasHard = o->hasSoft = true;
    for (void *b = l->patcher ? jpatcher_get_firstobject(l->patcher) : nullptr; b; b = jbox_get_nextobject(b)) {
        kiv_rect r{0, 0, 0, 0};
        object_attr_get_rect(b, prect, &r);
        // A box lying around an end's box, such as a panel, is no obstacle, else every step near
        // that end would cost 50 times as much. The end's own box encloses itself, hence the
        // identity test.
        if ((b1 && b != b1 && encloses(r, r1)) || (b2 && b != b2 && encloses(r, r2)))
            continue;
        const kiv_rect t{std::trunc(r.x), std::trunc(r.y), std::trunc(r.width), std::trunc(r.height)};
        if (t.width >= 1 && t.height >= 1)
            o->hard.push_back(t);
        // A 60 by 22 box at 100, 50 gets a soft area of 80 by 42 at 90, 40.
        o->soft.push_back({t.x - 10, t.y - 10, t.width + 20, t.height + 20});
    }
    l->obstacles = o;

    kiv_astar *search = astar_new(l, g_timelimit == -1 ? kTimeLimitMs : g_timelimit);
    bool found = false;
    std::vector<kiv_atom> a;
    if (search) {
        astar_setstraightmoves(search, 1);
        kiv_int32 n = 0, *pairs = nullptr;
        if (astar_search(search, startx, starty, goalx, goaly) == 0 && astar_getpath(search, &n, &pairs) == 0 &&
            n > 0) {
            found = true;
            std::vector<kiv_cordpoint> cells;
            for (kiv_int32 i = 0; i < n; i++)
                cells.push_back({double(pairs[2 * i]), double(pairs[2 * i + 1])});
            // Start and goal in one cell give a single entry; doubling it ensures a separate first
            // and last point below.
            if (cells.size() == 1)
                cells.push_back(cells.front());
            std::vector<kiv_cordpoint> p{{cells.front().x * kCell, cells.front().y * kCell}};
            for (size_t i = 1; i + 1 < cells.size(); i++) {
                const double ax = cells[i].x - cells[i - 1].x, ay = cells[i].y - cells[i - 1].y;
                const double bx = cells[i + 1].x - cells[i].x, by = cells[i + 1].y - cells[i].y;
                // Only cells where the step changes are kept: (3,4) (3,5) (3,6) (4,6) becomes
                // (3,4) (3,6) (4,6), in pixels (9,12) (9,18) (12,18).
                if (ax != bx || ay != by)
                    p.push_back({cells[i].x * kCell, cells[i].y * kCell});
            }
            p.push_back({cells.back().x * kCell, cells.back().y * kCell});
            if (p.size() == 2) {
                p[1].y = p[0].y;
            } else {
                // Vertical legs at either end are dropped, since the cord's own ends supply them:
                // (9,12) (9,18) (15,18) (15,30) leaves (9,18) (15,18).
                if (p[p.size() - 1].x == p[p.size() - 2].x)
                    p.pop_back();
                if (p.size() >= 2 && p[0].x == p[1].x)
                    p.erase(p.begin());
            }
            // The grid rounded x down to a multiple of 3; the exact x of each end keeps the outer
            // legs vertical.
            p.front().x = sx;
            p.back().x = ex;
            for (const kiv_cordpoint &q : p) {
                a.emplace_back();
                atom_setfloat(&a.back(), q.x);
                a.emplace_back();
                atom_setfloat(&a.back(), q.y);
            }
        }
        sysmem_freeptr(pairs);
        astar_free(search);
        object_free(search);
    }
    drop_obstacles(l);
    // Also reached when no search object could be made.
    if (!found) {
        object_method(l, gensym("lineup"));
        return nullptr;
    }
    static kiv_symbol *const midpoints = gensym("midpoints");
    object_attr_setvalueof(l, midpoints, kiv_atom_long(a.size()), a.data());
    return nullptr;
}

} // namespace

void cord_route_register(kiv_class *c)
{
    class_addmethod(c, kmeth(m_route), "route", 0);
    class_addmethod(c, kmeth(m_movementcost), "movementcost", KIV_A_CANT, 0);
}

void cord_route_free(kiv_jpatchline *l)
{
    // A finished route leaves no block, so this frees one set from outside.
    drop_obstacles(l);
}

extern "C" KIV_EXPORT void cord_route_setobstacles(void *cord, kiv_atom_long hard, const kiv_rect *hardrects,
                                                   kiv_atom_long soft, const kiv_rect *softrects)
{
    kiv_jpatchline *l = cord_cast(cord);
    if (!l)
        return;
    drop_obstacles(l);
    if (hard < 0 && soft < 0)
        return;
    auto *o = new CordObstacles;
    o->hasHard = hard >= 0;
    o->hasSoft = soft >= 0;
    // The rectangles are copied, so the caller keeps its arrays. A count of 0 or a null array
    // gives an empty list, which no cell meets.
    for (kiv_atom_long i = 0; hardrects && i < hard; i++)
        o->hard.push_back(hardrects[i]);
    for (kiv_atom_long i = 0; softrects && i < soft; i++)
        o->soft.push_back(softrects[i]);
    l->obstacles = o;
}

extern "C" KIV_EXPORT void cord_route_settimelimit(kiv_int32 ms)
{
    g_timelimit = ms;
}
