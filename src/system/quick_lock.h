// A small recursive lock kept inside the record it guards: nothing to make
// or free, one compare-and-swap to take and one store to leave when no other
// thread wants it. For short holds only; it cannot be waited on with a
// condition variable.
#pragma once

#include <kiv/kiv_export.h>

#include "platform/kiv_platform.h"

#include <atomic>
#include <cstdint>

namespace kiv {

// All zero: free. word is the holder's thread number (with kWaiters set when
// another thread sleeps on it); depth is how many more times the holder took it.
struct QuickLock {
    uint32_t word;
    uint32_t depth;
};

namespace quick {
constexpr uint32_t kWaiters = 0x80000000u;
// The calling thread's number: its system id (never 0, below 2^31).
inline uint32_t self()
{
    return uint32_t(plat::thread_current_id()) & ~kWaiters;
}
void lock_slow(QuickLock *l, uint32_t me);
void wake(QuickLock *l);
} // namespace quick

inline void quick_lock(QuickLock *l)
{
    const uint32_t me = quick::self();
    std::atomic_ref<uint32_t> w(l->word);
    uint32_t cur = 0;
    if (w.compare_exchange_strong(cur, me, std::memory_order_acquire, std::memory_order_relaxed))
        return;
    if ((cur & ~quick::kWaiters) == me) { // (only the holder sees its own number there)
        l->depth++;
        return;
    }
    quick::lock_slow(l, me);
}

inline void quick_unlock(QuickLock *l)
{
    if (l->depth) {
        l->depth--;
        return;
    }
    if (std::atomic_ref<uint32_t>(l->word).exchange(0, std::memory_order_release) & quick::kWaiters)
        quick::wake(l);
}

// Holds a QuickLock for a scope.
class QuickGuard {
public:
    explicit QuickGuard(QuickLock *l) : l_(l) { quick_lock(l_); }
    ~QuickGuard() { quick_unlock(l_); }
    QuickGuard(const QuickGuard &) = delete;
    QuickGuard &operator=(const QuickGuard &) = delete;

private:
    QuickLock *l_;
};

// Test hooks: quick_lock and quick_unlock as calls of the library.
KIV_EXPORT void quick_lock_call(QuickLock *l);
KIV_EXPORT void quick_unlock_call(QuickLock *l);

} // namespace kiv
