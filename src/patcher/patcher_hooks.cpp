// The outlets' calls into the patcher (top-level patcher, outlets-disabled
// byte, obtrusive error, the overflow listener it holds) and into the
// proxies; see outlet_seams.h.
#include "patcher/patcher_hooks.h"

#include "kernel/flow/outlet_seams.h"

#include <kiv/kiv_patcher.h>

#include "kernel/hooks.h"

#include "objects/proxy_internal.h"
#include "patcher/patcher_private.h"

void *kiv_patcher_toppatcher_seam(void *patcher)
{
    return jpatcher_get_toppatcher(patcher);
}

unsigned char *kiv_patcher_disabledbyte_seam(void *patcher)
{
    return jpatcher_outletsdisabled(patcher);
}

void kiv_patcher_addobtrusiveerror_seam(void *patcher, void *object, const char *text, void *owner)
{
    jpatcher_addobtrusiveerror(patcher, object, text, owner, 0);
}

void kiv_patcher_attachlistener_seam(void *patcher, void *listener)
{
    jpatcher_attachlistener(patcher, listener);
}

void kiv_patcher_detachlistener_seam(void *patcher, void *listener)
{
    jpatcher_detachlistener(patcher, listener);
}

long kiv_proxy_getinlet_reset_seam(void *owner)
{
    return proxy_getinlet_reset(owner);
}

void kiv_proxy_settlsinlet_seam(void *owner, long n)
{
    proxy_settlsinlet(owner, kiv_int32(n));
}

namespace {

// The patcher that shows x takes the text as a notice (an ordinary error of x
// when no patcher up its chain has a window).
bool error_display(void *x, const char *text)
{
    void *p = jpatcher_ofobject(x);
    if (!p)
        return false;
    jpatcher_error_obtrusive(p, x, text, nullptr, nullptr, nullptr);
    return true;
}

} // namespace

void patcher_fill_hooks()
{
    kiv::kernel_hooks.error_display = error_display;
}
