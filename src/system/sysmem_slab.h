// Kernel-owned slabs for object instances, and the per-thread counts of all
// memory blocks.
//
// Object instances live in chunks of one reserved address range, each chunk
// cut into slots of one size. A slot is a memory block (an 8-byte header of
// size and tag, then the caller's bytes, 16-byte aligned), and every slot has
// a state word beside the chunk's slots: 0 free, 1 a live block, from 2 on a
// live object (its serial times two, plus 1 while it receives a connection).
// Whether a pointer is one of these blocks, and what it holds, is answered
// from its address and that word alone: no lock, no hash, and the slot's
// memory is never read. Chunks are never given back, so a slot's memory stays
// readable after it is freed.
#pragma once

#include <kiv/kiv_types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define KIV_SLAB_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIV_SLAB_ASAN 1
#endif
#endif

namespace kiv::slab {

// The largest block a slot holds.
constexpr size_t kMaxSize = 4088;
constexpr size_t kChunkShift = 16;
constexpr size_t kChunk = size_t(1) << kChunkShift;
constexpr size_t kHeader = 8;
constexpr int kClasses = 42;
// Bytes of the next free slot a thread hands out fetched ahead of its use.
constexpr uint32_t kPrefetchBytes = 512;

struct SlotClass {
    uint32_t size;   // slot size, header included
    uint32_t first;  // offset of the first slot in its chunk
    uint32_t nslots;
    uint32_t start;  // offset of the first slot's caller bytes (first + kHeader)
    uint64_t recip;  // 2^32 / size, rounded up
};

// The reserved range (empty until the first slot is asked for) and the class
// of each of its chunks (0 while unused); class k's slots are classes[k].
struct Range {
    char *base = nullptr;
    size_t reserved = 0;
    std::atomic<uint8_t> *chunk_class = nullptr;
    SlotClass classes[kClasses + 1] = {};
};
extern Range g_range;

// alloc when this thread holds no free slot of the size (or the sanitizer runs).
void *alloc_slow(size_t size, bool clear, std::atomic<uint64_t> **state);

// True when p lies in the slab range (a slot start or not).
inline bool in_range(const void *p)
{
    return uintptr_t(p) - uintptr_t(g_range.base) < g_range.reserved;
}

// Locates the slot block starting at p: its chunk, class and index.
inline bool locate(const void *p, char **chunk, int *k, uint32_t *i)
{
    const uintptr_t off = uintptr_t(p) - uintptr_t(g_range.base);
    if (off >= g_range.reserved)
        return false;
    const size_t ci = off >> kChunkShift;
    // An unused chunk has class 0, whose record is all zero: no slots, so
    // the index test below refuses every address in it.
    const size_t cls = g_range.chunk_class[ci].load(std::memory_order_acquire);
    const SlotClass &c = g_range.classes[cls];
    // Before the first slot d wraps to near 2^64, which no idx * size (below
    // 2^44) equals: the one equality test refuses that too.
    const uint64_t d = uint64_t(off & (kChunk - 1)) - c.start;
    const uint32_t idx = uint32_t((d * c.recip) >> 32);
    if (idx >= c.nslots || uint64_t(idx) * c.size != d)
        return false;
    *chunk = g_range.base + (ci << kChunkShift);
    *k = int(cls);
    *i = idx;
    return true;
}

// The state words of a chunk's slots lie near its start, a chunk-dependent
// number of cache lines in (up to kColours - 1), so that the words of
// different chunks do not all fall into the same cache sets.
constexpr size_t kColours = 8;
inline std::atomic<uint64_t> *state_of(char *chunk, uint32_t i)
{
    const size_t colour = (uintptr_t(chunk) >> kChunkShift) & (kColours - 1);
    return reinterpret_cast<std::atomic<uint64_t> *>(chunk + colour * 64) + i;
}

// True, with *st set to its state word, when p is the start of a slot block
// (hot callers branch on this, not on a second test of the word's address).
inline bool state_at(const void *p, std::atomic<uint64_t> **st)
{
    char *chunk;
    int k;
    uint32_t i;
    if (!locate(p, &chunk, &k, &i))
        return false;
    *st = state_of(chunk, i);
    return true;
}
// The state word of the slot block starting at p, or null when p is no slot
// start.
inline std::atomic<uint64_t> *state(const void *p)
{
    std::atomic<uint64_t> *st;
    return state_at(p, &st) ? st : nullptr;
}


// The slot capacity of the slot block at p (what it can grow to in place).
size_t capacity(const void *p);

// The size recorded in the header of a live slot block p, and its change
// (within the slot's capacity).
inline size_t block_size(const void *p)
{
    uint32_t n;
    std::memcpy(&n, static_cast<const char *>(p) - kHeader, sizeof n);
    return n;
}
inline void set_block_size(void *p, size_t size)
{
    const uint32_t n = uint32_t(size);
    std::memcpy(static_cast<char *>(p) - kHeader, &n, sizeof n);
}

// Reads a word of slot memory that may have been freed since the caller
// looked (the memory stays readable; the address sanitizer is told so).
#ifdef KIV_SLAB_ASAN
__attribute__((no_sanitize_address))
#endif
inline kiv_ptr_int read_word(const void *p)
{
    return std::atomic_ref<kiv_ptr_int>(*static_cast<kiv_ptr_int *>(const_cast<void *>(p)))
        .load(std::memory_order_acquire);
}

// Per-thread counts of every live block (slot or ordinary), written by their
// thread only; t_counts is this thread's (null until it has a cache).
struct Counts {
    std::atomic<kiv_atom_long> blocks{0}, bytes{0};
};
extern constinit __attribute__((tls_model("initial-exec"))) thread_local Counts *t_counts;

// A change of this thread's count of ordinary blocks.
void count_without_cache(kiv_atom_long blocks);
inline void count(kiv_atom_long blocks)
{
    if (Counts *c = t_counts)
        c->blocks.store(c->blocks.load(std::memory_order_relaxed) + blocks, std::memory_order_relaxed);
    else
        count_without_cache(blocks);
}

// The totals over all threads.
kiv_atom_long live_blocks();
kiv_atom_long live_slot_bytes();

// A thread's free slots of every class (linked through their header word),
// and its counts; t_cache is this thread's (null until it has one). Of each
// class it keeps a list handed out from and freed onto (count[k] slots, at
// most kKeep), and one full batch set aside from it, older, or null.
struct ThreadCache {
    char *head[kClasses + 1] = {};
    uint32_t count[kClasses + 1] = {};
    Counts counts;
    ThreadCache *next = nullptr;
    char *older[kClasses + 1] = {};
};
extern constinit __attribute__((tls_model("initial-exec"))) thread_local ThreadCache *t_cache;
// (size + header + 15) / 16 -> class (all 0, no class, until the range is reserved)
extern uint8_t g_of_size[(kMaxSize + kHeader + 15) / 16 + 1];
// The slots a cache's list of one class holds; past that they are set aside
// as its older batch, and the batch set aside before goes back.
constexpr uint32_t kKeep = 64;
// The header: the block's size (4 bytes), then the tag.
constexpr char kTag[4] = {'G', 'R', 'A', 'L'};
constexpr size_t kTagAt = 4;
// A cache's list of class k past kKeep: all but its newest slot set aside,
// the batch set aside before given back to the pool.
void keep_fewer(ThreadCache *tc, int k);
// free_at's steps after the slot's state word was taken.
bool free_taken(void *p, int k);

// A slot block of size bytes (1 to kMaxSize), zeroed when clear; null when no
// chunk can be had (the caller then takes an ordinary block). state, when
// given, receives the slot's state word. A slot this thread keeps is handed
// out inline.
inline void *alloc(size_t size, bool clear, std::atomic<uint64_t> **state = nullptr)
{
#ifndef KIV_SLAB_ASAN
    ThreadCache *tc = t_cache;
    // (a cache holds slots only once the range and its classes are made)
    if (__builtin_expect(size - 1 < kMaxSize && tc != nullptr, 1)) {
        const int k = g_of_size[(size + kHeader + 15) / 16];
        if (char *h = tc->head[k]; __builtin_expect(h != nullptr, 1)) {
            char *next;
            std::memcpy(&next, h, sizeof next);
            tc->head[k] = next;
            tc->count[k]--;
            const SlotClass &c = g_range.classes[k];
            // the next one handed out, all its lines but those of a large slot
            // (its first use writes them, and they have usually left the cache)
            for (uint32_t at = 0; at < c.size && at < kPrefetchBytes; at += 64)
                __builtin_prefetch(next + at, 1);
            const uint32_t s = uint32_t(size);
            std::memcpy(h, &s, sizeof s);
            std::memcpy(h + kTagAt, kTag, sizeof kTag);
            char *chunk = g_range.base + ((h - g_range.base) & ~(kChunk - 1));
            const uint32_t i = uint32_t((uint64_t(h - chunk - c.first) * c.recip) >> 32);
            std::atomic<uint64_t> *st = state_of(chunk, i);
            st->store(1, std::memory_order_release);
            if (state)
                *state = st;
            Counts &n = tc->counts;
            n.blocks.store(n.blocks.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            n.bytes.store(n.bytes.load(std::memory_order_relaxed) + c.size, std::memory_order_relaxed);
            return clear ? std::memset(h + kHeader, 0, size) : h + kHeader;
        }
    }
#endif
    return alloc_slow(size, clear, state);
}

// free_at's steps for a slot block of class k whose state word its caller
// has turned from live to 0 itself: false when its header was overwritten.
// Kept by this thread inline while it keeps few of the class.
inline bool free_state_taken(void *p, int k)
{
#ifndef KIV_SLAB_ASAN
    ThreadCache *tc = t_cache;
    char *h = static_cast<char *>(p) - kHeader;
    if (__builtin_expect(tc != nullptr && std::memcmp(h + kTagAt, kTag, sizeof kTag) == 0, 1)) {
        Counts &n = tc->counts;
        n.blocks.store(n.blocks.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
        n.bytes.store(n.bytes.load(std::memory_order_relaxed) - kiv_atom_long(g_range.classes[k].size),
                      std::memory_order_relaxed);
        std::memset(h + kTagAt, 0, sizeof kTag);
        std::memcpy(h, &tc->head[k], sizeof h);
        tc->head[k] = h;
        if (__builtin_expect(++tc->count[k] > kKeep, 0))
            keep_fewer(tc, k);
        return true;
    }
#endif
    return free_taken(p, k);
}

// free(p) for the slot block p that locate placed at (chunk, k, i); false
// (and nothing done) when p is no live slot block or its header was
// overwritten.
inline bool free_at(void *p, char *chunk, int k, uint32_t i)
{
    std::atomic<uint64_t> *st = state_of(chunk, i);
    if (st->load(std::memory_order_acquire) == 0 || st->exchange(0, std::memory_order_acq_rel) == 0)
        return false;
    return free_state_taken(p, k);
}

// Frees a live slot block; false (and nothing done) when p is no live slot
// block or its header was overwritten.
inline bool free(void *p)
{
    char *chunk;
    int k;
    uint32_t i;
    return locate(p, &chunk, &k, &i) && free_at(p, chunk, k, i);
}

} // namespace kiv::slab
