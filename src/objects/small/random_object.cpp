// The "random" box: pseudo-random whole numbers from 0 to range - 1, from a
// generator of its own (the minimal standard generator behind a 32-entry
// shuffle table whose index always comes from its first entry).
#include <kiv/kiv_class.h>
#include <kiv/kiv_inlet.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_systime.h>

#include "kernel/builtin.h"
#include "objects/objects_classes.h"
#include "objects/objects_util.h"

#include <atomic>
#include <cstdint>

namespace {

struct t_random {
    kiv_object ob;
    kiv_int32 range;
    kiv_int32 genstate;
    kiv_int32 shuffle[32];
    kiv_int32 lastdraw; // 0: the table is refilled at the next draw
    void *out;
};

kiv_class *g_random_class = nullptr;

// The last tick seed of any random object, so that objects seeded in the
// same millisecond differ.
std::atomic<kiv_int32> g_last_tick_seed{0};

kiv_int32 negated(kiv_int32 v)
{
    return kiv_int32(0u - uint32_t(v));
}

void draw(t_random *x)
{
    // A zero "last" makes the kernel refill the table first; otherwise the
    // index comes from the first entry.
    kiv_int32 last = (x->genstate <= 0 || x->lastdraw == 0) ? 0 : x->shuffle[0];
    random_shuffled_next_r(&x->genstate, x->shuffle, &last);
    x->lastdraw = last;
}

kiv_int32 clamp_range(kiv_atom_long n)
{
    return n < 1 ? 1 : n > INT32_MAX ? INT32_MAX : kiv_int32(n);
}

void random_seed_with(t_random *x, kiv_int32 n)
{
    if (n != 0) {
        x->lastdraw = 0;
        x->genstate = negated(n);
        return;
    }
    const kiv_int32 tick = kiv_int32(obj_low32(obj_trunc64(systimer_gettime())));
    kiv_int32 last = g_last_tick_seed.load();
    kiv_int32 seed;
    do {
        seed = tick > last ? tick : kiv_int32(uint32_t(last) + 1u);
    } while (!g_last_tick_seed.compare_exchange_weak(last, seed));
    x->genstate = seed;
    x->lastdraw = 0;
    draw(x);
    x->genstate = negated(x->lastdraw);
    x->lastdraw = 0;
}

void *random_bang(t_random *x)
{
    draw(x);
    const kiv_int32 r = x->range;
    const int64_t v = r < 32767 ? (int64_t(x->lastdraw % 32767) * r) >> 15 : x->lastdraw % r;
    outlet_int(x->out, v);
    return nullptr;
}

void *random_in1(t_random *x, kiv_atom_long n)
{
    x->range = clamp_range(n);
    return nullptr;
}

void *random_seed(t_random *x, kiv_atom_long n)
{
    random_seed_with(x, kiv_int32(obj_low32(n)));
    return nullptr;
}

void *random_assist(t_random *, void *, kiv_atom_long m, kiv_atom_long a, char *s)
{
    if (m != 1)
        objects_assist(s, " Random Number Output");
    else
        objects_assist(s, "%s", a == 0 ? " Causes Random Number Output" : " Set the Random Number Range");
    return nullptr;
}

void *random_new(kiv_atom_long range, kiv_atom_long seed)
{
    auto *x = static_cast<t_random *>(object_alloc(g_random_class));
    if (!x)
        return nullptr;
    x->range = clamp_range(range);
    random_seed_with(x, kiv_int32(obj_low32(seed)));
    x->out = outlet_new(x, "int");
    intin(x, 1);
    return x;
}

} // namespace

void random_initclass()
{
    if (g_random_class)
        return;
    kiv_class *c = class_new("random", kmeth(random_new), nullptr, sizeof(t_random), nullptr, KIV_A_OPTLONG,
                             KIV_A_OPTLONG, 0);
    if (!c)
        return;
    class_addmethod(c, kmeth(random_bang), "bang", 0);
    class_addmethod(c, kmeth(random_in1), "in1", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(random_seed), "seed", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(random_assist), "assist", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(stdinletinfo), "inletinfo", KIV_A_CANT, 0);
    g_random_class = c;
    class_register(ksyms().box, c);
}
