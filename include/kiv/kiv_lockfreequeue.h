/* A fixed-capacity ring of equal-sized items for one producer thread and one
   consumer thread that never block each other, and argpad. */
#ifndef KIV_LOCKFREEQUEUE_H
#define KIV_LOCKFREEQUEUE_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

typedef struct kiv_lockfreequeue kiv_lockfreequeue;

/* A new queue (a sysmem block, freed by the caller with sysmem_freeptr after
   lockfreequeue_free). A capacity below 2 becomes 32, an item size below 1
   becomes 8; both are rounded up to powers of two. Null when memory fails or
   the sizes are too large. */
KIV_EXPORT kiv_lockfreequeue *lockfreequeue_new(kiv_atom_long capacity, kiv_atom_long itemsize);
/* Copies one item in: 0, 1 when full, 2 when the reader is taking the last
   free slot (try again), -2 for a null queue, buffer or item. Producer
   thread only. */
KIV_EXPORT int lockfreequeue_push(kiv_lockfreequeue *q, const void *item);
/* Copies the oldest item out: 0, 1 when empty (out untouched), 2 when the only
   item is still being written (try again), -2 for a null queue, buffer or
   out. Consumer thread only. */
KIV_EXPORT int lockfreequeue_pop(kiv_lockfreequeue *q, void *out);
/* Frees the item buffer (the record stays the caller's). */
KIV_EXPORT void lockfreequeue_free(kiv_lockfreequeue *q);
/* Changes capacity and item size (rounded up to powers of two), keeping the
   held items in order. 0; -1 when nothing changes, when items are held and
   the item size differs or they would not fit, when either side is in the
   middle of an operation, or for bad sizes; -4 when memory fails. Neither
   side may run meanwhile. */
KIV_EXPORT kiv_err lockfreequeue_setsize(kiv_lockfreequeue *q, kiv_atom_long capacity, kiv_atom_long itemsize);
/* The capacity in items, the item size in bytes and the number of items held
   (0 for a null queue). */
KIV_EXPORT kiv_atom_long lockfreequeue_getcapacity(const kiv_lockfreequeue *q);
KIV_EXPORT kiv_atom_long lockfreequeue_getitemsize(const kiv_lockfreequeue *q);
KIV_EXPORT kiv_atom_long lockfreequeue_getcount(const kiv_lockfreequeue *q);

/* Writes ten atoms to out: a serial number (1000 at the first call, one more
   at every call), the first nine of argv, then 0 atoms. *count becomes 10;
   returns out + 10. */
KIV_EXPORT kiv_atom *argpad(kiv_atom_long argc, const kiv_atom *argv, kiv_atom_long *count, kiv_atom *out);

KIV_END_DECLS

#endif
