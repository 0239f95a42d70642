// The loadbang queue's calls for the patcher and its loader.
#pragma once

#include <kiv/kiv_export.h>

KIV_BEGIN_DECLS
// Takes one object out of the queue (nothing when it is not there).
KIV_EXPORT void loadbang_unqueueobject(void *x);
// Empties the queue without delivering, unless a delivery runs.
KIV_EXPORT void loadbang_clearqueue(void);
KIV_END_DECLS

// The suspend counter, and whether a delivery runs now.
int loadbang_suspendcount();
bool loadbang_dequeuing();
