// The patcher's answers to the lower rooms' hooks.
#pragma once

#include <kiv/kiv_types.h>

// Fills the kernel's, the containers' and the settings' hooks that the
// patcher answers (start-up).
void patcher_fill_hooks();

KIV_BEGIN_DECLS
// Every patcher follows a change ("defaultvaluechanged", data: the change
// record) or the end of a transaction ("defaultupdatetransaction") of the
// global defaults: it and its boxes still at the old value take the new one,
// unless its own defaults define the pair.
KIV_EXPORT void jpatcher_defaults_follow(void *defaults, kiv_symbol *msg, void *data);
KIV_END_DECLS
