// Calls from the outlets into the patcher and the proxies, in one file so
// that the outlets' own code names no patcher internals.
#pragma once

#include <kiv/kiv_systhread.h>
#include <kiv/kiv_types.h>

// The top-level patcher of a patcher (jpatcher_get_toppatcher).
void *kiv_patcher_toppatcher_seam(void *patcher);
// The patcher's outlets-disabled byte, or null when p is no patcher.
unsigned char *kiv_patcher_disabledbyte_seam(void *patcher);
// jpatcher_addobtrusiveerror: shows and posts text for object, with owner as the error's owner.
void kiv_patcher_addobtrusiveerror_seam(void *patcher, void *object, const char *text, void *owner);
// Attaches the overflow listener to its patcher, so that freeing the patcher frees it.
void kiv_patcher_attachlistener_seam(void *patcher, void *listener);
void kiv_patcher_detachlistener_seam(void *patcher, void *listener);

// proxy_getinlet_reset / proxy_settlsinlet for classes with the per-thread
// proxy-inlet flag.
long kiv_proxy_getinlet_reset_seam(void *owner);
void kiv_proxy_settlsinlet_seam(void *owner, long n);
