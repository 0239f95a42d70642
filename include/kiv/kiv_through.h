/* Named message relays ("through"): the kernel object bound to a shared
   name. Receivers connect their own outlet to the relay's outlet; sending to
   the relay comes out of every receiver. Receivers on another scheduler are
   reached through a peer relay whose clock delivers in their own thread. */
#ifndef KIV_THROUGH_H
#define KIV_THROUGH_H

#include "kiv_sched.h"

KIV_BEGIN_DECLS

typedef struct kiv_through kiv_through;
typedef void (*kiv_through_completion)(void *arg);

/* Send flag: never queue for another scheduler. */
#define KIV_THROUGH_NOQUEUE 0x1

/* The relay bound to name (made and bound when the name has none), its
   reference count raised; null and "%s: already exists" when the name is
   bound to another kind of object. */
KIV_EXPORT kiv_through *through_get(kiv_symbol *name);
/* Lowers the reference count; frees the relay when it reaches zero. */
KIV_EXPORT void through_release(kiv_through *x);
KIV_EXPORT kiv_int32 through_getrefcount(kiv_through *x);
/* Connects target to the relay's outlet (null scheduler) or to the peer of
   that scheduler, made when missing. */
KIV_EXPORT void through_add(kiv_through *x, kiv_scheduler *s, void *target);
/* Disconnects target; a peer left without receivers is freed. */
KIV_EXPORT void through_remove(kiv_through *x, kiv_scheduler *s, void *target);
/* Sends one message to every receiver. The scheduler is the sender's (null
   on the main thread); completion(arg) runs once the message is done with,
   which for queued copies is when the last one has been delivered. */
KIV_EXPORT void through_sendit(kiv_through *x, kiv_scheduler *s, void *sender, kiv_int32 flags,
                               kiv_symbol *selector, kiv_int32 ac, kiv_atom *av,
                               kiv_through_completion completion, void *arg);
/* Replaces the value list by a zero-filled one of n atoms: n, or 0 (and an
   empty list) when it cannot be allocated. */
KIV_EXPORT kiv_int32 through_resizevalue(kiv_through *x, kiv_int32 n);
/* The stored value list itself, unguarded: callers on other threads use the
   two calls below. */
KIV_EXPORT kiv_atom *through_getvalue(kiv_through *x, kiv_int32 *count);
/* Stores ac atoms as the value under the relay's lock, resizing the list
   when the count differs: 0, or an error (the value then empty) when the
   list cannot be made. */
KIV_EXPORT kiv_err through_setvalue(kiv_through *x, kiv_int32 ac, const kiv_atom *av);
/* A copy of the value taken under the relay's lock, in a new sysmem block
   the caller frees; null and *count 0 when there is none. */
KIV_EXPORT kiv_atom *through_copyvalue(kiv_through *x, kiv_int32 *count);
/* The number of peers (one per foreign scheduler with receivers). */
KIV_EXPORT kiv_int32 through_peercount(kiv_through *x);

KIV_END_DECLS

#endif
