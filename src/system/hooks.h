// Kernel-internal hooks of the thread service.
#pragma once

// Called in a thread of systhread_create when its function returns (or it calls
// systhread_exit), before the thread ends; the outlets free their per-thread record there.
void kiv_systhread_set_exit_hook(void (*fn)(void));
