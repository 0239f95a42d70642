// Implicit drawing contexts: the list of 3-D objects waiting for one, the
// scan that searches their patchers upwards for a context, the push-down of
// a node's name into subpatchers, the render-box test and the window search.
#include <kiv/kiv_attr.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_patchertraversal.h>
#include <kiv/kiv_systime.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "ob3d_parts.h"
#include "scenegraph.h"

namespace {

using namespace ob3d;

// Patchers nest at most this deep for the walks here.
constexpr int kMaxDepth = 64;
// Calls less than this after the last counted scan return at once. With g_lastscan at 1000, a call
// at 1014 does nothing and one at 1015 goes on.
constexpr double kScanInterval = 15.0;

// The list refers to the objects without owning them: it is flagged KIV_LL_NOFREE when made, so
// dropping an entry leaves the object alive.
kiv_linklist *g_waiting = nullptr;
// Being non-null is also the sign that a scan is running: removals are then noted here instead of
// altering g_waiting, and a nested scan returns at once.
kiv_linklist *g_done = nullptr; // only during a scan
// Follows whether g_waiting has entries, so that an idle scan can stop early. Whatever changes the
// list must bring this up to date too.
bool g_anywaiting = false;
bool g_scanned = false;
kiv_atom_long g_lastscan = 0;

// Makes the list on first use. The result is null when linklist_new fails, so callers must test
// it.
kiv_linklist *waiting()
{
    if (!g_waiting) {
        g_waiting = linklist_new();
        if (g_waiting)
            linklist_flags(g_waiting, KIV_LL_NOFREE);
    }
    return g_waiting;
}

bool contains(kiv_linklist *l, void *x)
{
    return l && linklist_objptr2index(l, x) >= 0;
}

// The class of a box's object (its kernel class), and its library object.
kiv_symbol *box_class(void *box)
{
    void *obj = jbox_get_object(box);
    return obj ? object_classname(obj) : S().empty;
}

void *library_object(void *box)
{
    void *obj = jbox_get_object(box);
    return obj ? kiv_trq_obex_trqob_get(obj) : nullptr;
}

// The box's object is of that class: its kernel class or its library object's.
bool box_is(void *box, kiv_symbol *cls)
{
    if (box_class(box) == cls)
        return true;
    void *lib = library_object(box);
    return lib && trq_object_classname(lib) == cls;
}

// Asks the kernel object first, and only if it has a name attribute, then the library object.
// Unusable names such as "nothing" or an empty one come back as null, so callers need only test
// the pointer.
kiv_symbol *name_of_box(void *box)
{
    void *obj = jbox_get_object(box);
    kiv_symbol *n = nullptr;
    if (obj && object_attr_get(obj, S().name))
        n = object_attr_getsym(obj, S().name);
    if (!named(n))
        if (void *lib = library_object(box))
            n = trq_attr_getsym(lib, S().name);
    return named(n) ? n : nullptr;
}

void *parent_of(void *patcher)
{
    return patcher ? jpatcher_get_parentpatcher(patcher) : nullptr;
}

// The first context a patcher defines for the object, in the search's order.
kiv_symbol *context_in(void *patcher, void *x, bool own_patcher)
{
    // One full pass over the boxes per kind sets the priority: a named trq_world wins even when a
    // window or node comes earlier in the box list.
    for (void *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        if (box_class(b) == S().trq_world)
            if (kiv_symbol *n = name_of_box(b))
                return n;
    // The window class is the outer loop, so a usable trq_window anywhere in the patcher beats a
    // trq_pwindow. A window counts only if a render box of the same patcher can draw to it.
    for (kiv_symbol *window : {S().trq_window, S().trq_pwindow})
        for (void *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
            if (box_is(b, window))
                if (kiv_symbol *n = name_of_box(b); n && ob3d_implicit_has_render(patcher, n))
                    return n;
    // A node looking in its own patcher skips the nodes there, since it would otherwise find
    // itself as its own context. In parent patchers it may take a node's name.
    const bool x_is_node = trq_object_classname(x) == S().trq_gl_node;
    if (!(own_patcher && x_is_node))
        for (void *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
            if (box_is(b, S().trq_gl_node))
                if (kiv_symbol *n = name_of_box(b))
                    return n;
    return nullptr;
}

// Walks from the object's own patcher towards the top and stops at the first context, so the
// nearest one wins. The scene graph's implicit context is asked only when the walk finds none.
// False leaves the object as it was.
bool search(void *x)
{
    trq_ob3d *o = ob3d_get(x);
    if (!o)
        return false;
    kiv_symbol *found = nullptr;
    int depth = 0;
    for (void *p = o->patcher; p && !found && depth < kMaxDepth; p = parent_of(p), depth++)
        found = context_in(p, x, p == o->patcher);
    if (!found && o->patcher)
        found = trq_gl_scenegraph_implicit_context(o->patcher);
    if (!named(found))
        return false;
    // The context is set before the implicit marks. set_drawto resets the implicit field to 0 for
    // a named context, so marking first would lose the mark.
    kiv_atom a;
    atom_setsym(&a, found);
    object_attr_setvalueof(x, S().drawto, 1, &a);
    trq_attr_setlong(x, S().implicit_context, 1);
    o->implicit = 1;
    // A node that has just found its context now offers its own name to the objects in its patcher
    // and below.
    if (trq_object_classname(x) == S().trq_gl_node && o->patcher)
        ob3d_implicit_pushdown(o->patcher, x, o->name);
    return true;
}

// Tells the push-down where to stop: a patcher with a node other than the given one, a window or a
// trq_world supplies its own context. The given node is left out, or its own patcher would block
// it.
bool defines_context(void *patcher, void *node)
{
    for (void *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b)) {
        void *lib = library_object(b);
        if (lib && lib != node &&
            (trq_object_classname(lib) == S().trq_gl_node || trq_object_classname(lib) == S().trq_window))
            return true;
        if (box_class(b) == S().trq_pwindow || box_class(b) == S().trq_world)
            return true;
    }
    return false;
}

// Depth first: each box's subpatchers are served before the box itself. A patcher that defines a
// context ends the descent, so nothing below it is touched either.
void pushdown(void *patcher, void *node, kiv_symbol *name, int depth)
{
    if (!patcher || depth >= kMaxDepth || defines_context(patcher, node))
        return;
    for (void *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b)) {
        void *obj = jbox_get_object(b);
        kiv_atom_long index = 0;
        // object_subpatcher keeps its place in index, which is why index starts at 0 for each box.
        // Skipping a result equal to this patcher avoids descending into it again.
        while (void *sub = obj ? object_subpatcher(obj, &index, nullptr) : nullptr)
            if (sub != patcher)
                pushdown(sub, node, name, depth + 1);
        kiv_symbol *cls = box_class(b);
        // The 7 is the length of "trq.gl.", so the test is on the prefix alone.
        if (!cls || std::strncmp(cls->name, "trq.gl.", 7) != 0)
            continue;
        void *lib = library_object(b);
        // Only objects whose context is still "nothing" take the node's name. A context already
        // set, by hand or by an earlier search, stays.
        if (!lib || lib == node || trq_attr_getsym(lib, S().drawto) != S().nothing)
            continue;
        kiv_atom a;
        atom_setsym(&a, name);
        object_attr_setvalueof(lib, S().drawto, 1, &a);
        trq_attr_setlong(lib, S().implicit_context, 1);
        if (trq_ob3d *lo = ob3d_get(lib))
            lo->implicit = 1;
    }
}

// The first box of the class walking up from the object's patcher.
kiv_symbol *window_name(trq_ob3d *o, kiv_symbol *cls)
{
    int depth = 0;
    for (void *p = o->patcher; p && depth < kMaxDepth; p = parent_of(p), depth++)
        for (void *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b))
            if (box_is(b, cls))
                if (kiv_symbol *n = name_of_box(b))
                    return n;
    return nullptr;
}

} // namespace

// Queues an object once, however often it is called; the search itself happens in a later
// ob3d_implicit_scan.
void ob3d_implicit_wait(void *x)
{
    kiv_linklist *l = waiting();
    if (!l || !x)
        return;
    if (!contains(l, x))
        linklist_append(l, x);
    g_anywaiting = true;
}

void ob3d_implicit_remove(void *x)
{
    if (!x || !g_waiting)
        return;
    // During a scan the removal is only noted. The scan checks g_done before it searches an
    // object, so one removed midway is skipped, and the list itself is changed after the loop.
    if (g_done) {
        if (contains(g_waiting, x) && !contains(g_done, x))
            linklist_append(g_done, x);
        return;
    }
    linklist_chuckobject(g_waiting, x);
    g_anywaiting = linklist_getsize(g_waiting) > 0;
}

// Searches a context for the waiting objects and returns 1 if at least one got its context, else
// 0. A 0 can also mean that the call came too early or that nothing was waiting.
kiv_int32 ob3d_implicit_scan()
{
    const double t = systimer_gettime();
    // A time that is not finite counts as 0, because converting it to an integer would be
    // undefined.
    const auto now = kiv_atom_long(std::isfinite(t) ? t : 0.0);
    if (g_scanned && double(now - g_lastscan) < kScanInterval)
        return 0;
    // The time is noted before the list is looked at, so a scan with nothing to do also starts a
    // new interval.
    g_scanned = true;
    g_lastscan = now;
    if (!g_anywaiting || !g_waiting || g_done)
        return 0;
    g_done = linklist_new();
    if (!g_done)
        return 0;
    linklist_flags(g_done, KIV_LL_NOFREE);
    // The loop runs over a copy, since a search sets attributes and can thereby change g_waiting.
    // Objects queued meanwhile are left for the next scan.
    std::vector<void *> now_waiting;
    for (kiv_atom_long i = 0, n = linklist_getsize(g_waiting); i < n; i++)
        now_waiting.push_back(linklist_getindex(g_waiting, i));
    kiv_int32 found = 0;
    // Both lists are asked again for each object, because an earlier search in this loop may have
    // removed it.
    for (void *x : now_waiting)
        if (contains(g_waiting, x) && !contains(g_done, x) && search(x))
            found = 1;
    for (kiv_atom_long i = 0, n = linklist_getsize(g_done); i < n; i++)
        linklist_chuckobject(g_waiting, linklist_getindex(g_done, i));
    g_anywaiting = linklist_getsize(g_waiting) > 0;
    // g_done is cleared before the list is freed, so that later removals act on g_waiting directly
    // again.
    kiv_linklist *done = g_done;
    g_done = nullptr;
    object_free(done);
    return found;
}

kiv_atom_long ob3d_implicit_waiting()
{
    return g_waiting ? linklist_getsize(g_waiting) : 0;
}

// Resets only a context that was found implicitly; one chosen explicitly is kept. In set_drawto,
// "nothing" puts the object back in the waiting list.
trq_err ob3d_release_implicit(void *x)
{
    trq_ob3d *o = ob3d_get(x);
    if (!o)
        return TRQ_ERR_INVALID_PTR;
    if (o->implicit) {
        kiv_atom a;
        atom_setsym(&a, S().nothing);
        object_attr_setvalueof(x, S().drawto, 1, &a);
    }
    return 0;
}

kiv_symbol *ob3d_find_window_name(void *x)
{
    trq_ob3d *o = ob3d_get(x);
    if (!o)
        return S().nothing;
    // Each call walks all the way up, so a trq_window in a distant parent is preferred to a
    // trq_pwindow in the object's own patcher.
    kiv_symbol *n = window_name(o, S().trq_window);
    if (!n)
        n = window_name(o, S().trq_pwindow);
    o->implicit = 1;
    return n ? n : S().nothing;
}

// Sets up the nearest trq.gl.render box, going upwards, and returns 1; boxes without a library
// object are passed over. 0 means that none was found.
kiv_int32 ob3d_setup_render(void *x)
{
    trq_ob3d *o = ob3d_get(x);
    if (!o)
        return 0;
    kiv_symbol *const render_box = gensym("trq.gl.render");
    int depth = 0;
    for (void *p = o->patcher; p && depth < kMaxDepth; p = parent_of(p), depth++)
        for (void *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b)) {
            void *lib = library_object(b);
            if (box_class(b) != render_box || !lib)
                continue;
            trq_object_method_imp(lib, S().setup, 0);
            kiv_symbol *to = trq_attr_getsym(lib, S().drawto);
            if (!named(to))
                to = object_attr_getsym(jbox_get_object(b), S().drawto);
            // A renderer that already has a bindsym is a client of its scene graph, so it is not
            // added again.
            if (trq_ob3d *lo = ob3d_get(lib); lo && named(to) && !lo->bindsym)
                if (kiv_symbol *bind = trq_gl_scenegraph_bindsym(to))
                    trq_gl_scenegraph_client_add(lo, bind);
            return 1;
        }
    return 0;
}

void ob3d_implicit_pushdown(void *patcher, void *node, kiv_symbol *name)
{
    if (named(name))
        pushdown(patcher, node, name, 0);
}

// A render box drawing to "nothing" matches any name, since it could still take this context. One
// with hide_implicit set does not count.
kiv_int32 ob3d_implicit_has_render(void *patcher, kiv_symbol *name)
{
    for (void *b = patcher ? jpatcher_get_firstobject(patcher) : nullptr; b; b = jbox_get_nextobject(b)) {
        void *lib = library_object(b);
        if (!lib || trq_object_classname(lib) != S().trq_gl_render_sketch)
            continue;
        kiv_symbol *to = object_attr_getsym(jbox_get_object(b), S().drawto);
        if ((to == name || to == S().nothing) && object_attr_getlong(jbox_get_object(b), S().hide_implicit) == 0)
            return 1;
    }
    return 0;
}
