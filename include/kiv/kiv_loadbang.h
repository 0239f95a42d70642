/* Load notifications: the loadbang queue (objects, patchers among them,
   whose "loadbang" waits until loadbangs are resumed), the delivery of
   "loadbang" through a patcher tree, and the suspend counter. Main thread. */
#ifndef KIV_LOADBANG_H
#define KIV_LOADBANG_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

/* Links the object in front of the queue ("setnextloadbang" with the old
   head); the result is that message's. */
KIV_EXPORT kiv_err loadbang_queueobject(void *x);
/* Delivers "loadbang", then "clean", to every queued object, oldest first;
   objects queued meanwhile wait in a new queue, objects freed meanwhile are
   skipped. */
KIV_EXPORT void loadbang_dequeue(void);
/* "loadbang" to every subpatcher below the patcher (the deepest first), then
   to the patcher itself; each answers once per delivery. */
KIV_EXPORT void jpatcher_sendloadbang(void *patcher);
/* The suspend counter: while it is above 0, loads send no "loadbang"; the
   resume that brings it back to 0 (outside a load) delivers the queue. */
KIV_EXPORT void loadbang_suspend(void);
KIV_EXPORT void loadbang_resume(void);

KIV_END_DECLS

#endif
