// Linked lists: indexes, ownership flags, removal during (nested) walks and
// the sweep, clear during a walk, sort order, rotation, read-only mode.
#include "container_test_util.h"

#include "containers/container_classes.h"
#include "containers/linklist_private.h"

#include <kiv/kiv_hashtab.h>

#include <kiv/kiv_linklist.h>
#include <kiv/kiv_sysmem.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <thread>
#include <vector>

using ctest::Probe;
using ctest::probe;

namespace {

void *P(intptr_t v)
{
    return reinterpret_cast<void *>(v);
}

// A list of plain numbers 1..n (flags KIV_LL_NOTOBJ).
kiv_linklist *numbers(int n)
{
    // The flag is set while the list is still empty, so none of the numbers is ever held as an
    // object.
    kiv_linklist *l = linklist_new();
    linklist_flags(l, KIV_LL_NOTOBJ);
    for (int i = 1; i <= n; i++)
        linklist_append(l, P(i));
    return l;
}

// Shows only what lookups by index see, so tests that reorder a list also ask linklist_last
// whether the tail is right.
std::vector<intptr_t> contents(kiv_linklist *l)
{
    std::vector<intptr_t> v;
    for (kiv_atom_long i = 0; i < linklist_getsize(l); i++)
        v.push_back(reinterpret_cast<intptr_t>(linklist_getindex(l, i)));
    return v;
}

class Linklist : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        // Probes count their frees by id, and the tests reuse ids from 1 upward, so the counts
        // must start afresh each time.
        ctest::reset();
    }
};

TEST_F(Linklist, InsertIndexAppendAndBounds)
{
    // The result is the position where 9 ended up, not the index asked for: 10 on a list of three
    // appends and returns 3, and -1 inserts at the front and returns 0.
    struct Case {
        kiv_atom_long index;
        kiv_atom_long result;
        std::vector<intptr_t> after;
    } const cases[] = {
        {10, 3, {1, 2, 3, 9}},
        {3, 3, {1, 2, 3, 9}},
        {2, 2, {1, 2, 9, 3}},
        {0, 0, {9, 1, 2, 3}},
        {-1, 0, {9, 1, 2, 3}},
    };
    for (const Case &c : cases) {
        kiv_linklist *l = numbers(3);
        EXPECT_EQ(linklist_insertindex(l, P(9), c.index), c.result) << c.index;
        EXPECT_EQ(contents(l), c.after) << c.index;
        EXPECT_EQ(linklist_getindex(l, -1), nullptr);
        EXPECT_EQ(linklist_getindex(l, 4), nullptr);
        freeobject(l);
    }
    kiv_linklist *l = linklist_new();
    // The two calls count differently: append returns the new size, 1 for the first object, while
    // insertindex returns a position. Index 7 on a list of one therefore also gives 1.
    EXPECT_EQ(linklist_append(l, P(5)), 1);
    EXPECT_EQ(linklist_insertindex(l, P(6), 7), 1);
    EXPECT_EQ(linklist_append(l, nullptr), 3); // null objects are stored too
    EXPECT_EQ(linklist_getsize(l), 3);
    freeobject(l);
    EXPECT_EQ(linklist_append(nullptr, P(1)), -1);
    EXPECT_EQ(linklist_getsize(nullptr), 0);
}

TEST_F(Linklist, InsertFirstIfAsksAboutTheHead)
{
    // Called with the present head, not with the object to insert. Thus 5 is refused while the
    // even 4 is in front, and 8 is taken once 3 is there.
    auto odd = [](void *head, void *) { return (reinterpret_cast<intptr_t>(head) & 1) != 0; };
    kiv_linklist *l = linklist_new();
    linklist_flags(l, KIV_LL_NOTOBJ);
    // an empty list takes the object without asking
    EXPECT_TRUE(kiv_linklist_insert_first_if(l, P(4), odd));
    EXPECT_EQ(contents(l), (std::vector<intptr_t>{4}));
    EXPECT_FALSE(kiv_linklist_insert_first_if(l, P(5), odd));
    EXPECT_EQ(contents(l), (std::vector<intptr_t>{4}));
    EXPECT_EQ(linklist_insertindex(l, P(3), 0), 0);
    EXPECT_TRUE(kiv_linklist_insert_first_if(l, P(8), odd));
    EXPECT_EQ(contents(l), (std::vector<intptr_t>{8, 3, 4}));
    EXPECT_EQ(linklist_getsize(l), 3);
    // a null head object is never asked about
    EXPECT_EQ(linklist_insertindex(l, nullptr, 0), 0);
    // This callback would agree to anything, so the refusal can only come from the null head.
    EXPECT_FALSE(kiv_linklist_insert_first_if(l, P(1), [](void *, void *) { return true; }));
    EXPECT_EQ(linklist_getsize(l), 4);
    EXPECT_FALSE(kiv_linklist_insert_first_if(nullptr, P(1), odd));
    EXPECT_FALSE(kiv_linklist_insert_first_if(l, P(1), nullptr));
    freeobject(l);
}

TEST_F(Linklist, ReadingAndReordering)
{
    kiv_linklist *l = numbers(5);
    EXPECT_EQ(linklist_objptr2index(l, P(4)), 3);
    EXPECT_EQ(linklist_objptr2index(l, P(8)), -1);
    EXPECT_EQ(linklist_objptr2index(l, nullptr), -1);
    void *out = P(1);
    linklist_next(l, P(2), &out);
    EXPECT_EQ(out, P(3));
    linklist_next(l, P(3), &out);
    EXPECT_EQ(out, P(4));
    linklist_prev(l, P(1), &out);
    // The variable still held 4 from the call before, so the null was written by linklist_prev
    // when it found nothing in front of the first object.
    EXPECT_EQ(out, nullptr);
    linklist_last(l, &out);
    EXPECT_EQ(out, P(5));
    void *arr[8] = {};
    // The third argument limits how many objects are copied: three of the five, although the array
    // has room for eight.
    EXPECT_EQ(linklist_makearray(l, arr, 3), 3);
    EXPECT_EQ(arr[2], P(3));
    // Returns the position of the first match and hands back the object itself through the second
    // argument.
    EXPECT_EQ(linklist_findfirst(l, &out, [](void *o, void *a) -> kiv_atom_long { return o == a; }, P(4)), 3);
    EXPECT_EQ(out, P(4));
    kiv_linklist *found = nullptr;
    linklist_findall(l, &found, [](void *o, void *) -> kiv_atom_long { return reinterpret_cast<intptr_t>(o) % 2; }, nullptr);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(contents(found), (std::vector<intptr_t>{1, 3, 5}));
    // The new list does not take over the flags of the one searched and would treat the numbers as
    // objects of its own. It is therefore chucked, which drops the list and leaves its contents
    // alone.
    EXPECT_EQ(linklist_getflags(found), 0);
    linklist_chuck(found);

    linklist_swap(l, 0, 4);
    EXPECT_EQ(contents(l), (std::vector<intptr_t>{5, 2, 3, 4, 1}));
    // Index 5 is one past the end. The reverse that follows gives exactly the mirror of {5, 2, 3,
    // 4, 1}, so nothing was swapped.
    linklist_swap(l, 0, 5); // out of the list: nothing
    linklist_reverse(l);
    EXPECT_EQ(contents(l), (std::vector<intptr_t>{1, 4, 3, 2, 5}));
    // The object to move comes first and the one it is placed next to second. Moving 1 behind 5
    // makes it the new tail, which linklist_last must report.
    EXPECT_NE(linklist_moveafterobjptr(l, P(1), P(5)), nullptr);
    EXPECT_EQ(contents(l), (std::vector<intptr_t>{4, 3, 2, 5, 1}));
    linklist_last(l, &out);
    EXPECT_EQ(out, P(1));
    EXPECT_NE(linklist_movebeforeobjptr(l, P(2), P(4)), nullptr);
    EXPECT_EQ(contents(l), (std::vector<intptr_t>{2, 4, 3, 5, 1}));
    // An object cannot be moved next to itself or to one that is not in the list; both give null
    // and leave the order unchanged.
    EXPECT_EQ(linklist_movebeforeobjptr(l, P(2), P(2)), nullptr);
    EXPECT_EQ(linklist_movebeforeobjptr(l, P(2), P(9)), nullptr);
    EXPECT_EQ(linklist_substitute(l, P(3), P(7)), 0);
    EXPECT_EQ(contents(l), (std::vector<intptr_t>{2, 4, 7, 5, 1}));
    // 1 is the tail here, so 8 becomes the new one. The next call names a neighbour that is not in
    // the list and inserts nothing.
    EXPECT_NE(linklist_insertafterobjptr(l, P(8), P(1)), nullptr);
    EXPECT_EQ(linklist_insertbeforeobjptr(l, P(8), P(99)), nullptr);
    linklist_last(l, &out);
    EXPECT_EQ(out, P(8));
    linklist_append_unique(l, P(8));
    linklist_append_unique(l, P(6));
    EXPECT_EQ(contents(l), (std::vector<intptr_t>{2, 4, 7, 5, 1, 8, 6}));
    linklist_shuffle(l);
    // The order after a shuffle is not predictable, so only the set of objects is compared, in
    // sorted form.
    std::vector<intptr_t> v = contents(l);
    std::sort(v.begin(), v.end());
    EXPECT_EQ(v, (std::vector<intptr_t>{1, 2, 4, 5, 6, 7, 8}));
    freeobject(l);
}

TEST_F(Linklist, RotateReducesModuloTheCount)
{
    // A positive count moves objects from the tail to the head: 1 turns {1, 2, 3} into {3, 1, 2}.
    // Counts act modulo the size, so 4 equals 1, and -5 equals 1 as well, since -5 + 6 = 1.
    // INT_MIN is included because its negation does not fit in 32 bits; 2^31 leaves 2 when divided
    // by 3, so it acts as -2, which is again 1.
    struct Case {
        kiv_int32 n;
        std::vector<intptr_t> after;
    } const cases[] = {
        {1, {3, 1, 2}},  {-1, {2, 3, 1}}, {3, {1, 2, 3}},          {4, {3, 1, 2}},
        {-5, {3, 1, 2}}, {0, {1, 2, 3}},  {INT_MIN, {3, 1, 2}},    {INT_MAX, {3, 1, 2}},
        {INT_MIN + 1, {2, 3, 1}}, {-2, {3, 1, 2}},
    };
    for (const Case &c : cases) {
        kiv_linklist *l = numbers(3);
        linklist_rotate(l, c.n);
        EXPECT_EQ(contents(l), c.after) << c.n;
        void *out = nullptr;
        linklist_last(l, &out);
        EXPECT_EQ(out, P(c.after.back())) << c.n;
        freeobject(l);
    }
    // With a single element the head is also the tail, and a turn either way must leave it in
    // place.
    kiv_linklist *one = numbers(1);
    linklist_rotate(one, 1);
    linklist_rotate(one, -1);
    EXPECT_EQ(contents(one), (std::vector<intptr_t>{1}));
    freeobject(one);
}

// What removing, clearing or freeing does with the objects, by flags.
TEST_F(Linklist, OwnershipFlagsAsATable)
{
    enum Op { deleteindex, clear, free_list, chuckindex, chuck };
    enum Fate { freed, kept };
    // With no flags, delete, clear and free release the object, while the chuck calls hand it
    // back. List flag 1 or 2 keeps the objects in the cases below, and a flag on the element keeps
    // that one object although the list has none.
    struct Case {
        kiv_uint32 list_flags;
        kiv_uint32 elem_flags;
        Op op;
        Fate fate;
    } const cases[] = {
        {0, 0, deleteindex, freed}, {0, 0, clear, freed},        {0, 0, free_list, freed},
        {0, 0, chuckindex, kept},   {0, 0, chuck, kept},         {1, 0, deleteindex, kept},
        {1, 0, clear, kept},        {1, 0, free_list, kept},     {2, 0, clear, kept},
        {2, 0, free_list, kept},    {0, 1, deleteindex, kept},   {0, 2, clear, kept},
        {0, 1, free_list, kept},
    };
    int id = 0;
    for (const Case &c : cases) {
        id++;
        Probe *p = probe(id);
        kiv_linklist *l = linklist_new();
        linklist_flags(l, c.list_flags);
        linklist_append(l, p);
        // Element flags are looked up by object pointer, so the object has to be in the list
        // before they can be set.
        if (c.elem_flags)
            linklist_objptrflags(l, p, c.elem_flags);
        EXPECT_EQ(linklist_getobjptrflags(l, p), c.elem_flags);
        switch (c.op) {
        case deleteindex: EXPECT_EQ(linklist_deleteindex(l, 0), 0); break;
        case chuckindex: EXPECT_EQ(linklist_chuckindex(l, 0), 0); break;
        case clear: linklist_clear(l); EXPECT_EQ(linklist_getsize(l), 0); break;
        // Free and chuck both end the list itself, and the null keeps the cleanup below from
        // freeing it again.
        case free_list: freeobject(l); l = nullptr; break;
        case chuck: linklist_chuck(l); l = nullptr; break;
        }
        // Checked before the cleanup below, so the count shows what the operation did by itself.
        EXPECT_EQ(ctest::frees(id), c.fate == freed ? 1 : 0) << "case " << id;
        if (l)
            freeobject(l);
        // A kept probe belongs to the test again. Exactly one free at the end, whichever way it
        // went, means it was neither leaked nor released twice.
        if (c.fate == kept)
            freeobject(p);
        EXPECT_EQ(ctest::frees(id), 1) << "case " << id;
    }

    // Flags 4: the objects are memory blocks, freed with sysmem_freeptr.
    for (kiv_uint32 flags : {4u, 5u, 1u}) {
        // Taken before the list and its blocks exist, so the difference further down counts just
        // what this round left behind.
        kiv_atom_long base = sysmem_blockcount();
        void *blocks[3];
        kiv_linklist *l = linklist_new();
        linklist_flags(l, flags);
        for (void *&b : blocks) {
            b = sysmem_newptr(16);
            linklist_append(l, b);
        }
        // One block goes through deleteindex and the other two through clear, so both ways out are
        // covered before the empty list is freed. Flags 5 is 4 with 1 added, and the 1 wins: all
        // three blocks stay with the caller.
        linklist_deleteindex(l, 0);
        linklist_clear(l);
        freeobject(l);
        bool owned = flags == 4u;
        EXPECT_EQ(sysmem_blockcount() - base, owned ? 0 : 3) << flags;
        if (!owned)
            for (void *b : blocks)
                sysmem_freeptr(b);
    }
}

TEST_F(Linklist, MethodallHonoursTheFlags)
{
    kiv_symbol *poke = gensym("poke");
    for (kiv_uint32 flags : {0u, 1u, 2u, 4u}) {
        ctest::reset();
        kiv_linklist *l = linklist_new();
        // The added flag makes the probes outlive the list in every round, so they can be freed by
        // hand below whatever the other flags are.
        linklist_flags(l, flags | KIV_LL_NOFREE);
        Probe *a = probe(1), *b = probe(2);
        linklist_append(l, a);
        linklist_append(l, nullptr);
        linklist_append(l, b);
        linklist_methodall(l, poke, P(3));
        // Flags 2 and 4 mark contents that cannot receive messages, while 1 only concerns freeing
        // and lets them through. The null in the middle must be stepped over in every case.
        bool sends = !(flags & (2 | 4));
        EXPECT_EQ(ctest::pokes(1), sends ? 3 : 0) << flags;
        EXPECT_EQ(ctest::pokes(2), sends ? 3 : 0) << flags;
        // The null takes up index 1, so index 2 is the second probe. Pokes add up: 3 from the walk
        // and 10 from here make 13.
        linklist_methodindex(l, 2, poke, P(10));
        EXPECT_EQ(ctest::pokes(2), sends ? 13 : 0) << flags;
        freeobject(l);
        freeobject(a);
        freeobject(b);
    }
}

struct WalkCtx {
    kiv_linklist *l;
    std::vector<int> seen;
    std::vector<int> inner_seen;
    int delete_at = -1;    // id whose visit deletes index `victim`
    kiv_atom_long victim = -1;
    // Neither a position in these short lists nor the -1 of a deferred delete, so a call that was
    // never made shows up.
    kiv_atom_long result = 99;
    kiv_atom_long size_after = -1;
};

kiv_atom_long visit_delete(void *obj, void *arg)
{
    auto *c = static_cast<WalkCtx *>(arg);
    // Read before the delete, which frees this very probe when the victim is the one being
    // visited.
    int id = static_cast<Probe *>(obj)->id;
    c->seen.push_back(id);
    if (id == c->delete_at) {
        c->result = linklist_deleteindex(c->l, c->victim);
        // Taken inside the walk, where a deferred delete still counts the element and an immediate
        // one does not.
        c->size_after = linklist_getsize(c->l);
    }
    return 0;
}

// The list has no flags and therefore owns its probes. Id i sits at index i - 1, which matters
// when a test names a victim by index.
kiv_linklist *probes(int n)
{
    kiv_linklist *l = linklist_new();
    for (int i = 1; i <= n; i++)
        linklist_append(l, probe(i));
    return l;
}

TEST_F(Linklist, DeletingAnotherElementDuringAWalkWaitsForTheSweep)
{
    kiv_linklist *l = probes(4);
    WalkCtx c{l, {}, {}, 2, 2}; // at 2, delete 3 (the successor already fetched)
    linklist_funall(l, visit_delete, &c);
    EXPECT_EQ(c.seen, (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(c.result, -1);
    EXPECT_EQ(c.size_after, 4); // still counted until the walk ends
    EXPECT_EQ(ctest::frees(3), 1); // its object is released at once
    EXPECT_EQ(linklist_getsize(l), 3);
    EXPECT_EQ(linklist_isiterating(l), 0);
    freeobject(l);
    // Number 3 was released during the walk and its element swept afterwards; a count of one shows
    // that neither the sweep nor the free released it again.
    for (int i = 1; i <= 4; i++)
        EXPECT_EQ(ctest::frees(i), 1) << i;
}

TEST_F(Linklist, DeletingTheCurrentElementUnlinksAtOnce)
{
    kiv_linklist *l = probes(4);
    // Index 1 is id 2, the element the walk stands on. Unlike a delete further ahead, this one
    // succeeds at once and returns the index, and the walk still goes on to 3 and 4.
    WalkCtx c{l, {}, {}, 2, 1}; // at 2, delete 2 itself
    linklist_funall(l, visit_delete, &c);
    EXPECT_EQ(c.seen, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(c.result, 1);
    EXPECT_EQ(c.size_after, 3);
    EXPECT_EQ(ctest::frees(2), 1);
    freeobject(l);
}

// Inner walk deletes the element the outer walk fetched as its next step.
struct Nested {
    kiv_linklist *l;
    std::vector<int> outer, inner;
    kiv_atom_long result = 99;
};

kiv_atom_long inner_visit(void *obj, void *arg)
{
    auto *n = static_cast<Nested *>(arg);
    int id = static_cast<Probe *>(obj)->id;
    n->inner.push_back(id);
    // The inner walk stands on this element, but the outer walk still holds it as its next step,
    // so unlinking it here would leave the outer walk with a dead element.
    if (id == 2)
        n->result = linklist_deleteindex(n->l, 1); // the current element of the inner walk
    return 0;
}

kiv_atom_long outer_visit(void *obj, void *arg)
{
    auto *n = static_cast<Nested *>(arg);
    int id = static_cast<Probe *>(obj)->id;
    n->outer.push_back(id);
    // Only the first visit starts the inner walk, which runs to its end before the outer one takes
    // its next step.
    if (id == 1)
        linklist_funall(n->l, inner_visit, n);
    return 0;
}

TEST_F(Linklist, NestedWalkDeletionIsDeferredUntilTheLastWalkEnds)
{
    kiv_linklist *l = probes(3);
    Nested n{l, {}, {}};
    linklist_funall(l, outer_visit, &n);
    EXPECT_EQ(n.inner, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(n.outer, (std::vector<int>{1, 3})); // steps over the pending element
    EXPECT_EQ(n.result, -1);                      // depth 2: only marked
    // Read once both walks are over: the element that was merely marked has been unlinked by then,
    // and its object released once.
    EXPECT_EQ(linklist_getsize(l), 2);
    EXPECT_EQ(ctest::frees(2), 1);
    freeobject(l);
}

struct ClearCtx {
    kiv_linklist *l;
    std::vector<int> seen;
    // Set when the outer walk starts the inner one, so that a second visit to id 1 could not start
    // another.
    bool nested = false;
};

kiv_atom_long clear_visit(void *obj, void *arg)
{
    auto *c = static_cast<ClearCtx *>(arg);
    int id = static_cast<Probe *>(obj)->id;
    c->seen.push_back(id);
    // The list must look empty at once although a walk is under way, and the probe added next
    // belongs to the new contents, not to those being thrown away.
    if (id == 2) {
        linklist_clear(c->l);
        EXPECT_EQ(linklist_getsize(c->l), 0);
        linklist_append(c->l, probe(100));
    }
    return 0;
}

kiv_atom_long clear_outer(void *obj, void *arg)
{
    auto *c = static_cast<ClearCtx *>(arg);
    if (static_cast<Probe *>(obj)->id == 1 && !c->nested) {
        c->nested = true;
        linklist_funall(c->l, clear_visit, c);
    }
    return 0;
}

// An object that, when freed, notes its id and what its list shows then.
struct Watcher {
    // Has to stay the first member, because the rest of the library handles a Watcher through a
    // pointer to its object header.
    kiv_object ob;
    int id;
    kiv_linklist *list;
    std::vector<std::pair<int, kiv_atom_long>> *seen;
};

// Runs as the free method of the class, so the size it notes is what other code would see while
// the list is letting go of its objects.
void watcher_free(Watcher *w)
{
    w->seen->push_back({w->id, w->list ? linklist_getsize(w->list) : -1});
}

TEST_F(Linklist, FreeingAListReleasesItsObjectsInOrderOnceItLooksEmpty)
{
    // A function-local static is initialised once, so repeating the test in one process does not
    // register the class again.
    static kiv_class *c = [] {
        return class_new("ctest_ll_watcher", nullptr, ctest::M(watcher_free), sizeof(Watcher), nullptr, 0);
    }();
    std::vector<std::pair<int, kiv_atom_long>> seen;
    kiv_linklist *l = linklist_new();
    std::vector<Watcher *> kept;
    for (int id = 1; id <= 4; id++) {
        auto *w = static_cast<Watcher *>(object_alloc(c));
        w->id = id;
        w->list = l;
        w->seen = &seen;
        linklist_append(l, w);
        if (id == 3) { // this one stays with its owner
            linklist_objptrflags(l, w, KIV_LL_NOFREE);
            kept.push_back(w);
        }
    }
    freeobject(l);
    // Ids come in list order without 3, which its own element flag protects. Each is paired with
    // size 0: the list was already empty to the outside when its first object went.
    EXPECT_EQ(seen, (std::vector<std::pair<int, kiv_atom_long>>{{1, 0}, {2, 0}, {4, 0}}));
    for (Watcher *w : kept)
        EXPECT_EQ(object_isnogood(w), 0);
    // The free method asks the list for its size, and that list is gone by now. The pointer must
    // be cleared first, and the method then notes -1.
    kept[0]->list = nullptr;
    freeobject(kept[0]);
    EXPECT_EQ(seen.size(), 4u);

    // Blocks, freed with the list by flag 4 alone, kept with 5.
    for (kiv_uint32 flags : {4u, 5u}) {
        kiv_atom_long base = sysmem_blockcount();
        void *blocks[3];
        kiv_linklist *b = linklist_new();
        linklist_flags(b, flags);
        for (void *&p : blocks) {
            p = sysmem_newptr(24);
            linklist_append(b, p);
        }
        freeobject(b);
        EXPECT_EQ(sysmem_blockcount() - base, flags == 4u ? 0 : 3) << flags;
        if (flags != 4u)
            for (void *p : blocks)
                sysmem_freeptr(p);
    }
}

TEST_F(Linklist, ClearDuringAWalkFreesEveryElementAfterTheWalk)
{
    // Single walk: the current element and the rest are all released once.
    kiv_linklist *l = probes(4);
    ClearCtx c{l, {}};
    linklist_funall(l, clear_visit, &c);
    // The clear at 2 ends the walk: 3 and 4 are released without a visit, and the new probe is not
    // visited either.
    EXPECT_EQ(c.seen, (std::vector<int>{1, 2}));
    for (int i = 1; i <= 4; i++)
        EXPECT_EQ(ctest::frees(i), 1) << i;
    EXPECT_EQ(linklist_getsize(l), 1);
    EXPECT_EQ(static_cast<Probe *>(linklist_getindex(l, 0))->id, 100);
    freeobject(l);
    EXPECT_EQ(ctest::frees(100), 1);

    // Nested: the clear happens two walks deep. Leaks show under the sanitizer.
    ctest::reset();
    l = probes(3);
    ClearCtx n{l, {}};
    // The inner walk clears the list while the outer one still stands on probe 1. Each old probe
    // must still be released exactly once, and probe 100 is all that remains.
    linklist_funall(l, clear_outer, &n);
    for (int i = 1; i <= 3; i++)
        EXPECT_EQ(ctest::frees(i), 1) << i;
    EXPECT_EQ(linklist_getsize(l), 1);
    freeobject(l);
}

kiv_atom_long odd(void *obj, void *)
{
    return static_cast<Probe *>(obj)->id % 2;
}

TEST_F(Linklist, PruneRemovesMatchesAndKeepsObjectsWithOption1)
{
    // With option 1 the pruned objects are taken out but not freed, and they become the caller's
    // to release.
    for (kiv_atom_long opts : {0, 1}) {
        ctest::reset();
        kiv_linklist *l = probes(5);
        // The pointers are collected beforehand, since after the prune the list no longer leads to
        // the objects it dropped.
        std::vector<Probe *> all;
        for (int i = 0; i < 5; i++)
            all.push_back(static_cast<Probe *>(linklist_getindex(l, i)));
        linklist_prune(l, odd, nullptr, opts);
        EXPECT_EQ(linklist_getsize(l), 2);
        EXPECT_EQ(static_cast<Probe *>(linklist_getindex(l, 0))->id, 2);
        EXPECT_EQ(ctest::frees(1), opts ? 0 : 1);
        freeobject(l);
        // Indexes 0, 2 and 4 are ids 1, 3 and 5, the pruned ones. Ids 2 and 4 were still in the
        // list and have gone with it.
        if (opts)
            for (int i : {0, 2, 4})
                freeobject(all[size_t(i)]);
        for (int i = 1; i <= 5; i++)
            EXPECT_EQ(ctest::frees(i), 1);
    }
}

TEST_F(Linklist, FunallBreakAndFunindex)
{
    kiv_linklist *l = numbers(5);
    auto stop_at_3 = [](void *o, void *a) -> kiv_atom_long {
        static_cast<std::vector<intptr_t> *>(a)->push_back(reinterpret_cast<intptr_t>(o));
        // Bit 32 alone is nonzero as a 64-bit value but zero in its low half, so the walk goes on
        // past 1 and 2. At 3 the low half becomes 1, which stops the walk and is what the caller
        // gets back.
        return o == P(3) ? (kiv_atom_long(1) << 32) | 1 : kiv_atom_long(1) << 32; // low 32 bits count
    };
    std::vector<intptr_t> seen;
    EXPECT_EQ(linklist_funall_break(l, stop_at_3, &seen), 1);
    EXPECT_EQ(seen, (std::vector<intptr_t>{1, 2, 3}));
    EXPECT_EQ(linklist_funindex(l, 4, [](void *o, void *) -> kiv_atom_long { return reinterpret_cast<intptr_t>(o) * 10; }, nullptr), 50);
    // Index 5 is past the end, so the callback is not run and the result is 0 instead of its 7.
    EXPECT_EQ(linklist_funindex(l, 5, [](void *, void *) -> kiv_atom_long { return 7; }, nullptr), 0);
    freeobject(l);
}

// Pairs (key, sequence) packed in a pointer: key in the high bits.
intptr_t pack(int key, int seq)
{
    // The sequence has 24 bits to itself and the tests stay far below that, so it cannot spill
    // into the key. Sequences start at 1, which keeps even key 0 from becoming a null pointer.
    return (intptr_t(key) << 24) | seq;
}
int key_of(void *p)
{
    // Drops the sequence, so the comparisons see equal keys as equal, while the tests can still
    // tell from the packed value which of them came first.
    return int(reinterpret_cast<intptr_t>(p) >> 24);
}
// True means that a may stand before b, equal keys included. With a strict comparison two equal
// keys would look out of order, and the sort could not be expected to keep them in place.
kiv_atom_long at_or_below(void *a, void *b)
{
    return key_of(a) <= key_of(b);
}
kiv_atom_long at_or_above(void *a, void *b)
{
    return key_of(a) >= key_of(b);
}

TEST_F(Linklist, SortIsStableMergeSortInTheComparisonSense)
{
    std::mt19937 rng(7);
    // Covers the empty and single lists, odd lengths, an exact power of two and 4097, one above a
    // power of two, where merging leaves a run of one over.
    for (int n : {0, 1, 2, 3, 7, 64, 1000, 4097}) {
        std::vector<intptr_t> in;
        for (int i = 0; i < n; i++)
            in.push_back(pack(int(rng() % 10), i + 1));
        for (int form = 0; form < 2; form++)
        for (auto cmp : {at_or_below, at_or_above}) {
            // The switch takes no list, so it is not tied to this one. It is put back to 0 after
            // the sort so that later tests do not inherit the setting.
            kiv_linklist_sort_by_list(form);
            kiv_linklist *l = linklist_new();
            linklist_flags(l, KIV_LL_NOTOBJ);
            for (intptr_t v : in)
                linklist_append(l, P(v));
            linklist_sort(l, cmp);
            std::vector<intptr_t> want = in;
            std::stable_sort(want.begin(), want.end(), [&](intptr_t a, intptr_t b) {
                // std::stable_sort needs a strict order, so the "or equal" of the list's
                // comparison is dropped here. Both then leave equal keys in their input order.
                return cmp == at_or_below ? (a >> 24) < (b >> 24) : (a >> 24) > (b >> 24);
            });
            EXPECT_EQ(contents(l), want) << n << " form " << form;
            EXPECT_EQ(linklist_isordered(l, cmp), 1);
            kiv_linklist_sort_by_list(0);
            // Shorter lists have no element before the last: with n = 2 the check reads want[0],
            // and with n = 1 the index would wrap around.
            if (n > 1) {
                void *out = nullptr;
                linklist_last(l, &out);
                EXPECT_EQ(out, P(want.back()));
                linklist_prev(l, out, &out); // tail's prev link is right
                EXPECT_EQ(out, P(want[size_t(n) - 2]));
            }
            freeobject(l);
        }
    }
    // Both forms of the sort ask the same questions in the same order, so
    // they agree even for a comparison that answers at random.
    for (int n : {1, 2, 5, 33, 1000}) {
        std::vector<intptr_t> result[2];
        for (int form : {0, 1}) {
            kiv_linklist_sort_by_list(form);
            kiv_linklist *l = linklist_new();
            linklist_flags(l, KIV_LL_NOTOBJ);
            for (int i = 0; i < n; i++)
                linklist_append(l, P(i + 1));
            // Static storage lets the lambda use the generator without capturing it, and only a
            // lambda without captures converts to a plain function pointer.
            static std::mt19937 coin;
            // Both forms get the same series of answers from the same seed. One extra question, or
            // two in another order, would shift the series and make the results differ.
            coin.seed(17);
            linklist_sort(l, [](void *, void *) -> kiv_atom_long { return coin() & 1; });
            result[form] = contents(l);
            void *out = nullptr;
            linklist_last(l, &out);
            EXPECT_EQ(out, P(result[form].back()));
            freeobject(l);
        }
        kiv_linklist_sort_by_list(0);
        EXPECT_EQ(result[0], result[1]) << n;
    }

    // insert_sorted and isordered use the same sense.
    kiv_linklist *l = linklist_new();
    linklist_flags(l, KIV_LL_NOTOBJ);
    // Returns the position taken: 5 goes to 0, then 3 to 0 in front of it, and 9 to 2 at the end.
    // The second 5 goes to 1, ahead of the older one, so equal keys end up newest first, unlike in
    // the sort.
    EXPECT_EQ(linklist_insert_sorted(l, P(pack(5, 1)), at_or_below), 0);
    EXPECT_EQ(linklist_insert_sorted(l, P(pack(3, 2)), at_or_below), 0);
    EXPECT_EQ(linklist_insert_sorted(l, P(pack(9, 3)), at_or_below), 2);
    EXPECT_EQ(linklist_insert_sorted(l, P(pack(5, 4)), at_or_below), 1); // before the equal one
    EXPECT_EQ(linklist_isordered(l, at_or_below), 1);
    EXPECT_EQ(linklist_isordered(l, at_or_above), 0);
    freeobject(l);
}

TEST_F(Linklist, ReadOnlyOnInOneThreadFreedInAnother)
{
    // Created here, switched in one thread and freed in another, so nothing about the read-only
    // mode may depend on the thread that turned it on. The joins keep the three steps in order.
    kiv_linklist *l = numbers(3);
    std::thread a([&] { linklist_readonly(l, 1); });
    a.join();
    EXPECT_EQ(linklist_getsize(l), 3); // nothing locks now
    std::thread b([&] { freeobject(l); });
    b.join();

    // On in one thread, off in another; the lock then works across threads.
    kiv_linklist *m = linklist_new();
    linklist_flags(m, KIV_LL_NOTOBJ);
    std::thread on([&] { linklist_readonly(m, 1); });
    on.join();
    std::thread off([&] { linklist_readonly(m, 0); });
    off.join();
    std::vector<std::thread> ts;
    // Four threads append 2000 numbers each; if locking had not come back after the switch, lost
    // appends would leave fewer than 8000.
    for (int t = 0; t < 4; t++)
        ts.emplace_back([&] {
            for (int i = 0; i < 2000; i++)
                linklist_append(m, P(i + 1));
        });
    for (auto &t : ts)
        t.join();
    EXPECT_EQ(linklist_getsize(m), 8000);
    freeobject(m);

}

// Walks, deletes and appends from several threads at once, for both lock kinds.
TEST_F(Linklist, ConcurrentWalksAndRemovals)
{
    for (int kind : {0, 1}) {
        ctest::reset();
        kiv_linklist *l = linklist_new_lockkind(kind);
        const int per = 300;
        // The list starts with 1200 probes. At most 1200 are deleted and 400 added, so it stays
        // long enough for the indexes used below, which never exceed 49.
        for (int i = 0; i < 4 * per; i++)
            linklist_append(l, probe(i + 1));
        std::vector<std::thread> ts;
        for (int t = 0; t < 4; t++)
            ts.emplace_back([&, t] {
                for (int i = 0; i < per; i++) {
                    linklist_deleteindex(l, (i * 7 + t) % 50);
                    // The callback does nothing; the walk is there so that deletes from other
                    // threads fall in the middle of it and have to be deferred.
                    linklist_funall(l, [](void *, void *) -> kiv_atom_long { return 0; }, nullptr);
                    if (i % 3 == 0)
                        linklist_append(l, probe(100000 + t * per + i));
                }
            });
        for (auto &t : ts)
            t.join();
        // With all threads joined no walk may still be counted as open, because a leftover count
        // would keep the marked elements from being swept.
        EXPECT_EQ(linklist_isiterating(l), 0);
        kiv_atom_long left = linklist_getsize(l);
        for (kiv_atom_long i = 0; i < left; i++)
            EXPECT_NE(linklist_getindex(l, i), nullptr) << "pending element left after the sweep";
        freeobject(l);
    }
}

} // namespace

namespace {

TEST(ContainerClasses, RegisteredAtStartUpAndMadeByName)
{
    kivtest::ensure_kernel();
    for (const char *name : {"linklist", "hashtab", "hashtab_entry", "quickmap"})
        EXPECT_NE(class_getifloaded(nullptr, gensym(name)), nullptr) << name;
    EXPECT_EQ(container_classes_register(), 0); // a second call does nothing
    // The indexed map is not in the list of names above; it has a registration call of its own and
    // is looked up only after that.
    EXPECT_EQ(indexmap_classinit(), 0);         // the user-interface start-up's
    EXPECT_NE(class_getifloaded(nullptr, gensym("indexmap")), nullptr);

    // Goes through the class's registered constructor by name instead of calling linklist_new, and
    // the append shows that the result is a working list.
    auto *l = static_cast<kiv_linklist *>(object_new(gensym("nobox"), gensym("linklist")));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(linklist_append(l, nullptr), 1);
    freeobject(l);
    // The number 16 is passed as a pointer-sized argument for the slot count, and the table makes
    // 17 slots of it.
    auto *t = static_cast<kiv_hashtab *>(object_new(gensym("nobox"), gensym("hashtab"), reinterpret_cast<void *>(16)));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(hashtab_getslotcount(t), 17);
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(t, gensym("class_hashtab"))), 1);
    freeobject(t);
}

} // namespace
