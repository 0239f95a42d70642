// The box colour table's start values, for tests and a settings reset.
#pragma once

#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS
/* Puts every box colour entry back to its start value. */
KIV_EXPORT void boxcolor_restorestart(void);
KIV_END_DECLS
