// The memory benchmark and the test messages of the application receiver.
#pragma once

#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS
/* "membench": runs the benchmark now and once more from a clock. 0. */
KIV_EXPORT kiv_err membench_start(void *receiver);
/* One benchmark run; run is null for the direct run, else the record of the
   clock that fired, whose clock (and only that one) the run frees. */
KIV_EXPORT void membench_run(void *run);
/* Iterations per pass (10240; tests use fewer). */
KIV_EXPORT void membench_setiterations(kiv_int32 n);
/* The clock of the newest "membench" still waiting to run, or null. */
KIV_EXPORT void *membench_pendingclock(void);
/* "testing_dialogsuppress": while non-zero, modal file and text dialogs
   return at once as cancelled. */
KIV_EXPORT void testing_dialogsuppress(void *receiver, kiv_atom_long value);
/* The dialog-suppression value that dialogs read. */
KIV_EXPORT kiv_int32 testing_dialogsuppress_get(void);
/* "settranslation": selects the interface translation. 0. */
KIV_EXPORT kiv_err settranslation_set(void *receiver, kiv_symbol *language);
/* "mempagetest", "mempagealign", "showstylemap", "editmenustatus". */
KIV_EXPORT void mempagetest(void *receiver);
KIV_EXPORT void mempagealign(void *receiver, kiv_atom_long n);
KIV_EXPORT void showstylemap(void *receiver, kiv_atom_long n);
KIV_EXPORT void editmenustatus(void *receiver);
KIV_END_DECLS
