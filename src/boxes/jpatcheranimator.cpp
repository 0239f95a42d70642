// The patcher animator "jpatcheranimator": one per patcher, kept in its
// extension store, with one timer that ticks every 33 ms while animations
// run and calls each animated object's "animate" with the fraction done.
// The state lives apart from the object, so that an "animate" call that frees
// the patcher (and so the animator) ends its tick on live memory; the state
// goes at the end of that tick. The class-init is last.
#include "boxes/animator.h"

#include <kiv/kiv_class.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "boxes/box_seams.h"
#include "kernel/builtin.h"

namespace {

using AnimateFn = void (*)(void *object, void *argument, double fraction, kiv_atom_long done);

struct Entry {
    double start;
    kiv_method method;
    void *object;
    void *argument;
    double duration;
};

struct State {
    void *patcher;
    void *timer;
    kiv_linklist *entries;
    double now;
    int ticking;  // ticks under way (a tick may run inside another's call)
    bool doomed;  // the animator went during a tick
};

struct Animator {
    kiv_object ob;
    State *state;
};

kiv_class *g_class = nullptr;
double g_timebase = 0.0;

double elapsed()
{
    const double t = kiv::boxes::animator_timer().now_ms();
    if (g_timebase == 0.0)
        g_timebase = t;
    return t - g_timebase;
}

kiv_symbol *store_key()
{
    static kiv_symbol *s = gensym("##patcheranimator##");
    return s;
}

void state_free(State *s)
{
    if (s->timer)
        kiv::boxes::animator_timer().free(s->timer);
    if (s->entries)
        object_free(s->entries);
    delete s;
}

} // namespace

// One entry at this tick: -1 (after its done call) to remove it, 0 to keep
// it. The animator is the state of one.
kiv_atom_long jpatcheranimator_stepentry(void *e, void *animator)
{
    auto *entry = static_cast<Entry *>(e);
    auto *s = static_cast<State *>(animator);
    // once the animator is gone its objects may be too: no more calls
    if (!entry || !entry->method || s->doomed)
        return -1;
    const double t = s->now - entry->start;
    auto fn = reinterpret_cast<AnimateFn>(entry->method);
    if (entry->duration > t) {
        fn(entry->object, entry->argument, t / entry->duration, 0);
        return 0;
    }
    fn(entry->object, entry->argument, 1.0, 1);
    return -1;
}

namespace {

void tick(void *st)
{
    auto *s = static_cast<State *>(st);
    if (s->doomed)
        return;
    s->now = elapsed();
    s->ticking++;
    linklist_prune(s->entries, jpatcheranimator_stepentry, s, 0);
    s->ticking--;
    if (s->doomed) {
        if (s->ticking == 0)
            state_free(s);
        return;
    }
    if (linklist_getsize(s->entries) > 0)
        kiv::boxes::animator_timer().set(s->timer, 33.0);
}

} // namespace

void jpatcheranimator_free(void *animator)
{
    auto *x = static_cast<Animator *>(animator);
    State *s = x->state;
    x->state = nullptr;
    if (!s)
        return;
    if (s->ticking) {
        s->doomed = true; // the tick ends on the state and frees it
        return;
    }
    state_free(s);
}

void *jpatcheranimator_new(void *patcher)
{
    if (!g_class)
        jpatcheranimator_initclass();
    auto *x = g_class ? static_cast<Animator *>(object_alloc(g_class)) : nullptr;
    if (!x)
        return nullptr;
    auto *s = new State{patcher, nullptr, linklist_new(), 0.0, 0, false};
    if (!s->entries) {
        delete s;
        freeobject(x);
        return nullptr;
    }
    linklist_flags(s->entries, KIV_LL_SYSMEM);
    linklist_readonly(s->entries, 1);
    s->timer = kiv::boxes::animator_timer().make(x, tick, s);
    x->state = s;
    return x;
}

void *jpatcher_getanimator(void *patcher)
{
    if (!patcher || object_isnogood(patcher))
        return nullptr;
    void *a = nullptr;
    if (object_obex_lookup(patcher, store_key(), &a) == 0 && a)
        return a;
    a = jpatcheranimator_new(patcher);
    if (a)
        object_obex_storeflags(patcher, store_key(), a, 0);
    return a;
}

void jpatcheranimator_add(void *animator, void *object, void *argument, double duration)
{
    auto *x = static_cast<Animator *>(animator);
    State *s = x && !object_isnogood(x) && object_class(x) == g_class ? x->state : nullptr;
    if (!s || s->doomed)
        return;
    auto *e = static_cast<Entry *>(sysmem_newptrclear(kiv_atom_long(sizeof(Entry))));
    if (!e)
        return;
    e->start = elapsed();
    e->object = object;
    kiv_method m = object ? object_getmethod(object, gensym("animate")) : nullptr;
    e->method = m == reinterpret_cast<kiv_method>(&method_false) ? nullptr : m;
    e->duration = duration;
    e->argument = argument;
    linklist_append(s->entries, e);
    if (linklist_getsize(s->entries) == 1 && !s->ticking)
        kiv::boxes::animator_timer().set(s->timer, 0.0);
}

kiv_atom_long jpatcheranimator_matchobject(void *entry, void *object)
{
    return entry && static_cast<Entry *>(entry)->object == object ? -1 : 0;
}

void jpatcheranimator_cancel(void *animator, void *object)
{
    auto *x = static_cast<Animator *>(animator);
    State *s = x && !object_isnogood(x) && object_class(x) == g_class ? x->state : nullptr;
    if (s)
        linklist_prune(s->entries, jpatcheranimator_matchobject, object, 0);
}

void jpatcheranimator_tick(void *animator)
{
    auto *x = static_cast<Animator *>(animator);
    if (x && x->state)
        tick(x->state);
}

kiv_atom_long jpatcheranimator_count(void *animator)
{
    auto *x = static_cast<Animator *>(animator);
    return x && x->state ? linklist_getsize(x->state->entries) : 0;
}

kiv_err jpatcheranimator_initclass(void)
{
    if (g_class)
        return 0;
    kiv_class *c = class_new("jpatcheranimator", kmeth(jpatcheranimator_new), kmeth(jpatcheranimator_free),
                             sizeof(Animator), nullptr, KIV_A_CANT, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    gensym("animate");
    store_key();
    if (kiv_err e = class_register(gensym("nobox"), c); e != 0) {
        class_free(c);
        return e;
    }
    g_class = c;
    return 0;
}
