// Calls from the containers into other kernel parts.
#pragma once

#include <kiv/kiv_types.h>

// Tells the sender's attached clients about a change: the test hook, then
// object_notify of the registration layer.
void kiv_container_notify(void *sender, kiv_symbol *msg, void *data);
// Whether the test hook is set: else a notice reaches only the sender's clients.
bool kiv_container_notify_hooked();

KIV_BEGIN_DECLS
// Test hook: sees every notification the containers send; null removes it.
typedef void (*kiv_container_notify_hook)(void *sender, kiv_symbol *msg, void *data);
KIV_EXPORT void kiv_container_notify_sethook(kiv_container_notify_hook hook);
KIV_END_DECLS
