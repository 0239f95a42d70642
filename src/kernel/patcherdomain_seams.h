// Proxies (the built-in objects' part) as the patcher domains use them, until
// that part exists: proxy_new, the inlet number, and word 12 (the inlet record).
#pragma once

#include <kiv/kiv_types.h>

void *kiv_proxy_new_seam(void *owner, kiv_atom_long number, long *location);
void **kiv_proxy_word12_seam(void *proxy);

KIV_BEGIN_DECLS
// The inlet number of a proxy (tests).
KIV_EXPORT kiv_atom_long patcherdomain_proxy_number(void *proxy);
KIV_EXPORT long *patcherdomain_proxy_location(void *proxy);
KIV_END_DECLS
