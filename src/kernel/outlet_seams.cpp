// Stand-ins for the patcher calls of the outlets, and their proxy calls; see outlet_seams.h. The stand-in patcher is a small object with an
// outlets-disabled byte, a parent and the obtrusive errors it was asked to show.
#include "kernel/outlet_seams.h"

#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include "kernel/class_private.h"
#include "kernel/kernel_syms.h"
#include "kernel/objlive.h"
#include "kernel/outlet_private.h"
#include "objects/proxy_internal.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

struct standin_patcher {
    kiv_object ob;
    void *parent;
    uint64_t parent_serial;
    unsigned char outlets_disabled;
    void *listener;
    void *error_owner;
    kiv_atom_long error_count;
};

kiv_class *standin_class();

standin_patcher *as_standin(void *p)
{
    // The liveness check must come first, because kobj_class reads the object and a freed one must
    // not be touched.
    return p && objlive_valid(p) && kobj_class(p) == standin_class() ? static_cast<standin_patcher *>(p)
                                                                      : nullptr;
}

void standin_free(standin_patcher *p)
{
    if (void *l = p->listener) {
        // Cleared before the free, so a detach call made while the listener is going away finds no
        // match here.
        p->listener = nullptr;
        freeobject(l);
    }
}

kiv_class *standin_class()
{
    // Runs once even if threads race to the first call, so as_standin can compare class pointers
    // by identity.
    static kiv_class *cls = [] {
        kiv_class *c = class_new("outlet_standin_patcher", nullptr, kmeth(standin_free),
                                 sizeof(standin_patcher), nullptr, 0);
        if (c)
            class_register(ksyms().nobox, c);
        return c;
    }();
    return cls;
}

} // namespace

void *kiv_patcher_toppatcher_seam(void *patcher)
{
    standin_patcher *p = as_standin(patcher);
    if (!p)
        return patcher;
    while (p->parent && object_islive(p->parent, p->parent_serial) && as_standin(p->parent))
        p = as_standin(p->parent);
    return p;
}

unsigned char *kiv_patcher_disabledbyte_seam(void *patcher)
{
    standin_patcher *p = as_standin(patcher);
    return p ? &p->outlets_disabled : nullptr;
}

void kiv_patcher_addobtrusiveerror_seam(void *patcher, void *, const char *, void *owner)
{
    if (standin_patcher *p = as_standin(patcher)) {
        p->error_owner = owner;
        p->error_count++;
    }
}

void kiv_patcher_attachlistener_seam(void *patcher, void *listener)
{
    if (standin_patcher *p = as_standin(patcher)) {
        // Attaching the same listener again must not free it; a different one, or null, frees the
        // listener held so far.
        if (p->listener && p->listener != listener)
            freeobject(p->listener);
        p->listener = listener;
    }
}

void kiv_patcher_detachlistener_seam(void *patcher, void *listener)
{
    if (standin_patcher *p = as_standin(patcher)) {
        // Only a match is cleared, so a replaced listener that detaches late leaves its successor
        // attached.
        if (p->listener == listener)
            p->listener = nullptr;
        // Dropped as well, so that outlet_standin_patcher_errorowner does not return a listener
        // that has gone.
        if (p->error_owner == listener)
            p->error_owner = nullptr;
    }
}

long kiv_proxy_getinlet_reset_seam(void *owner)
{
    return proxy_getinlet_reset(owner);
}

void kiv_proxy_settlsinlet_seam(void *owner, long n)
{
    proxy_settlsinlet(owner, kiv_int32(n));
}

extern "C" KIV_EXPORT void *outlet_standin_patcher_new(void *parent)
{
    auto *p = static_cast<standin_patcher *>(object_alloc(standin_class()));
    if (p && parent) {
        p->parent = parent;
        p->parent_serial = object_serial(parent);
    }
    return p;
}

extern "C" KIV_EXPORT int outlet_standin_patcher_disabled(void *patcher)
{
    standin_patcher *p = as_standin(patcher);
    return p ? p->outlets_disabled : 0;
}

extern "C" KIV_EXPORT void *outlet_standin_patcher_errorowner(void *patcher)
{
    standin_patcher *p = as_standin(patcher);
    return p ? p->error_owner : nullptr;
}

extern "C" KIV_EXPORT kiv_atom_long outlet_standin_patcher_errorcount(void *patcher)
{
    standin_patcher *p = as_standin(patcher);
    return p ? p->error_count : 0;
}
