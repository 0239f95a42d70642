/* Outlets: the sending ends of patch cords, message sending and connections.

   An object keeps a chain of outlets, leftmost first. Each outlet keeps a list
   of connections to receivers (objects, whose leftmost inlet is the object
   itself, or inlet records). A send is delivered at once, in the sending
   thread, to every connection in list order; new connections go to the front.
   Sends are guarded against runaway recursion per thread: a send past the
   thread's stack limit stops that thread's sends until the outermost send
   returns, and the outlets of the offending object's top-level patcher stay
   silent until the user dismisses the error. Outlets are passed as void *. */
#ifndef KIV_OUTLET_H
#define KIV_OUTLET_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

/* ---- creation and lookup ---- */

/* A new outlet of type gensym(name) (untyped for a null name) at the head of
   the owner's chain: of outlets made one after another the last is leftmost. */
KIV_EXPORT void *outlet_new(void *owner, const char *name);
KIV_EXPORT void *bangout(void *owner);
KIV_EXPORT void *intout(void *owner);
KIV_EXPORT void *floatout(void *owner);
KIV_EXPORT void *listout(void *owner);
/* At the end of the chain; after previous (head when null). A null owner
   leaves the outlet unchained. */
KIV_EXPORT void *outlet_append(void *owner, kiv_symbol *ignored, kiv_symbol *type);
KIV_EXPORT void *outlet_insert_after(void *owner, kiv_symbol *ignored, kiv_symbol *type, void *previous);
/* The n-th outlet from 0 at the leftmost, or null; the number of outlets. */
KIV_EXPORT void *outlet_nth(void *owner, kiv_atom_long n);
KIV_EXPORT kiv_atom_long outlet_count(void *owner);
/* Asks the owner's patcher to free the cords using the outlet, then frees it. */
KIV_EXPORT void outlet_delete(void *outlet);
/* The outlet's type, or null when untyped; its owner. */
KIV_EXPORT kiv_symbol *outlet_type(void *outlet);
KIV_EXPORT void *outlet_owner(void *outlet);

/* ---- sending: (void *)1 when the delivery loop ran, 0 when nothing was sent ---- */

KIV_EXPORT void *outlet_bang(void *outlet);
KIV_EXPORT void *outlet_int(void *outlet, kiv_atom_long n);
KIV_EXPORT void *outlet_float(void *outlet, double f);
/* Every receiver gets the list through stdlist; the selector is not used. */
KIV_EXPORT void *outlet_list(void *outlet, kiv_symbol *s, short ac, kiv_atom *av);
/* As outlet_list with a full count: beyond 32767 atoms each receiver's
   "list" method gets all of them (typedmess). */
KIV_EXPORT void *outlet_list_sized(void *outlet, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
KIV_EXPORT void *outlet_anything(void *outlet, kiv_symbol *s, short ac, kiv_atom *av);
KIV_EXPORT void *outlet_sendmessage(void *outlet, kiv_symbol *s);
/* One atom: int, float or a symbol as a message; more: a list when the first
   atom is a number, else the first symbol as selector with the rest. */
KIV_EXPORT void *outlet_atoms(void *outlet, short ac, kiv_atom *av);
/* Calls object_method_imp(destination, selector, a, b) for every connection
   to an inlet record whose destination's class is named classname. */
KIV_EXPORT void *outlet_msg(void *outlet, kiv_symbol *classname, kiv_symbol *selector, void *a, void *b);
/* A list to x: x's "list" method, or spread over x's inlets (atoms 2.. to
   inlets 1.., then the first atom to x's "int" or "float"). */
KIV_EXPORT void stdlist(void *x, kiv_symbol *s, short ac, kiv_atom *av);

/* The target of each connection sends through the grabbing object's outlets
   (from first on) while its method for the selector runs. */
KIV_EXPORT void *outlet_grab(void *outlet, void *first, kiv_symbol *s, short ac, kiv_atom *av);
KIV_EXPORT void *outlet_grab_all(void *outlet, void *first, kiv_symbol *s, short ac, kiv_atom *av);

/* ---- connections (under the connection lock) ---- */

/* 0 when connected, 1 when refused (with its messages). */
KIV_EXPORT int outlet_add(void *outlet, void *receiver);
/* 1 when outlet_add would accept, 0 otherwise; posts nothing. */
KIV_EXPORT int outlet_canadd(void *outlet, void *receiver);
/* Removes the connection to receiver ("outlet_rm: wasn't in table" when none). */
KIV_EXPORT void outlet_rm(void *outlet, void *receiver);
/* 1 when a connection goes to object or to an inlet record it owns. */
KIV_EXPORT int outlet_isconnectedto(void *outlet, void *object);
/* Calls the owner's "userconnect" method with the outlet. */
KIV_EXPORT void outlet_notify(void *outlet);

/* ---- monitors ---- */

KIV_EXPORT kiv_err outlet_addmonitor(void *outlet, void *monitor, void *receiver, kiv_symbol *key,
                                     kiv_int32 flags);
KIV_EXPORT kiv_err outlet_removemonitor(void *outlet, void *receiver, kiv_symbol *key, kiv_int32 mask);
/* Copies the last message (always none here: 0). With *count 0 or no atoms
   buffer, the atoms are copied into a new sysmem block. */
KIV_EXPORT int outlet_getlastmessage(void *outlet, kiv_symbol **s, kiv_atom_long *count, kiv_atom **atoms,
                                     kiv_uint32 *serial);

/* ---- the stack guard ---- */

/* The patcher that answers for x's outlets, or null. */
KIV_EXPORT void *outlet_errorpatcher(void *x);
/* Outstanding disabled states of the process (0 while nothing is disabled). */
KIV_EXPORT kiv_int32 outlet_disabledcount(void);

KIV_END_DECLS

#endif
