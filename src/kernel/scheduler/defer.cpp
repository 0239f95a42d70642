// Deferred calls: one record per queued call, carried by its own queue
// element (FIFO) or "sysqelem" (system queue). A record is freed exactly
// once: by its trampoline after the call ran or was skipped, or by the
// withdrawal when its owner is freed first. Whether `ob` still lives is asked
// of the live-object registry with the serial taken when the call was
// queued, so a freed object whose address was reused is never called.
#include "kernel/scheduler/sched_private.h"

#include <kiv/kiv_class.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <cstring>
#include <mutex>

namespace {

struct defer_record {
    void *messlist;       // short header: class word and magic only
    kiv_ptr_int magic;
    void *ob;
    uint64_t ob_serial;
    kiv_symbol *s;
    kiv_deferfn fn;
    short ac;
    kiv_atom *av;
    void *q;              // kiv_qelem, or a "sysqelem" object
    bool sys;
};

kiv_class *g_record_class = nullptr;
std::once_flag g_record_once;
kiv_symbol *g_idlepriority = nullptr;
std::atomic<kiv_atom_long> g_records{0};

void record_free(defer_record *r)
{
    if (r->av)
        sysmem_freeptr(r->av);
    r->av = nullptr;
    if (r->q) {
        if (r->sys)
            freeobject(r->q);
        else
            qelem_free(static_cast<kiv_qelem *>(r->q));
    }
    r->q = nullptr;
    g_records.fetch_sub(1);
}

void record_class_make()
{
    g_record_class = class_new("", nullptr, reinterpret_cast<kiv_method>(record_free), sizeof(defer_record),
                               nullptr, 0);
    if (g_record_class)
        g_record_class->c_tiny = 1;
}

bool is_record(void *x)
{
    return g_record_class && object_class(x) == g_record_class;
}

void trampoline(void *arg)
{
    auto *r = static_cast<defer_record *>(arg);
    if (r->fn && (!r->ob || object_islive(r->ob, r->ob_serial))) {
        kiv_eventcontext *c = eventcontext_get();
        if (c && c->object == r) {
            c->object = static_cast<kiv_object *>(r->ob);
            c->object_serial = r->ob_serial;
        }
        r->fn(r->ob, r->s, r->ac, r->av);
    }
    freeobject(r);
}

void sys_trampoline(void *arg, void *)
{
    trampoline(arg);
}

// Steps 1-3 of queueing: the filled record, or null.
defer_record *record_make(void *ob, kiv_deferfn fn, kiv_symbol *s, short ac, kiv_atom *av)
{
    std::call_once(g_record_once, record_class_make);
    if (!g_record_class)
        return nullptr;
    auto *r = static_cast<defer_record *>(object_alloc(g_record_class));
    if (!r)
        return nullptr;
    g_records.fetch_add(1);
    if (ac < 0)
        ac = 0;
    r->ac = 0;
    if (ac > 0 && av) {
        // On failure sysmem_newptr posts the size; the call is queued without atoms.
        r->av = static_cast<kiv_atom *>(sysmem_newptr(long(ac) * long(sizeof(kiv_atom))));
        if (r->av) {
            std::memcpy(r->av, av, size_t(ac) * sizeof(kiv_atom));
            r->ac = ac;
        }
    }
    r->ob = ob;
    r->ob_serial = ob ? object_serial(ob) : 0;
    r->s = s;
    r->fn = fn;
    return r;
}

void *queue_fifo(void *ob, kiv_deferfn fn, kiv_symbol *s, short ac, kiv_atom *av, bool front)
{
    defer_record *r = record_make(ob, fn, s, ac, av);
    if (!r)
        return nullptr;
    kiv_qelem *q = qelem_new(r, trampoline);
    if (!q) {
        freeobject(r);
        return nullptr;
    }
    r->q = q;
    if (s != g_idlepriority && ob)
        qelem_setowner(q, ob);
    if (front)
        qelem_front(q);
    else
        qelem_set(q);
    return r;
}

} // namespace

void defer_init()
{
    g_idlepriority = gensym("idlepriority");
    std::call_once(g_record_once, record_class_make);
}

bool defer_release_withdrawn(void *arg, kiv_qelem *q)
{
    if (!is_record(arg) || static_cast<defer_record *>(arg)->q != q)
        return false;
    freeobject(arg);
    return true;
}

extern "C" KIV_EXPORT void *defer_low(void *ob, kiv_deferfn fn, kiv_symbol *s, short ac, kiv_atom *av)
{
    return queue_fifo(ob, fn, s, ac, av, false);
}

extern "C" KIV_EXPORT void *defer_front(void *ob, kiv_deferfn fn, kiv_symbol *s, short ac, kiv_atom *av)
{
    return queue_fifo(ob, fn, s, ac, av, true);
}

extern "C" KIV_EXPORT void *defer(void *ob, kiv_deferfn fn, kiv_symbol *s, short ac, kiv_atom *av)
{
    if (systhread_ismainthread()) {
        if (fn)
            fn(ob, s, ac, av);
        return nullptr;
    }
    return queue_fifo(ob, fn, s, ac, av, false);
}

extern "C" KIV_EXPORT void *defer_medium(void *ob, kiv_deferfn fn, kiv_symbol *s, short ac, kiv_atom *av)
{
    return defer(ob, fn, s, ac, av);
}

extern "C" KIV_EXPORT void *defer_mainthread(void *ob, kiv_deferfn fn, kiv_symbol *s, short ac, kiv_atom *av)
{
    return defer(ob, fn, s, ac, av);
}

extern "C" KIV_EXPORT void *defer_sys_low(void *ob, kiv_deferfn fn, kiv_symbol *s, short ac, kiv_atom *av)
{
    defer_record *r = record_make(ob, fn, s, ac, av);
    if (!r)
        return nullptr;
    r->sys = true;
    r->q = object_new_imp(nullptr, gensym("sysqelem"), r, reinterpret_cast<void *>(sys_trampoline), nullptr,
                          nullptr, nullptr, nullptr, nullptr, nullptr);
    object_method_imp(r->q, gensym("set"), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr);
    return r;
}

extern "C" KIV_EXPORT kiv_atom_long defer_pendingcount(void)
{
    return g_records.load();
}
