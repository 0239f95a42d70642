/* Queue elements: a once-only call of fn(argument) on the main thread.
   qelem_set queues an element at the back of the main-thread FIFO unless it
   is already queued; the pump later runs it inside an event context of kind
   3 whose object is the argument. System queue elements ("sysqelem" objects)
   wait in a separate queue served at the refresh interval. */
#ifndef KIV_QELEM_H
#define KIV_QELEM_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

typedef struct kiv_qelem kiv_qelem;
typedef void (*kiv_qelemfn)(void *argument);

/* A new element holding both, not queued, without owner; null when memory fails. */
KIV_EXPORT kiv_qelem *qelem_new(void *argument, kiv_qelemfn fn);
/* Appends it to the FIFO unless queued; wakes the main thread. Any thread. */
KIV_EXPORT void qelem_set(kiv_qelem *q);
/* Moves it (or puts it) at the head of the FIFO. Any thread. */
KIV_EXPORT void qelem_front(kiv_qelem *q);
/* Takes it out of the FIFO; nothing when not queued. */
KIV_EXPORT void qelem_unset(kiv_qelem *q);
/* Cancels and frees it. */
KIV_EXPORT void qelem_free(kiv_qelem *q);
/* Records the owner: freeing that object withdraws the element from the FIFO
   (and frees it when it carries a deferred call). */
KIV_EXPORT void qelem_setowner(kiv_qelem *q, void *owner);
/* 1 while queued. */
KIV_EXPORT int qelem_isset(kiv_qelem *q);
/* Runs one pass of the FIFO on the main thread (at most the queue throttle);
   returns the number run. */
KIV_EXPORT kiv_atom_long qelem_service(void);
/* Number of elements in the FIFO. */
KIV_EXPORT kiv_atom_long qelem_queuedcount(void);

/* "dataqelem": calls fn(owner, arg) once on the main thread with the argument
   stored by the last dataqelem_set. Freed with freeobject; freeing the owner
   withdraws a pending call. */
typedef void (*kiv_dataqfn)(void *owner, void *arg);
KIV_EXPORT void *dataqelem_new(void *owner, kiv_dataqfn fn);
KIV_EXPORT void dataqelem_set(void *x, void *arg);
KIV_EXPORT void dataqelem_unset(void *x);
KIV_EXPORT kiv_err dataqelem_classinit(void);

/* Appends a "sysqelem" object to the system queue once. */
KIV_EXPORT void sysqelem_enqueue(void *sysqelem);
/* Runs one pass of the system queue on the main thread; returns the number run. */
KIV_EXPORT kiv_atom_long sysqelem_service(void);

KIV_END_DECLS

#endif
