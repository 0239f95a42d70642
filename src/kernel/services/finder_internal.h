// The object finder's catalogue: categories sorted by name (ASCII case
// ignored, equal names in filing order), each with its sorted class names.
#pragma once

#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS
/* "oblist": files the class name under the category: 0. */
KIV_EXPORT kiv_err finder_oblist(void *receiver, kiv_symbol *category, kiv_symbol *classname, kiv_symbol *unused);
/* "findertest": posts "cat: <name>" and " <class>" lines for the catalogue. */
KIV_EXPORT void finder_test(void *receiver);
/* New sysmem arrays of a category's class names or of the categories, in
   order, and their count; count 0 and no array when there is nothing. */
KIV_EXPORT void finder_getclasses(kiv_symbol *category, kiv_atom_long *count, kiv_symbol ***array);
KIV_EXPORT void finder_getcategories(kiv_atom_long *count, kiv_symbol ***array);
KIV_END_DECLS
