// "dataclock": an owner, a callback (owner, argument) and a clock on a given
// scheduler; the clock calls the callback with the stored argument.
#include "kernel/scheduler/sched_private.h"

#include <kiv/kiv_class.h>

namespace {

// The inner clock is owned by the dataclock, not by the caller's owner, so its tick receives the
// dataclock and forwards to the callback. For the same reason the owner's life is checked here by
// serial at each tick.
struct dataclock {
    kiv_object ob;
    void *owner;
    uint64_t owner_serial;
    kiv_datafn fn;
    void *arg;
    kiv_clock *clock;
};

kiv_class *g_dataclock_class = nullptr;

void dataclock_tick(void *x)
{
    auto *d = static_cast<dataclock *>(x);
    // A serial of 0, as with a null owner, skips the liveness check and the callback still runs.
    if (d->fn && (!d->owner_serial || object_islive(d->owner, d->owner_serial)))
        d->fn(d->owner, d->arg);
}

void dataclock_free(dataclock *d)
{
    // Freeing the clock enters the global section, so no tick on another thread can still be using
    // this dataclock.
    if (d->clock)
        freeobject(d->clock);
    d->clock = nullptr;
}

} // namespace

extern "C" KIV_EXPORT void *dataclock_new(void *owner, kiv_datafn fn, kiv_scheduler *s)
{
    if (!g_dataclock_class && dataclock_classinit() != 0)
        return nullptr;
    auto *d = static_cast<dataclock *>(object_alloc(g_dataclock_class));
    if (!d)
        return nullptr;
    d->owner = owner;
    d->owner_serial = owner ? object_serial(owner) : 0;
    d->fn = fn;
    d->clock = clock_new_withscheduler(d, dataclock_tick, s ? s : scheduler_fromobject(owner));
    if (!d->clock) {
        // dataclock_free accepts the null clock left here.
        freeobject(d);
        return nullptr;
    }
    return d;
}

extern "C" KIV_EXPORT void dataclock_set(void *x, double delay, void *arg)
{
    auto *d = static_cast<dataclock *>(x);
    if (!d || object_class(d) != g_dataclock_class)
        return;
    // There is one argument slot and one due time: setting 10 with A, then at once 5 with B, fires
    // once, after 5, with B.
    d->arg = arg;
    clock_fdelay(d->clock, delay);
}

extern "C" KIV_EXPORT void dataclock_unset(void *x)
{
    auto *d = static_cast<dataclock *>(x);
    if (d && object_class(d) == g_dataclock_class)
        clock_unset(d->clock);
}

extern "C" KIV_EXPORT kiv_err dataclock_classinit(void)
{
    if (g_dataclock_class)
        return 0;
    kiv_class *c = class_new("dataclock", nullptr, reinterpret_cast<kiv_method>(dataclock_free),
                             sizeof(dataclock), nullptr, 0);
    if (!c)
        return KIV_ERR_GENERIC;
    g_dataclock_class = c;
    class_register(nullptr, c);
    return 0;
}
