// The legacy object interface: event numbers, times, object creation through
// message lists and the new-object table, the version word and symobject.
#include <kiv/kiv_clock.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_systhread.h>
#include <kiv/kiv_systime.h>

#include "kernel/objects/class_private.h"
#include "kernel/symbols/kernel_syms.h"
#include "kernel/objects/method_gen.h"

#include <atomic>
#include <cstdint>

namespace {

std::atomic<kiv_atom_long> g_evnum_main{0};
std::atomic<kiv_atom_long> g_evnum_other{100000};

struct SymObject {
    kiv_object ob;
    kiv_symbol *sym;
    void *w1;
    void *w2;
};

kiv_class *g_symobject = nullptr;

// The version word: 2048, plus 16384 for the application's own file.
constexpr short kVersion = 2048;

} // namespace

extern "C" KIV_EXPORT kiv_atom_long evnum_get(void)
{
    return systhread_ismainthread() ? g_evnum_main.load() : g_evnum_other.load();
}

extern "C" KIV_EXPORT kiv_symbol *evnum_incr(void)
{
    (systhread_ismainthread() ? g_evnum_main : g_evnum_other).fetch_add(1);
    kiv_symbol *empty = ksyms().empty;
    empty->thing = nullptr;
    return empty;
}

namespace {

// A time in milliseconds cut to 32 bits (its low half, NaN and the far
// outside of the 64-bit range giving 0).
kiv_int32 cut32(double ms)
{
    if (!(ms > -9.2e18 && ms < 9.2e18))
        return 0;
    return kiv_int32(uint32_t(uint64_t(int64_t(ms))));
}

} // namespace

extern "C" KIV_EXPORT kiv_int32 gettime(void)
{
    return cut32(sched_gettime_current());
}

extern "C" KIV_EXPORT kiv_int32 getschedtime(void)
{
    return cut32(sched_gettime_current());
}

extern "C" KIV_EXPORT kiv_int32 getexttime(void)
{
    return cut32(scheduler_getexttime(scheduler_get()));
}

extern "C" KIV_EXPORT double gettime_forobject(void *x)
{
    double t = 0;
    scheduler_gettime(scheduler_fromobject(x), &t);
    return t;
}

extern "C" KIV_EXPORT void clock_xset(kiv_clock *c, kiv_int32 time)
{
    if (!c)
        return;
    // the time is cut to 32 bits as gettime gives it: the absolute time with
    // these low bits that lies nearest the scheduler's time now
    double now = 0;
    scheduler_gettime(clock_getscheduler(c), &now);
    const int64_t n = now > 0 && now < 9.2e18 ? int64_t(now) : 0;
    int64_t t = (n & ~int64_t(0xFFFFFFFF)) | int64_t(uint32_t(time));
    if (t - n > (int64_t(1) << 31))
        t -= int64_t(1) << 32;
    else if (n - t > (int64_t(1) << 31))
        t += int64_t(1) << 32;
    clock_insert(c, double(t), 0.0);
}

extern "C" KIV_EXPORT void clock_xdelay(kiv_clock *c, kiv_int32 delay)
{
    clock_fdelay2(c, delay < 0 ? 0.0 : double(delay), 0.0);
}

extern "C" KIV_EXPORT void clock_xunset(kiv_clock *c)
{
    clock_unset(c);
}

extern "C" KIV_EXPORT kiv_int32 clock_getextfmt(void)
{
    return 0;
}

extern "C" KIV_EXPORT kiv_int32 lockout_set(kiv_int32)
{
    return 0;
}

extern "C" KIV_EXPORT short defvolume(void)
{
    return path_getdefault();
}

extern "C" KIV_EXPORT void *newobject(kiv_messlist *messlist)
{
    if (!messlist) {
        kiv_class *c = class_new("", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
        return c ? object_alloc(c) : nullptr;
    }
    auto *c = reinterpret_cast<kiv_class *>(messlist[0].m_sym);
    if (!c)
        return nullptr;
    c->c_messlist = messlist;
    methods_changed();
    return object_alloc(c);
}

extern "C" KIV_EXPORT void *newinstance(kiv_symbol *classname, short argc, kiv_atom *argv)
{
    void *recv = kernel_newobj_receiver();
    kiv_class *rc = recv ? object_class(recv) : nullptr;
    if (!classname || !rc || !rc->c_messlist || !class_lookup_entry(rc, classname))
        return nullptr;
    return typedmess(recv, classname, argc, argv);
}

extern "C" KIV_EXPORT short kivversion(void)
{
    return kVersion;
}

extern "C" KIV_EXPORT void *symobject_new(kiv_symbol *sym)
{
    auto *x = static_cast<SymObject *>(object_alloc(g_symobject));
    if (!x)
        return nullptr;
    x->sym = sym ? sym : ksyms().empty;
    x->w1 = x->w2 = nullptr;
    return x;
}

extern "C" KIV_EXPORT kiv_atom_long symobject_linklist_match(void *x, void *sym)
{
    return x && static_cast<SymObject *>(x)->sym == sym ? 1 : 0;
}

extern "C" KIV_EXPORT void debug_printf(const char *, ...)
{
}

extern "C" KIV_EXPORT void object_zero(void *)
{
}

kiv_err symobject_classinit()
{
    g_symobject = class_new("symobject", kmeth(symobject_new), nullptr, sizeof(SymObject), nullptr, KIV_A_OPTSYM, 0);
    if (!g_symobject)
        return KIV_ERR_OUT_OF_MEM;
    return class_register(ksyms().nobox, g_symobject);
}
