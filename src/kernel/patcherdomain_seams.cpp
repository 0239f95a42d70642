// Proxies as the patcher domains use them: the domain's location field is a
// long that the proxy notes the inlet number in as a 32-bit value (its low
// half on this little-endian platform, the high half cleared at creation).
#include "kernel/patcherdomain_seams.h"

#include <kiv/kiv_object.h>

#include "objects/proxy_internal.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the location's low half is its first four bytes");

void *kiv_proxy_new_seam(void *owner, kiv_atom_long number, long *location)
{
    if (location)
        *location = 0;
    return proxy_new_internal(owner, kiv_int32(number), reinterpret_cast<kiv_int32 *>(location));
}

void **kiv_proxy_word12_seam(void *proxy)
{
    return proxy ? &static_cast<kiv_proxy *>(proxy)->inlet : nullptr;
}

extern "C" KIV_EXPORT kiv_atom_long patcherdomain_proxy_number(void *proxy)
{
    kiv_proxy *p = proxy_cast(proxy);
    return p ? kiv_atom_long(p->inletnum) : -1;
}

extern "C" KIV_EXPORT long *patcherdomain_proxy_location(void *proxy)
{
    kiv_proxy *p = proxy_cast(proxy);
    return p ? reinterpret_cast<long *>(p->inletloc) : nullptr;
}
