// The live-object registry.
//
// Invariants:
// - An address is in the registry exactly while it is a live object: entered
//   by object_alloc (or object_live_enter), removed by freeobject before its
//   magic is cleared and its memory released.
// - Each entry carries a serial from one process-wide count (taken by each
//   thread in runs of its own), so a new object at a reused address never
//   passes for the old one.
// - Objects in the kernel's slabs are entered in their slot's state word
//   (sysmem_slab.h): a question about them is an address computation and one
//   load, without a lock. The one read of object memory (the magic word in
//   objlive_state) is made between two loads of that word that agree, and slab
//   memory stays readable after a free.
// - Every other object (large instances, objects entered by hand) is kept in a
//   table of 64 shards by address hash, each an open-addressing table with
//   linear probing and backward-shift deletion behind a short spin lock; the
//   table never dereferences the pointers it is asked about, and reads the
//   magic word only under the shard lock while the address is known live.
#include "kernel/objects/objlive.h"

#include "kernel/objects/method_gen.h"
#include "system/sysmem_slab.h"

#include <kiv/kiv_object.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

constexpr unsigned kShardBits = 6;
constexpr size_t kShards = size_t(1) << kShardBits;
constexpr size_t kMinCapacity = 64;

inline void cpu_relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// A short lock: one exchange to take it, one store to give it back. The
// sections it guards are a few probes (a table growth at most), so waiters
// spin briefly and then yield.
class ShardLock {
public:
    void lock()
    {
        for (int spins = 0; m_held.exchange(true, std::memory_order_acquire); spins++) {
            while (m_held.load(std::memory_order_relaxed)) {
                if (++spins > 64)
                    std::this_thread::yield();
                else
                    cpu_relax();
            }
        }
    }
    void unlock() { m_held.store(false, std::memory_order_release); }

private:
    std::atomic<bool> m_held{false};
};

struct Slot {
    uintptr_t key; // 0 = empty
    uint64_t serial;
    bool receiver;
};

struct alignas(64) Shard {
    ShardLock lock;
    Slot *slots = nullptr;
    size_t mask = 0; // capacity - 1; capacity 0 while slots is null
    size_t count = 0;
};

Shard g_shards[kShards];
std::atomic<uint64_t> g_next_serial{1};

constexpr uint64_t kSerialRun = 1024;

// The state word of x when x is a slot block, else null (then the table
// answers). The word: 0 free, 1 a live block, from 2 on an object (serial
// times two, plus 1 once it receives a connection).
inline std::atomic<uint64_t> *slot_state(const void *x)
{
    return kiv::slab::in_range(x) ? kiv::slab::state(x) : nullptr;
}

inline uint64_t hash_of(uintptr_t p)
{
    uint64_t h = uint64_t(p) >> 4;
    h *= 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 31);
}

// Entries over all shards: while there are none (objects are usually slot
// blocks), questions about other addresses are answered without a lock.
std::atomic<size_t> g_table_entries{0};

inline bool table_empty()
{
    return g_table_entries.load(std::memory_order_acquire) == 0;
}

inline Shard &shard_of(uint64_t h)
{
    return g_shards[h >> (64 - kShardBits)];
}

// Index of key, or of the empty slot where it would go.
inline size_t probe(const Shard &sh, uintptr_t key, uint64_t h)
{
    size_t i = size_t(h) & sh.mask;
    while (sh.slots[i].key != 0 && sh.slots[i].key != key)
        i = (i + 1) & sh.mask;
    return i;
}

bool grow(Shard &sh)
{
    size_t cap = sh.slots ? (sh.mask + 1) * 2 : kMinCapacity;
    Slot *fresh = static_cast<Slot *>(std::calloc(cap, sizeof(Slot)));
    if (!fresh)
        return false;
    Slot *old = sh.slots;
    size_t oldcap = old ? sh.mask + 1 : 0;
    sh.slots = fresh;
    sh.mask = cap - 1;
    for (size_t i = 0; i < oldcap; i++) {
        if (old[i].key) {
            size_t j = probe(sh, old[i].key, hash_of(old[i].key));
            sh.slots[j] = old[i];
        }
    }
    std::free(old);
    return true;
}

// Finds key under the held lock; null when absent.
inline const Slot *find_locked(const Shard &sh, uintptr_t key, uint64_t h)
{
    if (!sh.slots)
        return nullptr;
    const Slot &s = sh.slots[probe(sh, key, h)];
    return s.key ? &s : nullptr;
}

} // namespace

constinit __attribute__((tls_model("initial-exec"))) thread_local uint64_t objlive_t_serial_next = 0;
constinit __attribute__((tls_model("initial-exec"))) thread_local uint64_t objlive_t_serial_end = 0;

uint64_t objlive_serial_refill()
{
    objlive_t_serial_next = g_next_serial.fetch_add(kSerialRun, std::memory_order_relaxed);
    objlive_t_serial_end = objlive_t_serial_next + kSerialRun;
    return objlive_t_serial_next++;
}

uint64_t objlive_enter(void *x)
{
    if (!x)
        return 0;
    uint64_t serial = objlive_next_serial();
    if (std::atomic<uint64_t> *st = slot_state(x)) {
        // Only a live slot block can become an object.
        for (uint64_t m = st->load(std::memory_order_acquire);;) {
            if (m == 0)
                return 0;
            if (st->compare_exchange_weak(m, serial << 1, std::memory_order_acq_rel))
                return serial;
        }
    }
    uintptr_t key = reinterpret_cast<uintptr_t>(x);
    uint64_t h = hash_of(key);
    Shard &sh = shard_of(h);
    std::lock_guard<ShardLock> guard(sh.lock);
    if ((sh.count + 1) * 2 > (sh.slots ? sh.mask + 1 : 0) && !grow(sh))
        return 0;
    Slot &s = sh.slots[probe(sh, key, h)];
    if (!s.key) {
        s.key = key;
        sh.count++;
        g_table_entries.fetch_add(1, std::memory_order_acq_rel);
    } else {
        g_objlive_outside_changes.fetch_add(1, std::memory_order_acq_rel);
    }
    s.serial = serial;
    s.receiver = false;
    return serial;
}

void objlive_mark_receiver(void *x)
{
    if (!x)
        return;
    if (std::atomic<uint64_t> *st = slot_state(x)) {
        uint64_t m = st->load(std::memory_order_acquire);
        while (m >= 2 && !(m & 1) && !st->compare_exchange_weak(m, m | 1, std::memory_order_acq_rel)) {
        }
        return;
    }
    uintptr_t key = reinterpret_cast<uintptr_t>(x);
    uint64_t h = hash_of(key);
    Shard &sh = shard_of(h);
    std::lock_guard<ShardLock> guard(sh.lock);
    if (!sh.slots)
        return;
    Slot &s = sh.slots[probe(sh, key, h)];
    if (s.key)
        s.receiver = true;
}

bool objlive_leave(void *x)
{
    if (!x)
        return false;
    if (std::atomic<uint64_t> *st = slot_state(x))
        return objlive_leave_slot(st);
    uintptr_t key = reinterpret_cast<uintptr_t>(x);
    uint64_t h = hash_of(key);
    Shard &sh = shard_of(h);
    std::lock_guard<ShardLock> guard(sh.lock);
    if (!sh.slots)
        return false;
    size_t i = probe(sh, key, h);
    if (!sh.slots[i].key)
        return false;
    const bool receiver = sh.slots[i].receiver;
    // Backward-shift deletion keeps every probe chain unbroken.
    size_t j = i;
    for (;;) {
        sh.slots[i].key = 0;
        for (;;) {
            j = (j + 1) & sh.mask;
            if (!sh.slots[j].key) {
                sh.count--;
                g_table_entries.fetch_sub(1, std::memory_order_acq_rel);
                g_objlive_outside_changes.fetch_add(1, std::memory_order_acq_rel);
                return receiver;
            }
            size_t home = size_t(hash_of(sh.slots[j].key)) & sh.mask;
            // Move j back to i unless its home lies cyclically in (i, j].
            bool stays = (i <= j) ? (i < home && home <= j) : (i < home || home <= j);
            if (!stays)
                break;
        }
        sh.slots[i] = sh.slots[j];
        i = j;
    }
}

std::atomic<uint64_t> g_objlive_outside_changes{1};

uint64_t objlive_serial_outside(const void *x)
{
    if (!x || table_empty())
        return 0;
    uintptr_t key = reinterpret_cast<uintptr_t>(x);
    uint64_t h = hash_of(key);
    Shard &sh = shard_of(h);
    std::lock_guard<ShardLock> guard(sh.lock);
    const Slot *s = find_locked(sh, key, h);
    return s ? s->serial : 0;
}

int objlive_state_outside(const void *x)
{
    if (!x || table_empty())
        return 0;
    uintptr_t key = reinterpret_cast<uintptr_t>(x);
    uint64_t h = hash_of(key);
    Shard &sh = shard_of(h);
    std::lock_guard<ShardLock> guard(sh.lock);
    if (!find_locked(sh, key, h))
        return 0;
    kiv_ptr_int magic;
    std::memcpy(&magic, static_cast<const char *>(x) + offsetof(kiv_object, o_magic), sizeof magic);
    return magic == KIV_OBJECT_MAGIC ? 2 : 1;
}

// ---- exported answers ----

extern "C" KIV_EXPORT int object_isnogood(void *x)
{
    return objlive_valid(x) ? 0 : 1;
}

extern "C" KIV_EXPORT uint64_t object_serial(void *x)
{
    return objlive_serial(x);
}

extern "C" KIV_EXPORT int object_islive(void *x, uint64_t serial)
{
    return serial != 0 && objlive_serial(x) == serial;
}

extern "C" KIV_EXPORT uint64_t object_live_enter(void *x)
{
    return objlive_enter(x);
}

extern "C" KIV_EXPORT void object_live_leave(void *x)
{
    if (objlive_leave(x))
        methods_changed();
}
