// A single-producer single-consumer ring that never locks.
//
// Each side owns one counter and advances it in half-steps: once when it starts
// an operation (odd: in progress) and once when its copy is done (even). The
// slot of an operation is (counter / 2) & (capacity - 1); write - read counts
// the half-steps between the sides, so 2 * capacity means full. Capacity and
// item size are powers of two, and 2^32 is a multiple of 2 * capacity, so the
// counters may wrap. A side reads the other's counter with acquire and
// finishes its own with release, which orders the item copies.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_lockfreequeue.h>
#include <kiv/kiv_sysmem.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

struct kiv_lockfreequeue {
    std::atomic<uint32_t> write;
    std::atomic<uint32_t> read;
    uint32_t capacity;
    uint32_t twicecapacity;
    int32_t itemsize;
    char *buffer; // capacity * 2 * itemsize bytes; the first half holds the items
};

namespace {

constexpr kiv_atom_long kMaxCapacity = kiv_atom_long(1) << 30;
constexpr kiv_atom_long kMaxItemSize = kiv_atom_long(1) << 30;

// The power of two at or above v (v >= 1), or 0 past the limit.
kiv_atom_long round_pow2(kiv_atom_long v, kiv_atom_long limit)
{
    kiv_atom_long p = 1;
    while (p < v) {
        if (p >= limit)
            return 0;
        p <<= 1;
    }
    return p <= limit ? p : 0;
}

std::atomic<kiv_atom_long> g_argpad_serial{1000};

} // namespace

extern "C" KIV_EXPORT kiv_lockfreequeue *lockfreequeue_new(kiv_atom_long capacity, kiv_atom_long itemsize)
{
    if (capacity < 2)
        capacity = 32;
    if (itemsize < 1)
        itemsize = 8;
    void *mem = sysmem_newptrclear(kiv_atom_long(sizeof(kiv_lockfreequeue)));
    if (!mem)
        return nullptr;
    kiv_lockfreequeue *q = new (mem) kiv_lockfreequeue{};
    if (lockfreequeue_setsize(q, capacity, itemsize) != KIV_ERR_NONE) {
        sysmem_freeptr(mem);
        return nullptr;
    }
    return q;
}

extern "C" KIV_EXPORT kiv_err lockfreequeue_setsize(kiv_lockfreequeue *q, kiv_atom_long capacity, kiv_atom_long itemsize)
{
    if (!q)
        return KIV_ERR_INVALID_PTR;
    if (capacity < 1 || itemsize < 1)
        return KIV_ERR_GENERIC;
    const kiv_atom_long cap = round_pow2(capacity, kMaxCapacity);
    const kiv_atom_long isz = round_pow2(itemsize, kMaxItemSize);
    if (cap == 0 || isz == 0)
        return KIV_ERR_GENERIC;
    if (q->buffer && cap == q->capacity && isz == q->itemsize)
        return KIV_ERR_GENERIC;

    const uint32_t w = q->write.load(std::memory_order_acquire);
    const uint32_t r = q->read.load(std::memory_order_acquire);
    if ((w | r) & 1u)
        return KIV_ERR_GENERIC; // a side is in the middle of an operation
    const uint32_t held = q->buffer ? (w - r) / 2 : 0;
    if (held > 0 && (isz != q->itemsize || held > cap))
        return KIV_ERR_GENERIC; // the held items would be lost

    char *fresh = static_cast<char *>(sysmem_newptrclear(cap * 2 * isz));
    if (!fresh)
        return KIV_ERR_OUT_OF_MEM;
    if (held > 0) {
        const uint32_t mask = q->capacity - 1;
        for (uint32_t k = 0; k < held; k++)
            std::memcpy(fresh + size_t(k) * size_t(isz), q->buffer + size_t(((r / 2) + k) & mask) * size_t(isz),
                        size_t(isz));
    }
    sysmem_freeptr(q->buffer);
    q->buffer = fresh;
    q->capacity = uint32_t(cap);
    q->twicecapacity = uint32_t(cap * 2);
    q->itemsize = int32_t(isz);
    q->read.store(0, std::memory_order_release);
    q->write.store(held * 2, std::memory_order_release);
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT int lockfreequeue_push(kiv_lockfreequeue *q, const void *item)
{
    if (!q || !q->buffer || !item)
        return KIV_ERR_INVALID_PTR;
    const uint32_t w = q->write.load(std::memory_order_relaxed);
    const uint32_t r = q->read.load(std::memory_order_acquire);
    const uint32_t used = w - r;
    if (used == q->twicecapacity)
        return 1;
    if (used == q->twicecapacity - 1)
        return 2;
    q->write.fetch_add(1, std::memory_order_acq_rel);
    std::memcpy(q->buffer + size_t((w / 2) & (q->capacity - 1)) * size_t(q->itemsize), item, size_t(q->itemsize));
    q->write.fetch_add(1, std::memory_order_release);
    return 0;
}

extern "C" KIV_EXPORT int lockfreequeue_pop(kiv_lockfreequeue *q, void *out)
{
    if (!q || !q->buffer || !out)
        return KIV_ERR_INVALID_PTR;
    const uint32_t r = q->read.load(std::memory_order_relaxed);
    const uint32_t w = q->write.load(std::memory_order_acquire);
    if (w == r)
        return 1;
    if (w - r == 1)
        return 2;
    q->read.fetch_add(1, std::memory_order_acq_rel);
    std::memcpy(out, q->buffer + size_t((r / 2) & (q->capacity - 1)) * size_t(q->itemsize), size_t(q->itemsize));
    q->read.fetch_add(1, std::memory_order_release);
    return 0;
}

extern "C" KIV_EXPORT void lockfreequeue_free(kiv_lockfreequeue *q)
{
    if (!q)
        return;
    sysmem_freeptr(q->buffer);
    q->buffer = nullptr;
}

extern "C" KIV_EXPORT kiv_atom_long lockfreequeue_getcapacity(const kiv_lockfreequeue *q)
{
    return q ? q->capacity : 0;
}

extern "C" KIV_EXPORT kiv_atom_long lockfreequeue_getitemsize(const kiv_lockfreequeue *q)
{
    return q ? q->itemsize : 0;
}

extern "C" KIV_EXPORT kiv_atom_long lockfreequeue_getcount(const kiv_lockfreequeue *q)
{
    if (!q || !q->buffer)
        return 0;
    const uint32_t r = q->read.load(std::memory_order_acquire);
    const uint32_t w = q->write.load(std::memory_order_acquire);
    return (w - r) / 2;
}

extern "C" KIV_EXPORT kiv_atom *argpad(kiv_atom_long argc, const kiv_atom *argv, kiv_atom_long *count, kiv_atom *out)
{
    if (!out)
        return nullptr;
    atom_setlong(out, g_argpad_serial.fetch_add(1, std::memory_order_relaxed));
    kiv_atom_long n = (argv && argc > 0) ? (argc < 9 ? argc : 9) : 0;
    for (kiv_atom_long i = 0; i < n; i++)
        out[1 + i] = argv[i];
    for (kiv_atom_long i = 1 + n; i < 10; i++)
        atom_setlong(out + i, 0);
    if (count)
        *count = 10;
    return out + 10;
}
