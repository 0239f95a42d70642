// Class-inits and constructors of the sequence and time-base classes.
#pragma once

#include <kiv/kiv_class.h>
#include <kiv/kiv_export.h>

KIV_BEGIN_DECLS
// The box classes "seq", "follow" and "setclock" (each once).
KIV_EXPORT void seq_initclass(void);
KIV_EXPORT void follow_initclass(void);
KIV_EXPORT void setclock_initclass(void);
// Their constructors (creator form: selector, atoms), also the legacy
// creator's "seq" and "setclock" messages.
KIV_EXPORT void *seq_new(kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
KIV_EXPORT void *setclock_new(kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
KIV_END_DECLS
