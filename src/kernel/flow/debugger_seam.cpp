// Whether the message debugger holds execution. There is no debugger yet:
// the answer is 0 unless a test sets it.
#include "kernel/builtin.h"

#include <atomic>

namespace {

std::atomic<kiv_int32> g_paused{0};

} // namespace

extern "C" KIV_EXPORT kiv_int32 kernel_debuggerpaused(void)
{
    return g_paused.load(std::memory_order_relaxed);
}

extern "C" KIV_EXPORT void kernel_debuggerpaused_set(kiv_int32 paused)
{
    g_paused.store(paused ? 1 : 0, std::memory_order_relaxed);
}
