// Font numbers and the font map: the kernel's side (start-up and the
// application receiver's messages).
#pragma once

#include <kiv/kiv_types.h>

#include "kernel/builtin.h"

KIV_BEGIN_DECLS
/* The symbol of the name with A-Z turned to a-z. */
KIV_EXPORT kiv_symbol *fontinfo_lowername(kiv_symbol *name);
/* Entries of the number table (for checks of the compiled-in list). */
KIV_EXPORT kiv_atom_long fontinfo_numbercount(void);
KIV_END_DECLS
