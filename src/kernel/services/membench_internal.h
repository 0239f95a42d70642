// The memory benchmark and the test messages of the application receiver.
#pragma once

#include <kiv/kiv_types.h>

#include "kernel/builtin.h"

KIV_BEGIN_DECLS
/* One benchmark run; run is null for the direct run, else the record of the
   clock that fired, whose clock (and only that one) the run frees. */
KIV_EXPORT void membench_run(void *run);
/* Iterations per pass (10240; tests use fewer). */
KIV_EXPORT void membench_setiterations(kiv_int32 n);
/* The clock of the newest "membench" still waiting to run, or null. */
KIV_EXPORT void *membench_pendingclock(void);
/* The dialog-suppression value that dialogs read. */
KIV_EXPORT kiv_int32 testing_dialogsuppress_get(void);
KIV_END_DECLS
