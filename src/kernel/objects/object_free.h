// Freeing objects from inside the kernel: object_free's and freeobject's
// steps for containers that free the values they own, without the exported calls.
#pragma once

#include "kernel/objects/class_private.h"
#include "kernel/objects/method_gen.h"
#include "kernel/objects/objlive.h"
#include "kernel/objects/pending.h"
#include "kernel/objects/registration_private.h"
#include "system/sysmem_slab.h"

#include <kiv/kiv_object.h>
#include <kiv/kiv_types.h>

#include <atomic>
#include <cstdint>

// object_free_owned and freeobject_if_valid for what free_plain_slot_if
// leaves (out of line).
kiv_err object_free_owned_other(void *x);
void freeobject_if_valid_other(void *x);
// The post of a slot block whose header was written over.
void object_free_bad_block(void *x);

namespace kiv::objfree {

// True when x has no extension store, inlets or outlets and is no box: then
// nothing retains, names, observes or schedules it, and its freeing has no
// count, notice, unregistering or teardown beyond its class's functions.
[[gnu::always_inline]] inline bool bare(const kiv_object *o, const kiv_class *c)
{
    if (o->o_inlet || o->o_outlet)
        return false;
    if (!c)
        return true;
    if (c->c_flags & KIV_CLASS_BOX)
        return false;
    if (c->c_obexoffset <= 0)
        return true;
    return !*reinterpret_cast<void *const *>(reinterpret_cast<const char *>(o) + c->c_obexoffset);
}

// freeobject's steps after its validity check, for a plain slot block (see
// bare) of a class without superclasses at (chunk, k, i) with state word st:
// the values a container owns, as a read document's records. The same steps
// as the general free, in one straight run.
[[gnu::always_inline]] inline void free_plain_slot(void *x, kiv_class *c, char *chunk, int k, uint32_t i,
                                                    std::atomic<uint64_t> *st)
{
    auto *o = static_cast<kiv_object *>(x);
    freeobject_plain_enter();
    if (c->c_freefun)
        c->c_freefun(x);
    if (__builtin_expect(bare(o, c), 1))
        freeobject_plain_leave(x);
    else // (its free function gave it what the full teardown lets go)
        kiv_freeobject_teardown_pending(x);
    // The registry's entry and the block's state go in one step (live to
    // free, as leaving the registry then freeing the block would).
    uint64_t m = st->load(std::memory_order_acquire);
    while (m >= 2 && !st->compare_exchange_weak(m, 0, std::memory_order_acq_rel)) {
    }
    if (m >= 2 && (m & 1))
        methods_changed(); // methods cached for it as a receiver are looked up again
    std::atomic_ref<kiv_ptr_int>(o->o_magic).store(0, std::memory_order_relaxed);
    if (!(m >= 2 ? kiv::slab::free_state_taken(x, k) : kiv::slab::free_at(x, chunk, k, i)))
        object_free_bad_block(x);
}

// Frees x and answers true when it is a live plain slot block of a class
// without superclasses (the values containers own); false, with nothing
// done, for anything else.
[[gnu::always_inline]] inline bool free_plain_slot_if(void *x)
{
    char *chunk;
    int k;
    uint32_t i;
    if (!kiv::slab::locate(x, &chunk, &k, &i))
        return false;
    std::atomic<uint64_t> *st = kiv::slab::state_of(chunk, i);
    if (objlive_slot_state(x, st) != 2)
        return false;
    kiv_class *c = kobj_class(x);
    if (!c || c->c_tiny || c->c_superclass || !bare(static_cast<kiv_object *>(x), c))
        return false;
    free_plain_slot(x, c, chunk, k, i, st);
    return true;
}

} // namespace kiv::objfree

// object_free(x): the same steps, lines and answer.
inline kiv_err object_free_owned(void *x)
{
    if (x && kiv::objfree::free_plain_slot_if(x))
        return 0;
    return object_free_owned_other(x);
}
// freeobject(x) when x is a valid object; nothing at all otherwise (the
// check `!object_isnogood(x)` before freeobject, in one step).
inline void freeobject_if_valid(void *x)
{
    if (!kiv::objfree::free_plain_slot_if(x))
        freeobject_if_valid_other(x);
}
