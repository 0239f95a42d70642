// Class-inits of the buffer and text layer, called once by kernel start-up.
#pragma once

#include <kiv/kiv_export.h>

#include "kernel/builtin.h"

KIV_BEGIN_DECLS
KIV_EXPORT void atomarray_initclass(void);  // "atomarray" in "nobox"
KIV_EXPORT void string_initclass(void);     // "string" in "nobox"
KIV_EXPORT void binbuf_initclass(void);     // "binbuf" (legacy class, also made on first use)
KIV_END_DECLS
