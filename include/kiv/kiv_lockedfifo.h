/* A bounded ring of pointers: any thread pushes under a short writers' lock,
   one reader (the main thread) takes batches without the lock. A ring of
   capacity c holds at most c - 1 items. */
#ifndef KIV_LOCKEDFIFO_H
#define KIV_LOCKEDFIFO_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

typedef struct kiv_lockedfifo kiv_lockedfifo;

/* A new empty ring of capacity slots (at least 2); null when memory fails. */
KIV_EXPORT kiv_lockedfifo *lockedfifo_new(kiv_int32 capacity);
/* Frees the ring; items still queued are not touched. */
KIV_EXPORT void lockedfifo_free(kiv_lockedfifo *f);
/* Queues *item: 0, or 1 when the ring is full and nothing was stored. Any thread. */
KIV_EXPORT kiv_int32 lockedfifo_push(kiv_lockedfifo *f, void **item);
/* Takes up to the batch limit of items, oldest first, into a new block (the
   caller frees it with sysmem_freeptr); returns the count. 0 and a null block
   when empty. The one reader only. */
KIV_EXPORT kiv_int32 lockedfifo_popbatch(kiv_lockedfifo *f, void ***out);
/* Number of items queued now. */
KIV_EXPORT kiv_int32 lockedfifo_count(kiv_lockedfifo *f);
KIV_EXPORT kiv_int32 lockedfifo_capacity(kiv_lockedfifo *f);
/* Changes the capacity, keeping every queued item in order. 0; 1 when the
   queued items would not fit (nothing changes: take them out first); -1 for
   a capacity below 2 or no memory. The reader's thread only. */
KIV_EXPORT kiv_int32 lockedfifo_resize(kiv_lockedfifo *f, kiv_int32 capacity);
/* The process-wide batch limit (start 128); values below 128 are refused (-1). */
KIV_EXPORT kiv_int32 lockedfifo_setbatchlimit(kiv_int32 n);
KIV_EXPORT kiv_int32 lockedfifo_getbatchlimit(void);

KIV_END_DECLS

#endif
