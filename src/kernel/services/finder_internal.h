// The object finder's catalogue: categories sorted by name (ASCII case
// ignored, equal names in filing order), each with its sorted class names.
#pragma once

#include <kiv/kiv_types.h>

#include "kernel/builtin.h"

KIV_BEGIN_DECLS
/* New sysmem arrays of a category's class names or of the categories, in
   order, and their count; count 0 and no array when there is nothing. */
KIV_EXPORT void finder_getclasses(kiv_symbol *category, kiv_atom_long *count, kiv_symbol ***array);
KIV_EXPORT void finder_getcategories(kiv_atom_long *count, kiv_symbol ***array);
KIV_END_DECLS
