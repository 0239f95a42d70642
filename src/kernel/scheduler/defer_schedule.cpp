// schedule_fdefer: after a delay on the object's scheduler, the call is
// handed to the main thread with defer_low. Each pending call is a record
// with its own clock; the records of an object are listed by object, so that
// freeing the object frees them (and their clocks) before its address can be
// reused. Liveness is always asked with the serial taken when the call was
// scheduled.
#include "kernel/scheduler/sched_private.h"

#include <kiv/kiv_class.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_sysmem.h>

#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

struct fdefer_record {
    kiv_object ob;
    void *target;
    uint64_t target_serial;
    kiv_deferfn fn;
    kiv_symbol *s;
    short ac;
    kiv_atom *av;
    kiv_clock *clock;
};

kiv_class *g_fdefer_class = nullptr;
std::once_flag g_fdefer_once;

std::mutex &targets_lock()
{
    static auto *m = new std::mutex;
    return *m;
}

std::unordered_multimap<void *, fdefer_record *> &targets()
{
    static auto *m = new std::unordered_multimap<void *, fdefer_record *>;
    return *m;
}

void forget(fdefer_record *r)
{
    std::lock_guard<std::mutex> lk(targets_lock());
    auto range = targets().equal_range(r->target);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == r) {
            targets().erase(it);
            return;
        }
    }
}

void fdefer_free(fdefer_record *r)
{
    if (r->clock)
        freeobject(r->clock);
    r->clock = nullptr;
    if (r->av)
        sysmem_freeptr(r->av);
    r->av = nullptr;
}

void fdefer_fire(void *arg)
{
    auto *r = static_cast<fdefer_record *>(arg);
    forget(r);
    if (object_islive(r->target, r->target_serial))
        defer_low(r->target, r->fn, r->s, r->ac, r->av);
    freeobject(r);
}

void fdefer_class_make()
{
    g_fdefer_class = class_new("schedule_fdefer", nullptr, reinterpret_cast<kiv_method>(fdefer_free),
                               sizeof(fdefer_record), nullptr, 0);
}

} // namespace

void fdefer_withdraw_owner(void *x)
{
    std::vector<fdefer_record *> taken;
    {
        std::lock_guard<std::mutex> lk(targets_lock());
        auto range = targets().equal_range(x);
        for (auto it = range.first; it != range.second; ++it)
            taken.push_back(it->second);
        targets().erase(x);
    }
    for (fdefer_record *r : taken)
        freeobject(r);
}

extern "C" KIV_EXPORT void schedule_fdefer(void *ob, kiv_deferfn fn, double delay, kiv_symbol *s, short ac,
                                           kiv_atom *av)
{
    uint64_t serial = ob ? object_serial(ob) : 0;
    if (!serial || !fn)
        return; // a call for no live object would never be made
    std::call_once(g_fdefer_once, fdefer_class_make);
    if (!g_fdefer_class)
        return;
    auto *r = static_cast<fdefer_record *>(object_alloc(g_fdefer_class));
    if (!r)
        return;
    r->target = ob;
    r->target_serial = serial;
    r->fn = fn;
    r->s = s;
    if (ac > 0 && av) {
        r->av = static_cast<kiv_atom *>(sysmem_newptr(long(ac) * long(sizeof(kiv_atom))));
        if (r->av) {
            std::memcpy(r->av, av, size_t(ac) * sizeof(kiv_atom));
            r->ac = ac;
        }
    }
    r->clock = clock_new_withscheduler(r, fdefer_fire, scheduler_fromobject(ob));
    if (!r->clock || !sched_mark_owner(ob, 16)) {
        freeobject(r);
        return;
    }
    {
        std::lock_guard<std::mutex> lk(targets_lock());
        targets().emplace(ob, r);
    }
    clock_fdelay(r->clock, delay);
}
