// The live-object registry: every kernel object, from its allocation to its
// freeing, is entered here with a serial number unique for the process's life.
// Validity questions are answered from the registry alone, so a garbage or
// freed pointer is never read. The questions are in kernel/builtin.h; here
// are the kernel's own steps.
#pragma once

#include "kernel/builtin.h"
#include "kernel/objects/class_private.h"

#include <kiv/kiv_object.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

// Removes x; unknown pointers are ignored. True when x had been marked as the
// receiver of a connection.
bool objlive_leave(void *x);
// Marks a live x as the receiver of a connection (its freeing then moves the
// method generation on, so cached methods of it are looked up again).
void objlive_mark_receiver(void *x);
// objlive_leave for a slot block, given its state word.
inline bool objlive_leave_slot(std::atomic<uint64_t> *st)
{
    uint64_t m = st->load(std::memory_order_acquire);
    while (m >= 2 && !st->compare_exchange_weak(m, 1, std::memory_order_acq_rel)) {
    }
    return m >= 2 && (m & 1);
}
