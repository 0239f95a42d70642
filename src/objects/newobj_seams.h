// Stand-in for the legacy object creator "#N", which is not built yet.
#pragma once

#include <kiv/kiv_class.h>

KIV_BEGIN_DECLS
// Adds the creator messages "seq" and "setclock" (any atoms; each makes the
// object with the atoms) to the class of the legacy creator "#N". The class
// definition of "#N" calls this when it exists.
KIV_EXPORT void seq_newobj_messages_pending(kiv_class *newobj_class);
KIV_END_DECLS
