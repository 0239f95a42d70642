// Kernel-owned slabs for object instances (see sysmem_slab.h).
//
// One address range is reserved at first use and committed a megabyte at a
// time; it is cut into 64 KB chunks, each given to one slot size. A chunk
// begins with the state words of its slots, then the slots. Slots whose size
// is a multiple of 64 bytes start 8 bytes before a cache line, so the block
// behind the header is line-aligned; all others start 8 bytes before a
// 16-byte boundary. Free slots are linked through their header word. Each
// thread keeps a few free slots of every size and takes or gives back
// batches under the size's lock. A pool keeps whole batches, stacked (queued
// with the sanitizer): the first slot of each holds the next batch (its
// second word) and its count (its third), so a batch moves without its slots
// being walked.
#include "system/sysmem_slab.h"

#include "platform/kiv_platform.h"

#include <cstring>
#include <mutex>
#include <new>

#ifdef KIV_SLAB_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#define KIV_NO_ASAN __attribute__((no_sanitize_address))
#else
#define KIV_NO_ASAN
#endif

namespace {

using kiv::slab::g_range;
using kiv::slab::kChunk;
using kiv::slab::kChunkShift;
using kiv::slab::kHeader;
using kiv::slab::SlotClass;
constexpr size_t kCommitStep = 16 * kChunk;
using kiv::slab::kTag;
using kiv::slab::kTagAt;

// Slot sizes, header included.
// Every 16 bytes up to 512 (the sizes most objects have), then coarser.
constexpr uint32_t kSlotSizes[] = {32,  48,  64,  80,  96,   112,  128,  144,  160,  176,  192,  208,  224,  240,
                                   256, 272, 288, 304, 320,  336,  352,  368,  384,  400,  416,  432,  448,  464,
                                   480, 496, 512, 576, 640,  768,  896,  1024, 1280, 1536, 2048, 2560, 3072, 4096};
constexpr int kClasses = kiv::slab::kClasses;
static_assert(sizeof kSlotSizes / sizeof kSlotSizes[0] == kClasses, "one slot size per class");
static_assert(kSlotSizes[kClasses - 1] - kHeader == kiv::slab::kMaxSize, "the largest slot");
static_assert(kHeader == 8, "slots start 8 bytes before a 16-byte boundary");

// Slots a thread keeps of one size, and how many move at once.
constexpr uint32_t kBatch = 64;
using kiv::slab::kKeep;
static_assert(kKeep == kBatch, "a cache's list holds a batch, and it sets one aside");
// With the address sanitizer freed slots wait this long before reuse.
constexpr uint32_t kQuarantine = 1024;

using kiv::slab::g_of_size;

inline int class_of_size(size_t size)
{
    return g_of_size[(size + kHeader + 15) / 16];
}

// Fills the class table and the size-to-class table.
void fill_classes()
{
    for (int k = 1; k <= kClasses; k++) {
        SlotClass &x = g_range.classes[k];
        x.size = kSlotSizes[k - 1];
        const bool line = x.size % 64 == 0;
        for (uint32_t n = uint32_t(kChunk / (x.size + 8)); n > 0; n--) {
            uint32_t first = ((uint32_t(kiv::slab::kColours - 1) * 64 + n * 8 + 15) & ~15u) + 8;
            if (line)
                first = ((first + kHeader + 63) & ~63u) - kHeader;
            if (first + n * x.size <= kChunk) {
                x.first = first;
                x.start = first + uint32_t(kHeader);
                x.nslots = n;
                break;
            }
        }
        x.recip = ((uint64_t(1) << 32) + x.size - 1) / x.size;
    }
    int k = 1;
    for (size_t u = 0; u < sizeof g_of_size; u++) {
        while (kSlotSizes[k - 1] < u * 16)
            k++;
        g_of_size[u] = uint8_t(k);
    }
}

} // namespace

kiv::slab::Range kiv::slab::g_range;
uint8_t kiv::slab::g_of_size[(kiv::slab::kMaxSize + kHeader + 15) / 16 + 1];
constinit __attribute__((tls_model("initial-exec"))) thread_local kiv::slab::ThreadCache *kiv::slab::t_cache = nullptr;

namespace {

struct SpinLock {
    std::atomic<bool> held{false};
    void lock()
    {
        while (held.exchange(true, std::memory_order_acquire))
            while (held.load(std::memory_order_relaxed))
                kiv::plat::thread_yield();
    }
    void unlock() { held.store(false, std::memory_order_release); }
};

struct alignas(64) Pool {
    SpinLock lock;
    char *free_head = nullptr; // first slots of batches
    char *free_tail = nullptr; // (the quarantine takes from the head, gives to the tail)
    uint32_t free_count = 0;   // slots in all batches
    char *carve = nullptr;     // chunk being cut, and its next slot
    uint32_t carve_next = 0;
};
Pool g_pools[kClasses + 1];

std::mutex g_chunk_lock;
size_t g_committed = 0, g_carved = 0; // bytes from g_base
std::once_flag g_reserve_once;
std::atomic<bool> g_ready{false};

void reserve()
{
    fill_classes();
    for (size_t gb : {16, 4, 1}) {
        const size_t size = gb << 30;
        void *p = kiv::plat::vm_reserve(size + kChunk);
        if (!p)
            continue;
        const size_t nchunks = size >> kChunkShift;
        auto *classes = static_cast<std::atomic<uint8_t> *>(kiv::plat::vm_reserve(nchunks));
        if (!classes || !kiv::plat::vm_commit(classes, nchunks))
            return;
        g_range.chunk_class = classes;
        g_range.base = reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(p) + kChunk - 1) & ~(kChunk - 1));
        g_range.reserved = size;
#ifdef KIV_SLAB_ASAN
        // Leak checking looks for pointers in the committed part.
        __lsan_register_root_region(g_range.base, g_range.reserved);
#endif
        g_ready.store(true, std::memory_order_release);
        return;
    }
}

__attribute__((noinline)) bool become_ready()
{
    std::call_once(g_reserve_once, reserve);
    return g_ready.load(std::memory_order_acquire);
}

inline bool ready()
{
    return __builtin_expect(g_ready.load(std::memory_order_acquire), 1) || become_ready();
}

// A fresh chunk for class k, or null.
char *new_chunk(int k)
{
    std::lock_guard<std::mutex> g(g_chunk_lock);
    if (g_carved + kChunk > g_range.reserved)
        return nullptr;
    if (g_carved + kChunk > g_committed) {
        const size_t left = g_range.reserved - g_committed;
        const size_t step = left < kCommitStep ? left : kCommitStep;
        if (!kiv::plat::vm_commit(g_range.base + g_committed, step))
            return nullptr;
        g_committed += step;
    }
    char *chunk = g_range.base + g_carved;
    g_carved += kChunk;
#ifdef KIV_SLAB_ASAN
    const SlotClass &c = g_range.classes[k];
    ASAN_POISON_MEMORY_REGION(chunk + c.first, size_t(c.nslots) * c.size);
#else
    kiv::plat::vm_populate(chunk, kChunk); // (its slots are cut from it in order)
#endif
    g_range.chunk_class[(chunk - g_range.base) >> kChunkShift].store(uint8_t(k), std::memory_order_release);
    return chunk;
}

using kiv::slab::locate;
using kiv::slab::state_of;

// The slot index of header h in its chunk (h known to be a slot header).
inline uint32_t index_of(const char *h, const char *chunk, const SlotClass &c)
{
    return uint32_t((uint64_t(h - chunk - c.first) * c.recip) >> 32);
}

KIV_NO_ASAN inline char *link_of(char *h)
{
    char *n;
    std::memcpy(&n, h, sizeof n);
    return n;
}

KIV_NO_ASAN inline void set_link(char *h, char *n)
{
    std::memcpy(h, &n, sizeof n);
}

// A batch's link to the next batch and its slot count, in its first slot.
KIV_NO_ASAN inline char *batch_next(char *h)
{
    char *n;
    std::memcpy(&n, h + 8, sizeof n);
    return n;
}

KIV_NO_ASAN inline uint32_t batch_count(char *h)
{
    uint32_t n;
    std::memcpy(&n, h + 16, sizeof n);
    return n;
}

KIV_NO_ASAN inline void set_batch(char *h, char *next, uint32_t count)
{
    std::memcpy(h + 8, &next, sizeof next);
    std::memcpy(h + 16, &count, sizeof count);
}

// ---- per-thread caches and counts ----

using kiv::slab::ThreadCache;
using kiv::slab::t_cache;
__attribute__((tls_model("initial-exec"))) thread_local bool t_cache_gone = false;
std::mutex g_caches_lock;
ThreadCache *g_caches = nullptr;
std::atomic<kiv_atom_long> g_other_blocks{0}, g_other_bytes{0}; // ended threads, and work without a cache
uint32_t g_cache_key = 0;
std::once_flag g_key_once;

void give_back(int k, char *first, uint32_t n);

void cache_ended(void *p)
{
    auto *tc = static_cast<ThreadCache *>(p);
    for (int k = 1; k <= kClasses; k++) {
        if (tc->count[k])
            give_back(k, tc->head[k], tc->count[k]);
        if (tc->older[k])
            give_back(k, tc->older[k], kBatch);
    }
    {
        std::lock_guard<std::mutex> g(g_caches_lock);
        for (ThreadCache **q = &g_caches; *q; q = &(*q)->next) {
            if (*q == tc) {
                *q = tc->next;
                break;
            }
        }
        g_other_blocks.fetch_add(tc->counts.blocks.load(std::memory_order_relaxed));
        g_other_bytes.fetch_add(tc->counts.bytes.load(std::memory_order_relaxed));
    }
    if (t_cache == tc) {
        t_cache = nullptr;
        kiv::slab::t_counts = nullptr;
    }
    t_cache_gone = true;
    delete tc;
}

__attribute__((noinline)) ThreadCache *make_cache()
{
    if (t_cache_gone)
        return nullptr;
    static bool keyed = false;
    std::call_once(g_key_once, [] { keyed = kiv::plat::tls_create(&g_cache_key, cache_ended); });
    if (!keyed)
        return nullptr;
    auto *tc = new (std::nothrow) ThreadCache;
    if (!tc)
        return nullptr;
    {
        std::lock_guard<std::mutex> g(g_caches_lock);
        tc->next = g_caches;
        g_caches = tc;
    }
    kiv::plat::tls_set(g_cache_key, tc);
    t_cache = tc;
    kiv::slab::t_counts = &tc->counts;
    return tc;
}

inline ThreadCache *cache()
{
    ThreadCache *tc = t_cache;
    return tc ? tc : make_cache();
}

inline void count_in(ThreadCache *tc, kiv_atom_long blocks, kiv_atom_long bytes)
{
    if (tc) {
        kiv::slab::Counts &c = tc->counts;
        c.blocks.store(c.blocks.load(std::memory_order_relaxed) + blocks, std::memory_order_relaxed);
        c.bytes.store(c.bytes.load(std::memory_order_relaxed) + bytes, std::memory_order_relaxed);
    } else {
        g_other_blocks.fetch_add(blocks, std::memory_order_relaxed);
        g_other_bytes.fetch_add(bytes, std::memory_order_relaxed);
    }
}

// ---- the pools ----

// Takes up to want free slots of class k (linked, the count returned): the
// first queued batch, split when it holds more than want, else fresh slots.
uint32_t take(int k, uint32_t want, char **out)
{
    Pool &p = g_pools[k];
    const SlotClass &c = g_range.classes[k];
    std::lock_guard<SpinLock> g(p.lock);
#ifdef KIV_SLAB_ASAN
    const bool spare = p.free_count > kQuarantine;
#else
    const bool spare = p.free_count > 0;
#endif
    if (spare) {
        char *h = p.free_head;
        char *next = batch_next(h);
        uint32_t n = batch_count(h);
        if (n > want) { // the rest stays queued, headed by the slot after the last taken
            char *cut = h;
            for (uint32_t i = 1; i < want; i++)
                cut = link_of(cut);
            char *rest = link_of(cut);
            set_link(cut, nullptr);
            set_batch(rest, next, n - want);
            if (p.free_tail == h)
                p.free_tail = rest;
            next = rest;
            n = want;
        }
        p.free_head = next;
        if (!next)
            p.free_tail = nullptr;
        else
            __builtin_prefetch(next, 1); // the next batch taken reads its first slot
        p.free_count -= n;
        *out = h;
        return n;
    }
    char *head = nullptr, *tail = nullptr;
    uint32_t n = 0;
    while (n < want) {
        if (!p.carve || p.carve_next == c.nslots) {
            p.carve = new_chunk(k);
            p.carve_next = 0;
            if (!p.carve)
                break;
        }
        char *h = p.carve + c.first + size_t(p.carve_next++) * c.size;
        set_link(h, nullptr);
        if (tail)
            set_link(tail, h);
        else
            head = h;
        tail = h;
        n++;
    }
    *out = head;
    return n;
}

// Queues n linked free slots (from first, the last linked to null) of class
// k in its pool as one batch: last with the sanitizer (its quarantine), else
// first.
void give_back(int k, char *first, uint32_t n)
{
    Pool &p = g_pools[k];
#ifdef KIV_SLAB_ASAN
    set_batch(first, nullptr, n);
    std::lock_guard<SpinLock> g(p.lock);
    if (p.free_tail)
        set_batch(p.free_tail, first, batch_count(p.free_tail));
    else
        p.free_head = first;
    p.free_tail = first;
#else
    // Taken again first: the slots freed last are the likeliest still cached.
    std::lock_guard<SpinLock> g(p.lock);
    set_batch(first, p.free_head, n);
    p.free_head = first;
    if (!p.free_tail)
        p.free_tail = first;
#endif
    p.free_count += n;
}

// Slot h of class k made a live block of size bytes (this thread's cache tc).
inline void *hand_out(char *h, int k, size_t size, bool clear, std::atomic<uint64_t> **state, ThreadCache *tc)
{
    const SlotClass &c = g_range.classes[k];
#ifdef KIV_SLAB_ASAN
    ASAN_UNPOISON_MEMORY_REGION(h, kHeader + size);
#endif
    const uint32_t s = uint32_t(size);
    std::memcpy(h, &s, sizeof s);
    std::memcpy(h + kTagAt, kTag, sizeof kTag);
#ifdef KIV_SLAB_ASAN
    if (!clear) // as the sanitizer's own allocator does, so reads of unset bytes show
        std::memset(h + kHeader, 0xbe, size);
#endif
    char *chunk = g_range.base + ((h - g_range.base) & ~(kChunk - 1));
    std::atomic<uint64_t> *st = state_of(chunk, index_of(h, chunk, c));
    st->store(1, std::memory_order_release);
    if (state)
        *state = st;
    count_in(tc, 1, c.size);
    // (last, so that nothing is kept across the call)
    return clear ? std::memset(h + kHeader, 0, size) : h + kHeader;
}

// alloc when this thread's cache of class k is empty (or there is no cache
// yet, or the sanitizer runs): a slot of the batch it set aside, or taken
// from the pool (a batch into the cache), or null when none can be had.
__attribute__((noinline)) void *alloc_taken(int k, size_t size, bool clear, std::atomic<uint64_t> **state)
{
    ThreadCache *tc = cache();
    char *h;
#ifdef KIV_SLAB_ASAN
    if (!take(k, 1, &h))
        return nullptr;
#else
    if (tc && !tc->head[k] && tc->older[k]) { // the batch set aside comes back into use
        tc->head[k] = tc->older[k];
        tc->count[k] = kBatch;
        tc->older[k] = nullptr;
    }
    if (tc && tc->head[k]) {
        h = tc->head[k];
        tc->head[k] = link_of(h);
        tc->count[k]--;
    } else if (!tc) {
        if (!take(k, 1, &h))
            return nullptr;
    } else {
        const uint32_t n = take(k, kBatch, &h);
        if (!n)
            return nullptr;
        tc->head[k] = link_of(h);
        tc->count[k] = n - 1;
        __builtin_prefetch(tc->head[k], 1); // the next one handed out
    }
#endif
    return hand_out(h, k, size, clear, state, tc);
}

// (Out of line, so that the common free saves no registers.)
__attribute__((noinline)) void give_back_one(int k, char *h)
{
    set_link(h, nullptr);
    give_back(k, h, 1);
}

#ifndef KIV_SLAB_ASAN
// A cache's list of class k, kKeep + 1 long: the kKeep below its newest slot
// become the batch set aside (the size a cache takes), and the one set aside
// before goes back, so that no list is walked.
__attribute__((noinline)) void set_aside(ThreadCache *tc, int k)
{
    char *h = tc->head[k];
    char *rest = link_of(h);
    set_link(h, nullptr);
    tc->count[k] = 1;
    if (tc->older[k])
        give_back(k, tc->older[k], kBatch);
    tc->older[k] = rest;
}
#endif

} // namespace

namespace kiv::slab {

void *alloc_slow(size_t size, bool clear, std::atomic<uint64_t> **state)
{
    if (size == 0 || size > kMaxSize || !ready())
        return nullptr;
    return alloc_taken(class_of_size(size), size, clear, state);
}

void keep_fewer(ThreadCache *tc, int k)
{
#ifndef KIV_SLAB_ASAN
    set_aside(tc, k);
#else
    (void)tc;
    (void)k;
#endif
}

bool free_taken(void *p, int k)
{
    char *h = static_cast<char *>(p) - kHeader;
    const SlotClass &c = g_range.classes[k];
    ThreadCache *tc = cache();
    count_in(tc, -1, -kiv_atom_long(c.size));
    if (std::memcmp(h + kTagAt, kTag, sizeof kTag) != 0)
        return false; // ours, but its header was written over: it stays out of use
    std::memset(h + kTagAt, 0, sizeof kTag);
#ifdef KIV_SLAB_ASAN
    ASAN_POISON_MEMORY_REGION(h, c.size);
    give_back_one(k, h);
#else
    if (!tc) {
        give_back_one(k, h);
        return true;
    }
    set_link(h, tc->head[k]);
    tc->head[k] = h;
    if (++tc->count[k] > kKeep)
        set_aside(tc, k);
#endif
    return true;
}

size_t capacity(const void *p)
{
    char *chunk;
    int k;
    uint32_t i;
    return locate(p, &chunk, &k, &i) ? g_range.classes[k].size - kHeader : 0;
}

constinit __attribute__((tls_model("initial-exec"))) thread_local Counts *t_counts = nullptr;

void count_without_cache(kiv_atom_long blocks)
{
    count_in(cache(), blocks, 0);
}

namespace {

// The sum of one counter over every thread and the threads gone.
kiv_atom_long total(const std::atomic<kiv_atom_long> &other, std::atomic<kiv_atom_long> Counts::*field)
{
    std::lock_guard<std::mutex> g(g_caches_lock);
    kiv_atom_long n = other.load();
    for (ThreadCache *tc = g_caches; tc; tc = tc->next)
        n += (tc->counts.*field).load(std::memory_order_relaxed);
    return n;
}

} // namespace

kiv_atom_long live_blocks()
{
    return total(g_other_blocks, &Counts::blocks);
}

kiv_atom_long live_slot_bytes()
{
    return total(g_other_bytes, &Counts::bytes);
}

} // namespace kiv::slab
