// The box colour table inside the program (start values and the message).
#pragma once

#include <kiv/kiv_types.h>

#include "kernel/builtin.h"

KIV_BEGIN_DECLS
/* Puts every box colour entry back to its start value. */
KIV_EXPORT void boxcolor_restorestart(void);
KIV_END_DECLS
