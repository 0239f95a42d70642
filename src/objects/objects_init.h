// The start-up list of the built-in object classes.
#pragma once

#include <kiv/kiv_export.h>

KIV_BEGIN_DECLS
// Registers every built-in object class (each class-init once, in order).
KIV_EXPORT void objects_init(void);
KIV_END_DECLS
