/* Clocks: a timed call kept in its scheduler's list in order of due time.
   A clock calls fn(owner) in the thread of its scheduler when it fires. It is
   a kernel object: freeobject cancels and frees it; freeing its owner
   withdraws it. */
#ifndef KIV_CLOCK_H
#define KIV_CLOCK_H

#include "kiv_sched.h"

KIV_BEGIN_DECLS

typedef struct kiv_clock kiv_clock;
typedef void (*kiv_clockfn)(void *owner);

/* A clock on the owner's scheduler (scheduler_fromobject). */
KIV_EXPORT kiv_clock *clock_new(void *owner, kiv_clockfn fn);
/* A clock on a given scheduler (null: the global one). */
KIV_EXPORT kiv_clock *clock_new_withscheduler(void *owner, kiv_clockfn fn, kiv_scheduler *s);
/* Puts the clock into its list to fire at the due time (scheduler ms; 0: at
   once), after every clock due at or before it; replaces an earlier setting. */
KIV_EXPORT void clock_insert(kiv_clock *c, double due, double unused);
/* (Re)arms the clock to fire once after delay (+ offset) ms of its scheduler's time. */
KIV_EXPORT void clock_fdelay2(kiv_clock *c, double delay, double offset);
KIV_EXPORT void clock_fdelay(kiv_clock *c, double delay);
KIV_EXPORT void clock_delay(kiv_clock *c, kiv_atom_long delay);
/* Takes the clock out of its list; nothing when it is not set. */
KIV_EXPORT void clock_unset(kiv_clock *c);
/* 1 while the clock is set. */
KIV_EXPORT int clock_isset(kiv_clock *c);
/* The clock's due time, or -1 when it is not set. */
KIV_EXPORT double clock_getduetime(kiv_clock *c);
/* The clock's scheduler. */
KIV_EXPORT kiv_scheduler *clock_getscheduler(kiv_clock *c);
KIV_EXPORT void clock_free(kiv_clock *c);

/* "dataclock": calls fn(owner, arg) from a clock on scheduler s (null: the
   owner's), with the argument stored by the last dataclock_set. Freed with
   freeobject. The class-init registers it in "nobox" (also done on first use). */
typedef void (*kiv_datafn)(void *owner, void *arg);
KIV_EXPORT void *dataclock_new(void *owner, kiv_datafn fn, kiv_scheduler *s);
KIV_EXPORT void dataclock_set(void *x, double delay, void *arg);
KIV_EXPORT void dataclock_unset(void *x);
KIV_EXPORT kiv_err dataclock_classinit(void);

KIV_END_DECLS

#endif
