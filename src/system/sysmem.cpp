// Tagged memory blocks and growable handles.
//
// Every block is a 16-byte header {64-bit size, 8-byte tag "GRAL"} followed by the
// caller's bytes. The allocator keeps a table of live blocks, split into shards by a
// hash of the pointer, each guarded by a small spin lock. freeptr, resizeptr and
// ptrsize first find the pointer in that table: a pointer that is not there was
// never ours or is already freed, so its header is never read. Invariant: a pointer
// is in the table exactly while its block is allocated.
#include "system/sysmem_internal.h"

#include <kiv/kiv_post.h>

#include "platform/kiv_platform.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

struct BlockHeader {
    int64_t size;
    char tag[8];
};
static_assert(sizeof(BlockHeader) == 16, "the block header is 16 bytes");

constexpr char kTag[8] = {'G', 'R', 'A', 'L', 0, 0, 0, 0};
// Refused before asking the system: no single block can be this large.
constexpr int64_t kMaxBlock = int64_t(1) << 40;
constexpr int kShardBits = 6;
constexpr size_t kShards = size_t(1) << kShardBits;
constexpr size_t kFirstCapacity = 64;

inline uint64_t mix(uintptr_t p)
{
    uint64_t h = static_cast<uint64_t>(p);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

// An open-addressing set of block pointers (linear probing, backward-shift removal).
struct alignas(64) Shard {
    std::atomic<bool> busy{false};
    uintptr_t *slots = nullptr;
    size_t mask = 0;
    size_t count = 0;

    void lock()
    {
        int spins = 0;
        while (busy.exchange(true, std::memory_order_acquire)) {
            while (busy.load(std::memory_order_relaxed)) {
                if (++spins < 64) {
#if defined(__x86_64__) || defined(__i386__)
                    __builtin_ia32_pause();
#endif
                } else {
                    kiv::plat::thread_yield();
                }
            }
        }
    }
    void unlock() { busy.store(false, std::memory_order_release); }

    size_t find(uintptr_t p) const
    {
        if (!slots)
            return SIZE_MAX;
        for (size_t i = mix(p) & mask;; i = (i + 1) & mask) {
            if (slots[i] == p)
                return i;
            if (slots[i] == 0)
                return SIZE_MAX;
        }
    }

    bool grow()
    {
        const size_t cap = slots ? (mask + 1) * 2 : kFirstCapacity;
        auto *fresh = static_cast<uintptr_t *>(std::calloc(cap, sizeof(uintptr_t)));
        if (!fresh)
            return false;
        const size_t nmask = cap - 1;
        if (slots) {
            for (size_t i = 0; i <= mask; ++i) {
                if (!slots[i])
                    continue;
                size_t j = mix(slots[i]) & nmask;
                while (fresh[j])
                    j = (j + 1) & nmask;
                fresh[j] = slots[i];
            }
            std::free(slots);
        }
        slots = fresh;
        mask = nmask;
        return true;
    }

    bool insert(uintptr_t p)
    {
        if ((!slots || (count + 1) * 2 > mask + 1) && !grow())
            return false;
        size_t i = mix(p) & mask;
        while (slots[i])
            i = (i + 1) & mask;
        slots[i] = p;
        ++count;
        return true;
    }

    void erase_at(size_t i)
    {
        size_t j = i;
        for (;;) {
            j = (j + 1) & mask;
            if (!slots[j])
                break;
            const size_t k = mix(slots[j]) & mask;
            // Move slots[j] into the hole unless its home lies cyclically in (i, j].
            const bool home_between = (i <= j) ? (i < k && k <= j) : (i < k || k <= j);
            if (!home_between) {
                slots[i] = slots[j];
                i = j;
            }
        }
        slots[i] = 0;
        --count;
    }
};

Shard g_shards[kShards];

inline Shard &shard_of(uintptr_t p) { return g_shards[mix(p) >> (64 - kShardBits)]; }

inline void *user_of(BlockHeader *h) { return reinterpret_cast<char *>(h) + sizeof(BlockHeader); }
inline BlockHeader *header_of(void *p)
{
    return reinterpret_cast<BlockHeader *>(static_cast<char *>(p) - sizeof(BlockHeader));
}

bool track(void *p)
{
    Shard &s = shard_of(reinterpret_cast<uintptr_t>(p));
    s.lock();
    const bool ok = s.insert(reinterpret_cast<uintptr_t>(p));
    s.unlock();
    return ok;
}

// Removes p from the table; false when it is no live block.
bool untrack(void *p)
{
    const auto key = reinterpret_cast<uintptr_t>(p);
    Shard &s = shard_of(key);
    s.lock();
    const size_t i = s.find(key);
    if (i != SIZE_MAX)
        s.erase_at(i);
    s.unlock();
    return i != SIZE_MAX;
}

// The size of a live block, or -1.
int64_t live_size(void *p)
{
    const auto key = reinterpret_cast<uintptr_t>(p);
    Shard &s = shard_of(key);
    s.lock();
    const int64_t size = s.find(key) != SIZE_MAX ? header_of(p)->size : -1;
    s.unlock();
    return size;
}

void post_alloc_failure(kiv_atom_long size)
{
    // The size is printed in full, also past the 32-bit range.
    cpost("sysmem_newptr: unable to allocate block of size %lld!\n", static_cast<long long>(size));
}

void *alloc_block(kiv_atom_long size, bool clear)
{
    if (size < 0 || size > kMaxBlock) {
        post_alloc_failure(size);
        return nullptr;
    }
    const size_t total = sizeof(BlockHeader) + static_cast<size_t>(size);
    auto *h = static_cast<BlockHeader *>(clear ? std::calloc(1, total) : std::malloc(total));
    if (!h) {
        post_alloc_failure(size);
        return nullptr;
    }
    h->size = size;
    std::memcpy(h->tag, kTag, sizeof kTag);
    void *p = user_of(h);
    if (!track(p)) {
        std::free(h);
        post_alloc_failure(size);
        return nullptr;
    }
    return p;
}

void *resize_block(void *ptr, kiv_atom_long newsize, bool clear)
{
    if (!ptr)
        return newsize > 0 ? alloc_block(newsize, clear) : nullptr;
    const int64_t oldsize = live_size(ptr);
    if (oldsize < 0) {
        cpost("sysmem_resizeptr: trying to resize bad ptr %p\n", ptr);
        return nullptr;
    }
    if (newsize < 0) {
        post_alloc_failure(newsize);
        return nullptr;
    }
    // A moderate shrink stays in place; anything else moves, so a failure keeps the old block.
    if (newsize <= oldsize && newsize >= oldsize / 2) {
        header_of(ptr)->size = newsize;
        return ptr;
    }
    void *fresh = alloc_block(newsize, false);
    if (!fresh)
        return nullptr;
    const int64_t keep = newsize < oldsize ? newsize : oldsize;
    std::memcpy(fresh, ptr, static_cast<size_t>(keep));
    if (clear && newsize > keep)
        std::memset(static_cast<char *>(fresh) + keep, 0, static_cast<size_t>(newsize - keep));
    sysmem_freeptr(ptr);
    return fresh;
}

}  // namespace

void *kiv_sysmem_alloc(kiv_atom_long size, bool clear) { return alloc_block(size, clear); }

extern "C" {

void *sysmem_newptr(kiv_atom_long size) { return size == 0 ? nullptr : alloc_block(size, false); }

void *sysmem_newptrclear(kiv_atom_long size) { return size == 0 ? nullptr : alloc_block(size, true); }

void *sysmem_resizeptr(void *ptr, kiv_atom_long newsize) { return resize_block(ptr, newsize, false); }

void *sysmem_resizeptrclear(void *ptr, kiv_atom_long newsize) { return resize_block(ptr, newsize, true); }

kiv_atom_long sysmem_ptrsize(void *ptr)
{
    if (!ptr)
        return 0;
    const int64_t size = live_size(ptr);
    return size < 0 ? 0 : size;
}

void sysmem_freeptr(void *ptr)
{
    if (!ptr)
        return;
    if (!untrack(ptr)) {
        cpost("sysmem_freeptr: trying to free bad ptr %p\n", ptr);
        return;
    }
    BlockHeader *h = header_of(ptr);
    if (std::memcmp(h->tag, kTag, sizeof kTag) != 0) {
        // Ours, but something wrote over its header: leave it rather than free a wreck.
        cpost("sysmem_freeptr: trying to free bad ptr %p\n", ptr);
        return;
    }
    std::memset(h->tag, 0, sizeof h->tag);
    std::free(h);
}

void sysmem_copyptr(const void *src, void *dst, kiv_atom_long bytes)
{
    if (src && dst && bytes > 0)
        std::memmove(dst, src, static_cast<size_t>(bytes));
}

kiv_atom_long sysmem_blockcount(void)
{
    kiv_atom_long n = 0;
    for (Shard &s : g_shards) {
        s.lock();
        n += static_cast<kiv_atom_long>(s.count);
        s.unlock();
    }
    return n;
}

// ---- handles ----

static kiv_handle new_handle(kiv_atom_long size, bool clear)
{
    if (size < 0 || size > kMaxBlock)
        return nullptr;
    auto *h = static_cast<kiv_handle>(std::malloc(sizeof(kiv_handle_rec)));
    if (!h)
        return nullptr;
    const kiv_atom_long cap = size < 16 ? 16 : size;
    h->data = static_cast<char *>(clear ? std::calloc(1, static_cast<size_t>(cap))
                                        : std::malloc(static_cast<size_t>(cap)));
    if (!h->data) {
        std::free(h);
        return nullptr;
    }
    h->size = size;
    h->capacity = cap;
    h->flags = 0;
    return h;
}

kiv_handle sysmem_newhandle(kiv_atom_long size) { return new_handle(size, false); }

kiv_handle sysmem_newhandleclear(kiv_atom_long size) { return new_handle(size, true); }

kiv_err sysmem_resizehandle(kiv_handle h, kiv_atom_long size)
{
    if (!h || size < 0)
        return KIV_ERR_INVALID_PTR;
    if (size > kMaxBlock)
        return KIV_ERR_OUT_OF_MEM;
    if (size > h->capacity) {
        kiv_atom_long cap = h->capacity < 16 ? 16 : h->capacity;
        while (cap < size)
            cap *= 2;
        auto *data = static_cast<char *>(std::realloc(h->data, static_cast<size_t>(cap)));
        if (!data)
            return KIV_ERR_OUT_OF_MEM;
        h->data = data;
        h->capacity = cap;
    }
    h->size = size;
    return KIV_ERR_NONE;
}

kiv_atom_long sysmem_handlesize(kiv_handle h) { return h ? h->size : 0; }

void sysmem_freehandle(kiv_handle h)
{
    if (!h)
        return;
    std::free(h->data);
    std::free(h);
}

kiv_err sysmem_nullterminatehandle(kiv_handle h)
{
    if (!h)
        return KIV_ERR_INVALID_PTR;
    if (h->size > 0 && h->data[h->size - 1] == 0)
        return KIV_ERR_NONE;
    const kiv_atom_long at = h->size;
    const kiv_err err = sysmem_resizehandle(h, at + 1);
    if (err == KIV_ERR_NONE)
        h->data[at] = 0;
    return err;
}

kiv_err sysmem_ptrandhand(const void *p, kiv_handle h, kiv_atom_long size)
{
    if (!h || size < 0 || (!p && size > 0))
        return KIV_ERR_INVALID_PTR;
    // The source may lie inside the handle's own data, which the resize can move.
    const char *src = static_cast<const char *>(p);
    const auto a = reinterpret_cast<uintptr_t>(src), d = reinterpret_cast<uintptr_t>(h->data);
    const bool inside = a >= d && a < d + static_cast<uintptr_t>(h->capacity);
    const ptrdiff_t offset = inside ? src - h->data : 0;
    const kiv_atom_long at = h->size;
    const kiv_err err = sysmem_resizehandle(h, at + size);
    if (err == KIV_ERR_NONE && size > 0)
        std::memmove(h->data + at, inside ? h->data + offset : src, static_cast<size_t>(size));
    return err;
}

int sysmem_lockhandle(kiv_handle h, int lock)
{
    if (!h)
        return 0;
    const int was = (h->flags & KIV_HANDLE_LOCKED) != 0;
    if (lock)
        h->flags |= KIV_HANDLE_LOCKED;
    else
        h->flags &= ~static_cast<kiv_atom_long>(KIV_HANDLE_LOCKED);
    return was;
}

}  // extern "C"
