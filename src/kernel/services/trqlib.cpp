// Binding the outside video library: its twelve functions are fetched by name
// from the object bound to "torrel". Once all twelve have been found the
// binding is kept for good; until then every call tries again.
#include "kernel/services/trqlib.h"

#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "kernel/symbols/kernel_syms.h"

#include <atomic>
#include <mutex>

namespace {

const char *const kNames[KIV_TRQ_FN_COUNT] = {
    "exp_trq_object_method",
    "exp_trq_object_getmethod",
    "exp_trq_object_findregistered",
    "exp_kiv_trq_obex_trqob_get",
    "exp_kiv_trq_method_is_attr",
    "exp_kiv_trq_method_is_undocumented",
    "exp_kiv_trq_method_is_groupreference",
    "exp_kiv_trq_obex_attrlist_get",
    "exp_trq_mop_ioproc_tosym",
    "exp_kiv_trq_classex_get",
    "exp_kiv_defer_method",
    "exp_kiv_trq_usurp_method",
};

std::atomic<bool> g_bound{false};
std::mutex g_bind_lock;
kiv_method g_fns[KIV_TRQ_FN_COUNT];

} // namespace

int trqlib_bind_methods(void)
{
    if (g_bound.load(std::memory_order_acquire))
        return 1;
    std::lock_guard<std::mutex> guard(g_bind_lock);
    if (g_bound.load(std::memory_order_relaxed))
        return 1;
    void *lib = ksyms().torrel->thing;
    if (!lib)
        return 0;
    kiv_method found[KIV_TRQ_FN_COUNT];
    for (int i = 0; i < KIV_TRQ_FN_COUNT; i++) {
        found[i] = zgetfn(lib, gensym(kNames[i]));
        if (!found[i])
            return 0;
    }
    for (int i = 0; i < KIV_TRQ_FN_COUNT; i++)
        g_fns[i] = found[i];
    g_bound.store(true, std::memory_order_release);
    return 1;
}

kiv_method trqlib_fn(kiv_trq_fn which)
{
    if (!g_bound.load(std::memory_order_acquire) || which < 0 || which >= KIV_TRQ_FN_COUNT)
        return nullptr;
    return g_fns[which];
}
