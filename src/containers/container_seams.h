// Calls from the containers into other kernel parts; the random generator is a
// local stand-in until the kernel's own exists.
#pragma once

#include <kiv/kiv_types.h>

// Tells the sender's attached clients about a change: the test hook, then
// object_notify of the registration layer.
void kiv_container_notify(void *sender, kiv_symbol *msg, void *data);

// Next number of the kernel's random generator, 1 to 2147483646 (rerand,
// once it exists); a local generator until then.
kiv_int32 kiv_container_rerand();

KIV_BEGIN_DECLS
// Test hook: sees every notification the containers send; null removes it.
typedef void (*kiv_container_notify_hook)(void *sender, kiv_symbol *msg, void *data);
KIV_EXPORT void kiv_container_notify_sethook(kiv_container_notify_hook hook);
KIV_END_DECLS
