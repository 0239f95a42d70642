// What the outlets need of proxies: the thread's current inlet number is
// hidden for the length of each send of an owner with proxies, and given back
// afterwards.
#pragma once

#include <kiv/kiv_proxy.h>

KIV_BEGIN_DECLS
// proxy_getinlet(owner); when not 0 the thread's current inlet number becomes 0.
KIV_EXPORT kiv_int32 proxy_getinlet_reset(void *owner);
// Gives num back to the thread when num is not 0 and the thread's current
// proxy still belongs to owner.
KIV_EXPORT void proxy_settlsinlet(void *owner, kiv_int32 num);
// The proxy class ("proxy" in "nobox"), made and registered on first use.
KIV_EXPORT void proxy_initclass(void);
// x as a proxy when it is a live one, else null.
KIV_EXPORT kiv_proxy *proxy_cast(void *x);
KIV_END_DECLS
