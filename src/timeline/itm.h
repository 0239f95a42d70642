// The patchers' time objects (transports): found or made per patcher and
// name, counted by reference, running on their patcher's scheduler's time.
#pragma once

#include <kiv/kiv_symbol.h>
#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS

// The patcher's time object of that name (null or the empty symbol: the
// default one), made on first use; null without a patcher. The caller
// references what it keeps.
KIV_EXPORT void *itm_getfromarg(void *patcher, kiv_symbol *name);
KIV_EXPORT void itm_reference(void *itm);
// The object is freed when its last reference goes.
KIV_EXPORT void itm_dereference(void *itm);
// Non-zero while running.
KIV_EXPORT kiv_atom_long itm_getstate(void *itm);
KIV_EXPORT void itm_gettimesignature(void *itm, kiv_atom_long *num, kiv_atom_long *den);
KIV_EXPORT void itm_settimesignature(void *itm, kiv_atom_long num, kiv_atom_long den);
// The position in ticks, 480 per quarter note.
KIV_EXPORT double itm_getticks(void *itm);
KIV_EXPORT void itm_seek(void *itm, double ticks);
// Quarter notes per minute.
KIV_EXPORT double itm_gettempo(void *itm);
KIV_EXPORT void itm_settempo(void *itm, double tempo);
// Bar and beat (both counted from 1) and the ticks into the beat of a
// position, by the object's time signature.
KIV_EXPORT void itm_tickstobarbeatunits(void *itm, double ticks, kiv_atom_long *bar, kiv_atom_long *beat,
                                        double *units);
// Resuming tells the attached clients "start"; pausing, "stop".
KIV_EXPORT void itm_resume(void *itm);
KIV_EXPORT void itm_pause(void *itm);
// Registers the time object's class; a second call does nothing.
KIV_EXPORT kiv_err itm_initclass(void);

KIV_END_DECLS
