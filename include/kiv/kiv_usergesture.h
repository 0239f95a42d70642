/* User gestures: while a gesture of the person runs (a mouse button held
   down on a box), code that changes things live can ask to be called once
   when it ends, to make its change one undoable step. Each thread has at
   most one current gesture. */
#ifndef KIV_USERGESTURE_H
#define KIV_USERGESTURE_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

typedef struct kiv_usergesture kiv_usergesture;
typedef void (*kiv_usergesture_fn)(void *arg);

/* Makes a gesture of that kind the thread's current one (a gesture current
   before is set aside, not ended) and answers it; null when no memory. */
KIV_EXPORT kiv_usergesture *usergesture_begin(kiv_int32 kind);
/* Ends the thread's current gesture: calls each subscriber with its argument
   in the order they came, then frees the gesture. Nothing without one. */
KIV_EXPORT void usergesture_end(void);
/* The thread's current gesture, or null; making a gesture current. */
KIV_EXPORT kiv_usergesture *usergesture_get(void);
KIV_EXPORT void usergesture_set(kiv_usergesture *gesture);
/* Asks for fn(arg) at the end of the current gesture: (void *)1 when added;
   null when the same function and argument are there already, and when the
   thread has no gesture (usergesture_get tells which). */
KIV_EXPORT void *usergesture_add_live_undo_subscriber(kiv_usergesture_fn fn, void *arg);

KIV_END_DECLS

#endif
