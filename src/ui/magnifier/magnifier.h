// The one "magnifier" object of the program and its lens, for the
// application's "magnifier" message.
#pragma once

#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS
// Registers "magnifier" (name space "nobox") with its quit task (once).
KIV_EXPORT kiv_err magnifier_initclass(void);
// A new magnifier object with its lens (the class made first when needed).
KIV_EXPORT void *magnifier_new(void);
// The shared magnifier (made on first use) shown or hidden.
KIV_EXPORT void magnifier_toggle(void);
// The shared magnifier, or null while none was made.
KIV_EXPORT void *magnifier_shared(void);
KIV_END_DECLS
