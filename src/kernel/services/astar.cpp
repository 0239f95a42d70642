// A* search: an open list sorted by f (a node goes before the first node of
// f at or above its own, so the newest of equal f comes out first), an open
// table and a closed table keyed by cell. A node is in exactly one of the two
// sets. Cell keys are 64 bits (y in the high half, x in the low half), so no
// two cells of the 32-bit grid share a key.
#include <kiv/kiv_astar.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_systime.h>

#include "kernel/builtin.h"

#include <cstdint>
#include <cstdlib>
#include <list>
#include <mutex>
#include <unordered_map>

// The containers are held by pointer because object_alloc runs no C++ constructor for the struct;
// astar_new creates them and sets each field itself. Both sets outlive a search: astar_search does
// not empty them, and nodes stay allocated until astar_free.
struct kiv_astar {
    kiv_object ob;
    void *owner;
    std::list<kiv_astarnode *> *open;
    std::unordered_map<uint64_t, kiv_astarnode *> *opentab;
    std::unordered_map<uint64_t, kiv_astarnode *> *closedtab;
    kiv_int32 startx, starty, goalx, goaly;
    kiv_int32 straight;
    kiv_int32 timelimit;
};

namespace {

// Only the starting bucket count of the two tables; they grow past it as cells are added.
constexpr size_t kTableSlots = 997;

kiv_class *g_astar_class = nullptr;
kiv_class *g_node_class = nullptr;
std::once_flag g_once;

using MoveCostFn = kiv_atom_long (*)(void *, kiv_astarnode *, kiv_atom_long, kiv_atom_long, kiv_atom_long);
using EstimateFn = kiv_atom_long (*)(void *, kiv_atom_long, kiv_atom_long);

// Even directions are the diagonals and odd ones the straight moves: 0 is (-1,-1), 1 is (0,-1), 3
// is (1,0). astar_search relies on this order to pick straight moves, and the index is what a node
// keeps as its direction.
const int kDx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
const int kDy[8] = {-1, -1, -1, 0, 1, 1, 1, 0};

// The casts to unsigned stop a negative x from spreading sign bits into the half that holds y: x =
// -1, y = 1 gives 0x00000001FFFFFFFF.
uint64_t cell_key(kiv_int32 x, kiv_int32 y)
{
    return uint64_t(uint32_t(y)) << 32 | uint64_t(uint32_t(x));
}

kiv_atom_long builtin_movement(void *, kiv_astarnode *from, kiv_atom_long x, kiv_atom_long y, kiv_atom_long)
{
    const kiv_atom_long dx = std::llabs(x - from->x), dy = std::llabs(y - from->y);
    return dx == dy ? 14 * dx : 10 * (dx + dy);
}

// The first argument is the search, not its owner, since the goal is read from it. With the goal
// at (3,4), cell (0,0) is estimated at 10 * (3 + 4) = 70.
kiv_atom_long builtin_estimate(void *search, kiv_atom_long x, kiv_atom_long y)
{
    const auto *s = static_cast<kiv_astar *>(search);
    return 10 * (std::llabs(x - s->goalx) + std::llabs(y - s->goaly));
}

kiv_astarnode *node_new(kiv_int32 x, kiv_int32 y)
{
    auto *n = static_cast<kiv_astarnode *>(object_alloc(g_node_class));
    if (!n)
        return nullptr;
    n->parent = nullptr;
    n->direction = 0;
    n->x = x;
    n->y = y;
    n->f = n->g = n->h = 0;
    return n;
}

// A cell already in the closed table is silently not added, so a caller that has just made the
// node must check whether it was taken. Adding 20 to a list of 10, 20, 30 puts the new node right
// after 10.
void open_node(kiv_astar *s, kiv_astarnode *n)
{
    const uint64_t k = cell_key(n->x, n->y);
    if (s->closedtab->count(k))
        return;
    auto it = s->open->begin();
    while (it != s->open->end() && (*it)->f < n->f)
        ++it;
    s->open->insert(it, n);
    (*s->opentab)[k] = n;
}

void close_node(kiv_astar *s, kiv_astarnode *n)
{
    const uint64_t k = cell_key(n->x, n->y);
    if (s->opentab->count(k))
        return;
    (*s->closedtab)[k] = n;
}

// The list is kept sorted, so its front has the lowest f. The table entry goes at the same time;
// afterwards the caller alone holds the node and must close it or put it back.
kiv_astarnode *take_best(kiv_astar *s)
{
    if (s->open->empty())
        return nullptr;
    kiv_astarnode *n = s->open->front();
    s->open->pop_front();
    s->opentab->erase(cell_key(n->x, n->y));
    return n;
}

kiv_astarnode *lookup(const std::unordered_map<uint64_t, kiv_astarnode *> *t, kiv_int32 x, kiv_int32 y)
{
    auto it = t->find(cell_key(x, y));
    return it == t->end() ? nullptr : it->second;
}

// Keeps the low 32 bits, so large costs from an owner's functions wrap instead of overflowing:
// 4294967301 becomes 5.
kiv_int32 low32(kiv_atom_long v)
{
    return kiv_int32(uint32_t(uint64_t(v)));
}

} // namespace

extern "C" KIV_EXPORT kiv_astar *astar_new(void *owner, kiv_int32 timelimit)
{
    astar_initclass();
    auto *s = static_cast<kiv_astar *>(object_alloc(g_astar_class));
    if (!s)
        return nullptr;
    s->owner = owner;
    s->open = new std::list<kiv_astarnode *>();
    s->opentab = new std::unordered_map<uint64_t, kiv_astarnode *>(kTableSlots);
    s->closedtab = new std::unordered_map<uint64_t, kiv_astarnode *>(kTableSlots);
    s->startx = s->starty = s->goalx = s->goaly = 0;
    s->straight = 0;
    s->timelimit = timelimit;
    return s;
}

extern "C" KIV_EXPORT void astar_setstraightmoves(kiv_astar *x, kiv_int32 straight)
{
    if (x)
        x->straight = straight;
}

// Success means the goal cell is in the closed table, where astar_getpath looks for it. Time
// running out, no cells left and failed allocation all give the same error.
extern "C" KIV_EXPORT kiv_err astar_search(kiv_astar *s, kiv_int32 startx, kiv_int32 starty, kiv_int32 goalx,
                                           kiv_int32 goaly)
{
    if (!s)
        return KIV_ERR_GENERIC;
    const double t0 = systimer_gettime();
    // Straight mode visits directions 1, 3, 5 and 7; otherwise all eight are tried.
    const int first = s->straight ? 1 : 0, stepd = s->straight ? 2 : 1;
    MoveCostFn move = builtin_movement;
    EstimateFn estimate = builtin_estimate;
    // The owner's functions are looked up once per search, and each one found replaces its
    // built-in counterpart independently of the other.
    if (s->owner) {
        if (kiv_method m = zgetfn(s->owner, gensym("movementcost")))
            move = reinterpret_cast<MoveCostFn>(m);
        if (kiv_method m = zgetfn(s->owner, gensym("heuristiccost")))
            estimate = reinterpret_cast<EstimateFn>(m);
    }
    s->startx = startx;
    s->starty = starty;
    s->goalx = goalx;
    s->goaly = goaly;
    kiv_astarnode *start = node_new(startx, starty);
    if (!start)
        return KIV_ERR_GENERIC;
    open_node(s, start);
    if (!lookup(s->opentab, startx, starty))
        object_free(start); // the cell was already expanded by an earlier search
    kiv_astarnode *cur = take_best(s);
    if (!cur)
        return KIV_ERR_GENERIC;
    for (;;) {
        // The clock is read once per expanded node, before close_node: once the cell was closed,
        // open_node would refuse to take the node back.
        if (systimer_gettime() - t0 > double(s->timelimit)) {
            // the current node goes back to the open set so that it is freed with it
            open_node(s, cur);
            return KIV_ERR_GENERIC;
        }
        close_node(s, cur);
        // The goal is tested when it is taken from the open list, not when first seen as a
        // neighbour, so a cheaper way to it can still replace its parent until then.
        if (cur->x == goalx && cur->y == goaly)
            return KIV_ERR_NONE;
        for (int d = first; d < 8; d += stepd) {
            // the grid wraps at the 32-bit edge rather than overflowing
            const auto nx = kiv_int32(uint32_t(cur->x) + uint32_t(kDx[d]));
            const auto ny = kiv_int32(uint32_t(cur->y) + uint32_t(kDy[d]));
            if (lookup(s->closedtab, nx, ny))
                continue;
            kiv_int32 g = cur->g;
            // The step onto the goal adds no cost and the movement function is not asked about it.
            if (nx != goalx || ny != goaly)
                g = low32(kiv_atom_long(g) + low32(move(s, cur, nx, ny, d)));
            kiv_astarnode *n = lookup(s->opentab, nx, ny);
            if (n) {
                // An equal cost keeps the parent found first; only a strictly lower one moves the
                // node.
                if (g >= n->g)
                    continue;
                // A node's place in the list depends on f, so it is taken out of list and table
                // here and sorted in again by open_node below.
                s->open->remove(n);
                s->opentab->erase(cell_key(nx, ny));
            } else {
                n = node_new(nx, ny);
                if (!n)
                    return KIV_ERR_GENERIC; // out of memory: no path
            }
            n->g = g;
            n->h = low32(estimate(s, nx, ny));
            // The parent was closed before its neighbours were visited, and closed nodes are
            // neither changed nor reopened, so parent links stay usable after the search.
            n->parent = cur;
            n->direction = d;
            n->f = low32(kiv_atom_long(n->g) + n->h);
            n->x = nx;
            n->y = ny;
            open_node(s, n);
        }
        cur = take_best(s);
        if (!cur)
            return KIV_ERR_GENERIC;
    }
}

extern "C" KIV_EXPORT kiv_astarnode *astar_getclosednode(kiv_astar *x, kiv_int32 cx, kiv_int32 cy)
{
    return x ? lookup(x->closedtab, cx, cy) : nullptr;
}

extern "C" KIV_EXPORT kiv_astarnode *astar_getopennode(kiv_astar *x, kiv_int32 cx, kiv_int32 cy)
{
    return x ? lookup(x->opentab, cx, cy) : nullptr;
}

// The pairs run from start to goal as x, y and the block passes to the caller. The outputs are
// written only on success.
extern "C" KIV_EXPORT kiv_err astar_getpath(kiv_astar *x, kiv_int32 *count, kiv_int32 **pairs)
{
    if (!x || !count || !pairs)
        return KIV_ERR_GENERIC;
    kiv_astarnode *goal = lookup(x->closedtab, x->goalx, x->goaly);
    if (!goal)
        return KIV_ERR_GENERIC;
    kiv_int32 n = 0;
    for (kiv_astarnode *p = goal; p; p = p->parent)
        n++;
    auto *out = static_cast<kiv_int32 *>(sysmem_newptr(kiv_atom_long(n) * 2 * kiv_atom_long(sizeof(kiv_int32))));
    if (!out)
        return KIV_ERR_OUT_OF_MEM;
    // Parent links lead from goal to start, so the array is filled from its end: with three nodes
    // the goal lands in out[4] and out[5], the start in out[0] and out[1].
    kiv_int32 i = n;
    for (kiv_astarnode *p = goal; p; p = p->parent) {
        i--;
        out[2 * i] = p->x;
        out[2 * i + 1] = p->y;
    }
    *count = n;
    *pairs = out;
    return KIV_ERR_NONE;
}

// Gives null for an object of another class, and before the class exists; the object is checked
// with object_isnogood before its class is read.
void *astar_getowner(kiv_astar *x)
{
    return x && g_astar_class && !object_isnogood(x) && object_class(x) == g_astar_class ? x->owner : nullptr;
}

extern "C" KIV_EXPORT void astar_free(kiv_astar *x)
{
    if (!x)
        return;
    // the open table holds the same nodes as the open list
    if (x->opentab)
        x->opentab->clear();
    if (x->closedtab)
        for (auto &e : *x->closedtab)
            object_free(e.second);
    if (x->open)
        for (kiv_astarnode *n : *x->open)
            object_free(n);
    // Clearing the pointers makes a second call find nothing left to free.
    delete x->open;
    delete x->opentab;
    delete x->closedtab;
    x->open = nullptr;
    x->opentab = x->closedtab = nullptr;
}

extern "C" KIV_EXPORT void astar_initclass(void)
{
    std::call_once(g_once, [] {
        g_astar_class = class_new("astar", reinterpret_cast<kiv_method>(astar_new),
                                  reinterpret_cast<kiv_method>(astar_free), sizeof(kiv_astar), nullptr,
                                  KIV_A_CANT, 0);
        if (g_astar_class)
            class_register(gensym("nobox"), g_astar_class);
        g_node_class = class_new("astarnode", reinterpret_cast<kiv_method>(node_new), nullptr,
                                 sizeof(kiv_astarnode), nullptr, KIV_A_CANT, 0);
        if (g_node_class)
            class_register(gensym("nobox"), g_node_class);
    });
}
