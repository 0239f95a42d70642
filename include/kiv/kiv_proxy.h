/* Proxy inlets: extra inlets that take any message and tell the owner, through
   a per-thread current inlet number, which inlet the message came by.

   A proxy is a small object of the class "proxy" that an untyped inlet record
   of the owner delivers to. While it passes a message on to the owner it
   notes its inlet number (in *inletloc and in the calling thread's slot);
   the owner asks proxy_getinlet inside its method. Making a proxy sets
   KIV_PROXY_CLASSFLAG in the owner's class, and the owner's outlets then
   hide the number from everything downstream for the length of each send.
   The record layout is fixed: the inlet record is word 12. */
#ifndef KIV_PROXY_H
#define KIV_PROXY_H

#include "kiv_object.h"

KIV_BEGIN_DECLS

/* Class flag of owners that have proxies. */
#define KIV_PROXY_CLASSFLAG 0x400000u

typedef struct kiv_proxy {
    struct kiv_object ob;   /* words 0-3 */
    kiv_int32 *inletloc;    /* 4: owner field that holds the number while a message passes, or null */
    void *owner;            /* 5 */
    kiv_uint32 inletnum;    /* 6 (a full word): 1 for the second inlet, 2 for the third ... */
    kiv_uint32 inletnum_pad;
    kiv_method intfn;       /* 7-10: the owner's methods, looked up once at creation */
    kiv_method bangfn;
    kiv_method floatfn;
    kiv_method listfn;
    kiv_symbol *anythingmap; /* 11: selector that takes over "anything", or null */
    void *inlet;            /* 12: the inlet record that delivers to the proxy, or null */
} kiv_proxy;

/* A proxy for inlet `num` of owner without an inlet: caches the owner's
   "int", "bang", "float" and "list" methods, writes 0 into *inletloc when
   given and sets the owner's class flag. The caller stores the inlet record in
   `inlet`. Null for an owner that is not a live object. */
KIV_EXPORT void *proxy_new_internal(void *owner, kiv_int32 num, kiv_int32 *inletloc);
/* A proxy whose new inlet goes to the front of the owner's inlet chain; made
   from the rightmost inlet leftwards they stand in left-to-right order. */
KIV_EXPORT void *proxy_new(void *owner, kiv_int32 num, kiv_int32 *inletloc);
/* A proxy whose new inlet goes to the end of the owner's inlet chain. */
KIV_EXPORT void *proxy_append(void *owner, kiv_int32 num, kiv_int32 *inletloc);
/* A proxy whose new inlet comes right after the inlet of `after`; as proxy_new
   when `after` is null or has no inlet. */
KIV_EXPORT void *proxy_insert(void *owner, kiv_int32 num, kiv_int32 *inletloc, void *after);
/* A proxy attached to an existing inlet record of the owner. */
KIV_EXPORT void *proxy_new_forinlet(void *owner, kiv_int32 num, kiv_int32 *inletloc, void *inlet);
/* The proxy's former inlet delivers to the owner again; `inlet` (or null)
   delivers to the proxy from now on. */
KIV_EXPORT void proxy_setinletptr(void *proxy, void *inlet);
KIV_EXPORT void *proxy_getinletptr(void *proxy);
/* Deletes the proxy's inlet, then the proxy. Owners call it in their free method. */
KIV_EXPORT void proxy_delete(void *proxy);
/* The number of the inlet the message now being handled by owner came by, or
   0 (the owner's own inlet, or a message that came through another object). */
KIV_EXPORT kiv_int32 proxy_getinlet(void *owner);

KIV_END_DECLS

#endif
