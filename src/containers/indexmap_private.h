// Indexed-map internals that tests look at.
#pragma once

#include <kiv/kiv_indexmap.h>

KIV_BEGIN_DECLS
// Entries the array holds room for; 0 for null.
KIV_EXPORT kiv_atom_long indexmap_getcapacity(kiv_indexmap *x);
KIV_END_DECLS
