/* Deferred calls: hand fn(ob, s, ac, av) to the main thread.
   defer and defer_medium call at once on the main thread and queue
   otherwise; defer_low (back), defer_front (front) always queue on the
   main-thread FIFO; defer_sys_low queues on the system queue. A queued call
   copies its atoms, belongs to the queue, and is made only while ob is still
   the live object it was when queued. */
#ifndef KIV_DEFER_H
#define KIV_DEFER_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

typedef void (*kiv_deferfn)(void *ob, kiv_symbol *s, short ac, kiv_atom *av);

KIV_EXPORT void *defer(void *ob, kiv_deferfn fn, kiv_symbol *s, short ac, kiv_atom *av);
KIV_EXPORT void *defer_medium(void *ob, kiv_deferfn fn, kiv_symbol *s, short ac, kiv_atom *av);
KIV_EXPORT void *defer_low(void *ob, kiv_deferfn fn, kiv_symbol *s, short ac, kiv_atom *av);
KIV_EXPORT void *defer_front(void *ob, kiv_deferfn fn, kiv_symbol *s, short ac, kiv_atom *av);
KIV_EXPORT void *defer_sys_low(void *ob, kiv_deferfn fn, kiv_symbol *s, short ac, kiv_atom *av);
/* As defer: the routine is called with its object on the main thread. */
KIV_EXPORT void *defer_mainthread(void *ob, kiv_deferfn fn, kiv_symbol *s, short ac, kiv_atom *av);
/* After delay ms on the object's scheduler the call is queued for the main
   thread; it is dropped when ob is no longer the live object it was. */
KIV_EXPORT void schedule_fdefer(void *ob, kiv_deferfn fn, double delay, kiv_symbol *s, short ac,
                                kiv_atom *av);
/* Number of deferred-call records alive (queued or running). */
KIV_EXPORT kiv_atom_long defer_pendingcount(void);

KIV_END_DECLS

#endif
