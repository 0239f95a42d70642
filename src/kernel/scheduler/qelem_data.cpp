// "dataqelem": an owner, a callback (owner, argument) and a queue element
// that calls the callback on the main thread with the stored argument.
#include "kernel/scheduler/sched_private.h"

#include <kiv/kiv_class.h>

#include <atomic>
#include <new>

namespace {

// Binds an owner and a callback to one queue element, with a single slot for the argument. Setting
// stores the argument and queues the element; the main-thread service then runs the callback with
// whatever the slot holds, provided an owner with a serial is still live.
struct dataqelem {
    kiv_object ob;
    void *owner;
    uint64_t owner_serial;
    kiv_dataqfn fn;
    std::atomic<void *> *arg;
    kiv_qelem *q;
};

kiv_class *g_dataqelem_class = nullptr;

void dataqelem_run(void *x)
{
    auto *d = static_cast<dataqelem *>(x);
    if (d->fn && (!d->owner_serial || object_islive(d->owner, d->owner_serial)))
        d->fn(d->owner, d->arg->load());
}

// The queue element goes first, since dataqelem_run reads `arg`.
void dataqelem_free(dataqelem *d)
{
    qelem_free(d->q);
    d->q = nullptr;
    delete d->arg;
    d->arg = nullptr;
}

} // namespace

extern "C" KIV_EXPORT void *dataqelem_new(void *owner, kiv_dataqfn fn)
{
    if (!g_dataqelem_class && dataqelem_classinit() != 0)
        return nullptr;
    auto *d = static_cast<dataqelem *>(object_alloc(g_dataqelem_class));
    if (!d)
        return nullptr;
    d->owner = owner;
    d->owner_serial = owner ? object_serial(owner) : 0;
    d->fn = fn;
    d->arg = new (std::nothrow) std::atomic<void *>(nullptr);
    d->q = qelem_new(d, dataqelem_run);
    // dataqelem_free accepts either part as null, so one path cleans up both failures.
    if (!d->arg || !d->q) {
        freeobject(d);
        return nullptr;
    }
    if (d->owner_serial)
        qelem_setowner(d->q, owner);
    return d;
}

extern "C" KIV_EXPORT void dataqelem_set(void *x, void *arg)
{
    auto *d = static_cast<dataqelem *>(x);
    if (!d || object_class(d) != g_dataqelem_class)
        return;
    // Stored before queueing so that the run can't miss it. Setting 1 and then 2 before the
    // service gives one call, with 2.
    d->arg->store(arg);
    qelem_set(d->q);
}

// Cancels the pending call only; the stored argument remains.
extern "C" KIV_EXPORT void dataqelem_unset(void *x)
{
    auto *d = static_cast<dataqelem *>(x);
    if (d && object_class(d) == g_dataqelem_class)
        qelem_unset(d->q);
}

extern "C" KIV_EXPORT kiv_err dataqelem_classinit(void)
{
    if (g_dataqelem_class)
        return 0;
    kiv_class *c = class_new("dataqelem", nullptr, reinterpret_cast<kiv_method>(dataqelem_free),
                             sizeof(dataqelem), nullptr, 0);
    if (!c)
        return KIV_ERR_GENERIC;
    g_dataqelem_class = c;
    class_register(nullptr, c);
    return 0;
}
