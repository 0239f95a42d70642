/* Two-key map: a one-to-one association searched from either side. Keys are
   plain pointers (symbols or objects) that the map never frees. Each key is
   in at most one pair: adding a pair first removes any pair holding either key. */
#ifndef KIV_QUICKMAP_H
#define KIV_QUICKMAP_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

typedef struct kiv_quickmap kiv_quickmap;

/* A new empty map, or null when memory fails. Freed with freeobject. */
KIV_EXPORT kiv_quickmap *quickmap_new(void);
/* Adds key1 <-> key2: 0, -1 for a null map, -4 when memory fails. */
KIV_EXPORT kiv_err quickmap_add(kiv_quickmap *x, void *key1, void *key2);
/* Removes the pair key1 <-> key2: 0, -1 when that pair is not in the map (the
   map is then unchanged). */
KIV_EXPORT kiv_err quickmap_drop(kiv_quickmap *x, void *key1, void *key2);
/* 0 and the partner key, or -1 with null when absent. */
KIV_EXPORT kiv_err quickmap_lookup_key1(kiv_quickmap *x, void *key1, void **key2);
KIV_EXPORT kiv_err quickmap_lookup_key2(kiv_quickmap *x, void *key2, void **key1);
/* Read-only setting of both tables (see linklist_readonly). */
KIV_EXPORT void quickmap_readonly(kiv_quickmap *x, kiv_atom_long ro);

KIV_END_DECLS

#endif
