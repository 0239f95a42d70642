// Font numbers and the font map: the kernel's side (start-up and the
// application receiver's messages).
#pragma once

#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS
/* Makes the number tables and stores the compiled-in list (once). */
KIV_EXPORT void fontinfo_init(void);
/* Makes the two empty font-map lists (once). */
KIV_EXPORT void fontmap_init(void);
/* "fontinfo": a record of number and name, stored under both keys. */
KIV_EXPORT void fontinfo_add(void *receiver, kiv_atom_long number, kiv_symbol *name);
/* "fontmap" (generic 0) and "genericfontmap" (generic 1). */
KIV_EXPORT void fontmap_set(kiv_symbol *from, kiv_symbol *to, kiv_int32 generic);
/* "savefontmap" (generic 0) and "genericsavefontmap" (generic 1). */
KIV_EXPORT void fontmap_addsaved(kiv_symbol *from, kiv_symbol *to, kiv_int32 generic);
/* The symbol of the name with A-Z turned to a-z. */
KIV_EXPORT kiv_symbol *fontinfo_lowername(kiv_symbol *name);
/* Entries of the number table (for checks of the compiled-in list). */
KIV_EXPORT kiv_atom_long fontinfo_numbercount(void);
KIV_END_DECLS
