// Calls from the outlets into parts that are not built yet (patchers, the
// scheduler's qelems and locks, proxies). Each does the least that keeps the
// stack guard sound until its part replaces it.
#pragma once

#include <kiv/kiv_systhread.h>
#include <kiv/kiv_types.h>

// The top-level patcher of a patcher (jpatcher_get_toppatcher).
void *kiv_patcher_toppatcher_seam(void *patcher);
// The patcher's outlets-disabled byte, or null when p is no patcher.
unsigned char *kiv_patcher_disabledbyte_seam(void *patcher);
// jpatcher_addobtrusiveerror: shows text for object with owner as the error's owner.
void kiv_patcher_addobtrusiveerror_seam(void *patcher, void *object, const char *text, void *owner);
// Attaches the overflow listener to its patcher, so that freeing the patcher frees it.
void kiv_patcher_attachlistener_seam(void *patcher, void *listener);
void kiv_patcher_detachlistener_seam(void *patcher, void *listener);

// qelem_new / qelem_set / qelem_free: the function runs on the main thread.
void *kiv_outlet_qelem_new_seam(void (*fn)(void *), void *arg);
void kiv_outlet_qelem_set_seam(void *q);
void kiv_outlet_qelem_free_seam(void *q);

// The critical section of the scheduler owning x (scheduler_fromobject); null
// stands for the global section.
kiv_critical kiv_outlet_schedulerlock_seam(void *x);

// proxy_getinlet_reset / proxy_settlsinlet for classes with the per-thread
// proxy-inlet flag.
long kiv_proxy_getinlet_reset_seam(void *owner);
void kiv_proxy_settlsinlet_seam(void *owner, long n);
