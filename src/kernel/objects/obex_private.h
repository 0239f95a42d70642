// Kernel-internal view of the extension store: the steps other kernel code
// calls (the info record and the head of an inlet chain are in kernel/builtin.h).
#pragma once

#include <kiv/kiv_obex.h>

#include "kernel/builtin.h"
#include "containers/hashtab_record.h"
#include "kernel/objects/class_private.h"
#include "kernel/objects/objlive.h"

#include <atomic>

// Takes r out of its owner's inlet chain; a bug report when it is not there.
void inlet_chain_unlink(kiv_inlet *r);

// False while no object can have a scheduler of its own: no "#S" was ever
// stored, and no store the kernel did not make (one without an info record,
// whose own entries then answer) was ever set. Once true it stays true.
extern std::atomic<bool> g_obex_scheduler_named;
inline bool obex_scheduler_maybe_named()
{
    return g_obex_scheduler_named.load(std::memory_order_acquire);
}

// Info flag: "#S" was stored with flags 0, so the object owns its scheduler.
inline constexpr kiv_uint32 kObexOwnsScheduler = 64;

inline kiv_method const kObexNotifyUnset = reinterpret_cast<kiv_method>(intptr_t(74));

// obex_info_of(object_obex_enforce(x)): the record of a store x holds read at
// hand, the store made only when it holds none; null for what is no live object.
inline kiv_obex_info *obex_info_enforced(void *x)
{
    const kiv_class *c = objlive_class(x);
    if (!c)
        return nullptr;
    void **slot = obex_slot_of(x, c);
    return slot && *slot ? obex_info_at(*slot) : obex_info_of(object_obex_enforce(x));
}
// object_getnotifyfn of live object x whose info record is info (null: it has none).
kiv_method obex_notifyfn_live(void *x, kiv_obex_info *info);
// Freeing step of freeobject: detaches, frees the info record and the table,
// clears the obex pointer.
void obex_release(void *x);
// The attribute table of x's obex, or null.
kiv_hashtab *obex_attributes(void *x);
