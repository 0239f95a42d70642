// Calls from the containers into other kernel parts: notifications go to the
// registration layer; the random generator is a stand-in until the kernel's exists.
#include "containers/container_seams.h"

#include <kiv/kiv_notify.h>

#include <atomic>
#include <chrono>
#include <cstdint>

namespace {
std::atomic<kiv_container_notify_hook> g_notify_hook{nullptr};
std::atomic<uint64_t> g_rand_state{0};
} // namespace

void kiv_container_notify(void *sender, kiv_symbol *msg, void *data)
{
    if (kiv_container_notify_hook h = g_notify_hook.load(std::memory_order_acquire))
        h(sender, msg, data);
    object_notify(sender, msg, data);
}

extern "C" KIV_EXPORT void kiv_container_notify_sethook(kiv_container_notify_hook hook)
{
    g_notify_hook.store(hook, std::memory_order_release);
}

kiv_int32 kiv_container_rerand()
{
    // A splitmix step on a shared state until the kernel's generator (rerand) exists.
    uint64_t s = g_rand_state.load(std::memory_order_relaxed);
    if (s == 0) {
        uint64_t seed = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) | 1;
        g_rand_state.compare_exchange_strong(s, seed);
    }
    uint64_t z = g_rand_state.fetch_add(0x9E3779B97F4A7C15ull, std::memory_order_relaxed) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return kiv_int32(1 + z % 2147483646ull);
}
