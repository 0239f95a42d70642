// Tagged memory blocks and growable handles.
//
// Every block is a 16-byte header {64-bit size, 8-byte tag "GRAL"} followed by the
// caller's bytes. Object instances are slot blocks of the kernel's slabs
// (sysmem_slab.cpp); every other block comes from malloc and is marked in the
// block map: one byte per 16-byte granule of the address space such blocks
// occupy, set while a block's bytes start there. freeptr, resizeptr and
// ptrsize first ask the map (or the slab's slot state): a pointer that is not
// marked was never ours or is already freed, so its header is never read. The
// map is read and written without a lock; a free takes the mark with one
// exchange, so of two frees of one block only one goes ahead.
#include "system/sysmem_internal.h"

#include <kiv/kiv_post.h>

#include "platform/kiv_platform.h"
#include "system/sysmem_slab.h"
#include "system/sysmem_testing.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#ifdef KIV_SLAB_ASAN
#include <sanitizer/lsan_interface.h>
#endif

namespace {

struct BlockHeader {
    int64_t size;
    char tag[8];
};
static_assert(sizeof(BlockHeader) == 16, "the block header is 16 bytes");

constexpr char kTag[8] = {'G', 'R', 'A', 'L', 0, 0, 0, 0};
// Refused before asking the system: no single block can be this large.
constexpr int64_t kMaxBlock = int64_t(1) << 40;

// ---- the block map: 47-bit addresses in three levels ----

constexpr int kGranuleBits = 4;
constexpr int kPageBits = 12;  // granules per leaf page
constexpr int kTableBits = 16; // leaf pages per table
constexpr int kTopBits = 47 - kGranuleBits - kPageBits - kTableBits;

using Page = std::atomic<uint8_t>;
using Table = std::atomic<Page *>;
std::atomic<Table *> g_top[size_t(1) << kTopBits];

// Blocks at addresses beyond the map's reach (none on usual systems).
std::mutex g_far_lock;
std::unordered_set<uintptr_t> *g_far = nullptr;

template <class T>
T *install(std::atomic<T *> &slot, size_t n)
{
    T *cur = slot.load(std::memory_order_acquire);
    if (cur)
        return cur;
    auto *fresh = static_cast<T *>(std::calloc(n, sizeof(T)));
    if (!fresh)
        return nullptr;
    if (slot.compare_exchange_strong(cur, fresh, std::memory_order_acq_rel))
        return fresh;
    std::free(fresh);
    return cur;
}

constexpr size_t kTableSize = size_t(1) << kTableBits;
constexpr size_t kPageSize = size_t(1) << kPageBits;

inline size_t top_of(uintptr_t a) { return a >> (kGranuleBits + kPageBits + kTableBits); }
inline size_t mid_of(uintptr_t a) { return (a >> (kGranuleBits + kPageBits)) & (kTableSize - 1); }
inline size_t low_of(uintptr_t a) { return (a >> kGranuleBits) & (kPageSize - 1); }

// The map byte of p, or null when p is beyond the map or a level is missing.
inline std::atomic<uint8_t> *mark_of(const void *p)
{
    const auto a = reinterpret_cast<uintptr_t>(p);
    if (a >> 47)
        return nullptr;
    Table *t = g_top[top_of(a)].load(std::memory_order_acquire);
    if (!t)
        return nullptr;
    Page *pg = t[mid_of(a)].load(std::memory_order_acquire);
    return pg ? &pg[low_of(a)] : nullptr;
}

// The same, the levels on the way made when missing (null when they cannot be).
__attribute__((noinline)) std::atomic<uint8_t> *make_mark(const void *p)
{
    const auto a = reinterpret_cast<uintptr_t>(p);
    Table *t = install(g_top[top_of(a)], kTableSize);
    Page *pg = t ? install(t[mid_of(a)], kPageSize) : nullptr;
    return pg ? &pg[low_of(a)] : nullptr;
}

bool far_change(uintptr_t a, bool add)
{
    std::lock_guard<std::mutex> g(g_far_lock);
    if (!g_far)
        g_far = new std::unordered_set<uintptr_t>;
    return add ? g_far->insert(a).second : g_far->erase(a) != 0;
}

bool track(void *p)
{
    if (reinterpret_cast<uintptr_t>(p) >> 47)
        return far_change(reinterpret_cast<uintptr_t>(p), true);
    std::atomic<uint8_t> *m = mark_of(p);
    if (!m && !(m = make_mark(p)))
        return false;
    m->store(1, std::memory_order_release);
    return true;
}

// Takes p's mark; false when it is no live block.
bool untrack(void *p)
{
    if (reinterpret_cast<uintptr_t>(p) >> 47)
        return far_change(reinterpret_cast<uintptr_t>(p), false);
    std::atomic<uint8_t> *m = mark_of(p);
    return m && m->load(std::memory_order_acquire) && m->exchange(0, std::memory_order_acq_rel) == 1;
}

bool is_live(const void *p)
{
    if (reinterpret_cast<uintptr_t>(p) >> 47) {
        std::lock_guard<std::mutex> g(g_far_lock);
        return g_far && g_far->count(reinterpret_cast<uintptr_t>(p));
    }
    std::atomic<uint8_t> *m = mark_of(p);
    return m && m->load(std::memory_order_acquire) == 1;
}

inline void *user_of(BlockHeader *h) { return reinterpret_cast<char *>(h) + sizeof(BlockHeader); }
inline BlockHeader *header_of(void *p)
{
    return reinterpret_cast<BlockHeader *>(static_cast<char *>(p) - sizeof(BlockHeader));
}

// The size of a live block (slot or ordinary), or -1.
int64_t live_size(void *p)
{
    if (kiv::slab::in_range(p)) {
        std::atomic<uint64_t> *st = kiv::slab::state(p);
        return st && st->load(std::memory_order_acquire) ? int64_t(kiv::slab::block_size(p)) : -1;
    }
    return is_live(p) ? header_of(p)->size : -1;
}

// The tests' hook, told every size asked of alloc_block.
std::atomic<kiv_sysmem_request_hook> g_request_hook{nullptr};
std::atomic<void *> g_request_arg{nullptr};

void post_alloc_failure(kiv_atom_long size)
{
    // The size is printed in full, also past the 32-bit range.
    cpost("sysmem_newptr: unable to allocate block of size %lld!\n", static_cast<long long>(size));
}

void *alloc_block(kiv_atom_long size, bool clear)
{
    if (kiv_sysmem_request_hook hook = g_request_hook.load(std::memory_order_acquire))
        hook(size, g_request_arg.load(std::memory_order_relaxed));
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
    kiv::slab::count(1);
#ifdef KIV_SLAB_ASAN
    // A live block counts as reached, as it is by the block count: the map
    // holds no pointers for the leak checker to follow.
    __lsan_ignore_object(h);
#endif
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
    // In place: a slot block within its slot, or a moderate shrink; anything
    // else moves, so a failure keeps the old block.
    const bool slot = kiv::slab::in_range(ptr);
    if (slot ? newsize > 0 && size_t(newsize) <= kiv::slab::capacity(ptr)
             : newsize <= oldsize && newsize >= oldsize / 2) {
        if (clear && newsize > oldsize)
            std::memset(static_cast<char *>(ptr) + oldsize, 0, static_cast<size_t>(newsize - oldsize));
        if (slot)
            kiv::slab::set_block_size(ptr, size_t(newsize));
        else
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

void *kiv_sysmem_alloc_instance(kiv_atom_long size, std::atomic<uint64_t> **state)
{
    *state = nullptr;
    if (size > 0 && size_t(size) <= kiv::slab::kMaxSize)
        if (void *p = kiv::slab::alloc(size_t(size), false, state))
            return p;
    return size == 0 ? nullptr : alloc_block(size, false);
}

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
    if (kiv::slab::in_range(ptr)) {
        if (!kiv::slab::free(ptr))
            cpost("sysmem_freeptr: trying to free bad ptr %p\n", ptr);
        return;
    }
    if (!untrack(ptr)) {
        cpost("sysmem_freeptr: trying to free bad ptr %p\n", ptr);
        return;
    }
    kiv::slab::count(-1);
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

kiv_atom_long sysmem_blockcount(void) { return kiv::slab::live_blocks(); }

KIV_EXPORT kiv_atom_long kiv_sysmem_slabbytes(void) { return kiv::slab::live_slot_bytes(); }

KIV_EXPORT void kiv_sysmem_test_set_request_hook(kiv_sysmem_request_hook hook, void *arg)
{
    g_request_arg.store(arg, std::memory_order_relaxed);
    g_request_hook.store(hook, std::memory_order_release);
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
