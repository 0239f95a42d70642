// The live-object registry: every kernel object, from its allocation to its
// freeing, is entered here with a serial number unique for the process's life.
// Validity questions are answered from the registry alone, so a garbage or
// freed pointer is never read.
#pragma once

#include "kernel/objects/class_private.h"
#include "system/sysmem_slab.h"

#include <kiv/kiv_object.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

// Enters x (again, with a fresh serial, when already present); returns the serial.
uint64_t objlive_enter(void *x);

// Serials are taken from one process-wide count in runs, one run per thread
// at a time; objlive_serial_refill takes this thread's next run.
extern constinit __attribute__((tls_model("initial-exec"))) thread_local uint64_t objlive_t_serial_next;
extern constinit __attribute__((tls_model("initial-exec"))) thread_local uint64_t objlive_t_serial_end;
uint64_t objlive_serial_refill();
inline uint64_t objlive_next_serial()
{
    if (__builtin_expect(objlive_t_serial_next == objlive_t_serial_end, 0))
        return objlive_serial_refill();
    return objlive_t_serial_next++;
}

// Enters a slot block just made, whose state word is known: the registry
// reads that word alone, so this is one store.
inline uint64_t objlive_enter_slot(std::atomic<uint64_t> *state)
{
    const uint64_t serial = objlive_next_serial();
    state->store(serial << 1, std::memory_order_release);
    return serial;
}
// Removes x; unknown pointers are ignored. True when x had been marked as the
// receiver of a connection.
bool objlive_leave(void *x);
// Marks a live x as the receiver of a connection (its freeing then moves the
// method generation on, so cached methods of it are looked up again).
void objlive_mark_receiver(void *x);
// objlive_serial for what is no slot block.
uint64_t objlive_serial_outside(const void *x);
// A count moved on whenever an object that is no slot block leaves (or a
// new one is entered where one still stood): while it stands, every such
// object found live since is still the same live object.
extern std::atomic<uint64_t> g_objlive_outside_changes;
inline uint64_t objlive_outside_changes()
{
    return g_objlive_outside_changes.load(std::memory_order_acquire);
}
// What an object's liveness stands on, read before it is found live: its
// slot's state word and the word then, or (no slot block) the count above.
// While the mark stands, an object found live after it was read is still
// the same live object.
struct ObjliveMark {
    std::atomic<uint64_t> *state = nullptr;
    uint64_t word = 0;
    static ObjliveMark of(const void *x)
    {
        ObjliveMark m;
        m.word = kiv::slab::state_at(x, &m.state) ? m.state->load(std::memory_order_acquire)
                                                    : objlive_outside_changes();
        return m;
    }
    bool stands() const
    {
        return state ? state->load(std::memory_order_acquire) == word : word == objlive_outside_changes();
    }
};
// The serial of a live object, or 0.
inline uint64_t objlive_serial(const void *x)
{
    std::atomic<uint64_t> *st;
    if (kiv::slab::state_at(x, &st)) {
        const uint64_t m = st->load(std::memory_order_acquire);
        return m >= 2 ? m >> 1 : 0;
    }
    return objlive_serial_outside(x);
}
// objlive_state for what is no slot block (null, foreign and table-kept
// pointers): the table, under its lock.
int objlive_state_outside(const void *x);
// Both answers at once: 0 not entered, 1 entered but its magic differs,
// 2 live with the live-object magic. A slot block is answered inline from
// its address and state word; the one read of its memory (the magic word)
// is made between two loads of that word that agree, so an object freed
// meanwhile is not taken for live. objlive_slot_state answers for a slot
// block whose state word is st; serial, when given, is set to the object's
// serial when the answer is not 0 (and left alone when it is).
inline int objlive_slot_state(const void *x, std::atomic<uint64_t> *st, uint64_t *serial = nullptr)
{
    const uint64_t m = st->load(std::memory_order_acquire);
    if (m < 2)
        return 0;
    const kiv_ptr_int magic = kiv::slab::read_word(static_cast<const char *>(x) + offsetof(kiv_object, o_magic));
    if (st->load(std::memory_order_acquire) != m)
        return 0; // freed meanwhile
    if (serial)
        *serial = m >> 1;
    return magic == KIV_OBJECT_MAGIC ? 2 : 1;
}
inline int objlive_state(const void *x)
{
    std::atomic<uint64_t> *st;
    if (kiv::slab::state_at(x, &st))
        return objlive_slot_state(x, st);
    return objlive_state_outside(x);
}
// objlive_leave for a slot block, given its state word.
inline bool objlive_leave_slot(std::atomic<uint64_t> *st)
{
    uint64_t m = st->load(std::memory_order_acquire);
    while (m >= 2 && !st->compare_exchange_weak(m, 1, std::memory_order_acq_rel)) {
    }
    return m >= 2 && (m & 1);
}
// True when x is live and its magic word is the live-object magic (read while
// the registry still holds x, so a concurrent free cannot pull it away).
inline bool objlive_valid(const void *x)
{
    return objlive_state(x) == 2;
}
// Asks for the two lines after an object's header (a dictionary's first
// entries, an atom array's atoms) so that they arrive with the header when
// its class is read; never faults, whatever x is.
inline void objlive_prefetch_body(const void *x)
{
    __builtin_prefetch(static_cast<const char *>(x) + 64);
    __builtin_prefetch(static_cast<const char *>(x) + 128);
}
// The class of x when x is a live object, else null (object_class's answer).
inline kiv_class *objlive_class(const void *x)
{
    return objlive_valid(x) ? kobj_class(x) : nullptr;
}
