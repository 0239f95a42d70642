// Bounded pointer ring: writers serialise on a critical section and publish the
// write index after storing the slot; the single reader copies first and then
// publishes the read index, so neither side sees the other's half-done work.
#include <kiv/kiv_lockedfifo.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_systhread.h>

#include <atomic>
#include <new>

// Passes pointers from many writers to one reader through a ring of slots, handed over in batches.
// One slot is always left empty, so equal indexes mean empty and a ring of capacity n holds at
// most n - 1 items. Pushing, counting and resizing take the lock, while the reader's popbatch
// works from the two atomic indexes alone, so there must never be two readers at once. The ring
// holds only the pointers; what they point to stays the business of its users.
struct kiv_lockedfifo {
    kiv_int32 capacity;
    std::atomic<kiv_int32> read;
    std::atomic<kiv_int32> write;
    kiv_critical lock;
    void **storage;
    kiv_int32 storagecapacity;
};

namespace {

// Shared by all rings in the process: the most items one popbatch hands over.
std::atomic<kiv_int32> g_batchlimit{128};

// Handles the wrapped case: with capacity 8, read 6 and write 2, the items sit in slots 6, 7, 0
// and 1, and 8 - 6 + 2 gives 4.
kiv_int32 queued(kiv_int32 read, kiv_int32 write, kiv_int32 capacity)
{
    return write >= read ? write - read : capacity - read + write;
}

} // namespace

extern "C" KIV_EXPORT kiv_lockedfifo *lockedfifo_new(kiv_int32 capacity)
{
    // Two slots is the smallest ring that can hold anything, since one of them stays empty.
    if (capacity < 2)
        return nullptr;
    auto *f = static_cast<kiv_lockedfifo *>(sysmem_newptrclear(sizeof(kiv_lockedfifo)));
    if (!f)
        return nullptr;
    // The memory comes from sysmem, so the atomics must be constructed in place; for the same
    // reason the destructor is called by hand before the memory is freed.
    new (f) kiv_lockedfifo{};
    f->storage = static_cast<void **>(sysmem_newptrclear(kiv_atom_long(capacity) * kiv_atom_long(sizeof(void *))));
    if (!f->storage) {
        f->~kiv_lockedfifo();
        sysmem_freeptr(f);
        return nullptr;
    }
    f->capacity = capacity;
    f->storagecapacity = capacity;
    critical_new(&f->lock);
    // If no section could be made, the ring shares the global one. lockedfifo_free must then not
    // free it.
    if (!f->lock)
        f->lock = KIV_CRITICAL_GLOBAL;
    return f;
}

// Frees the ring but not the items still queued. No other thread may be using the ring any more.
extern "C" KIV_EXPORT void lockedfifo_free(kiv_lockedfifo *f)
{
    if (!f)
        return;
    if (f->lock != KIV_CRITICAL_GLOBAL)
        critical_free(f->lock);
    sysmem_freeptr(f->storage);
    f->~kiv_lockedfifo();
    sysmem_freeptr(f);
}

// Stores *item, not item itself. Returns 0 when stored and 1 when the ring is full or an argument
// is null; it never waits for space.
extern "C" KIV_EXPORT kiv_int32 lockedfifo_push(kiv_lockedfifo *f, void **item)
{
    if (!f || !item)
        return 1;
    critical_enter(f->lock);
    kiv_int32 write = f->write.load(std::memory_order_relaxed);
    kiv_int32 read = f->read.load(std::memory_order_acquire);
    // The -1 keeps the empty slot: with capacity 4, read 0 and write 3, 4 - 3 + 0 - 1 leaves 0, so
    // the ring counts as full with three items.
    kiv_int32 space = (write < read ? read - write : f->capacity - write + read) - 1;
    kiv_int32 written = space >= 1 ? 1 : 0;
    if (written) {
        f->storage[write] = *item;
        write += 1;
        if (write >= f->capacity)
            write -= f->capacity;
        f->write.exchange(write, std::memory_order_acq_rel);
    }
    critical_exit(f->lock);
    return written ? 0 : 1;
}

// Hands the oldest items to the caller in a new sysmem block, which the caller must free. The
// result is their count; on 0, *out is null.
extern "C" KIV_EXPORT kiv_int32 lockedfifo_popbatch(kiv_lockedfifo *f, void ***out)
{
    if (out)
        *out = nullptr;
    if (!f || !out)
        return 0;
    kiv_int32 read = f->read.load(std::memory_order_relaxed);
    kiv_int32 write = f->write.load(std::memory_order_acquire);
    kiv_int32 n = queued(read, write, f->capacity);
    kiv_int32 limit = g_batchlimit.load(std::memory_order_relaxed);
    if (n > limit)
        n = limit;
    if (n == 0)
        return 0;
    auto **block = static_cast<void **>(sysmem_newptr(kiv_atom_long(n) * kiv_atom_long(sizeof(void *))));
    // The read index hasn't moved yet, so the items stay queued for a later call.
    if (!block)
        return 0;
    // Splits the copy where the ring wraps: with capacity 8, read 6 and n 4, two items come from
    // slots 6 and 7 and two from slots 0 and 1, and read ends at 10 - 8 = 2.
    kiv_int32 first = f->capacity - read < n ? f->capacity - read : n;
    for (kiv_int32 i = 0; i < first; i++)
        block[i] = f->storage[read + i];
    for (kiv_int32 i = first; i < n; i++)
        block[i] = f->storage[i - first];
    read += n;
    if (read >= f->capacity)
        read -= f->capacity;
    f->read.exchange(read, std::memory_order_acq_rel);
    *out = block;
    return n;
}

// A snapshot: the reader doesn't take the lock, so items may be gone by the time the caller sees
// the number.
extern "C" KIV_EXPORT kiv_int32 lockedfifo_count(kiv_lockedfifo *f)
{
    if (!f)
        return 0;
    critical_enter(f->lock);
    kiv_int32 n = queued(f->read.load(), f->write.load(), f->capacity);
    critical_exit(f->lock);
    return n;
}

extern "C" KIV_EXPORT kiv_int32 lockedfifo_capacity(kiv_lockedfifo *f)
{
    return f ? f->capacity : 0;
}

// Returns 0 when done, 1 when the queued items wouldn't fit, and -1 for bad arguments or lack of
// memory. In the last two cases the ring keeps its old storage and contents.
extern "C" KIV_EXPORT kiv_int32 lockedfifo_resize(kiv_lockedfifo *f, kiv_int32 capacity)
{
    if (!f || capacity < 2)
        return -1;
    critical_enter(f->lock);
    kiv_int32 read = f->read.load();
    kiv_int32 write = f->write.load();
    kiv_int32 n = queued(read, write, f->capacity);
    if (n > capacity - 1) {
        critical_exit(f->lock);
        return 1;
    }
    auto **storage = static_cast<void **>(sysmem_newptrclear(kiv_atom_long(capacity) * kiv_atom_long(sizeof(void *))));
    if (!storage) {
        critical_exit(f->lock);
        return -1;
    }
    // Copies the items in order to the start of the new storage, which undoes any wrap. That is
    // why read restarts at 0 and write at n, a valid index because n is at most capacity - 1.
    for (kiv_int32 i = 0; i < n; i++) {
        kiv_int32 at = read + i;
        if (at >= f->capacity)
            at -= f->capacity;
        storage[i] = f->storage[at];
    }
    sysmem_freeptr(f->storage);
    f->storage = storage;
    f->capacity = capacity;
    f->storagecapacity = capacity;
    f->read.store(0);
    f->write.store(n);
    critical_exit(f->lock);
    return 0;
}

extern "C" KIV_EXPORT kiv_int32 lockedfifo_setbatchlimit(kiv_int32 n)
{
    // The limit can be raised but never set below its starting value of 128; a smaller number is
    // refused and changes nothing.
    if (n < 128)
        return -1;
    g_batchlimit.store(n);
    return 0;
}

extern "C" KIV_EXPORT kiv_int32 lockedfifo_getbatchlimit(void)
{
    return g_batchlimit.load();
}
