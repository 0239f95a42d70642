// Calls from the containers into other kernel parts: notifications go to the
// registration layer.
#include "containers/container_seams.h"

#include <kiv/kiv_notify.h>

#include <atomic>

namespace {
std::atomic<kiv_container_notify_hook> g_notify_hook{nullptr};
} // namespace

void kiv_container_notify(void *sender, kiv_symbol *msg, void *data)
{
    if (kiv_container_notify_hook h = g_notify_hook.load(std::memory_order_acquire))
        h(sender, msg, data);
    object_notify(sender, msg, data);
}

bool kiv_container_notify_hooked()
{
    return g_notify_hook.load(std::memory_order_acquire) != nullptr;
}

extern "C" KIV_EXPORT void kiv_container_notify_sethook(kiv_container_notify_hook hook)
{
    g_notify_hook.store(hook, std::memory_order_release);
}
