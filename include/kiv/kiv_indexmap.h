/* Indexed map: an ordered collection of item pointers that answers in
   constant time which item stands at a position and where an item stands.
   Every operation runs under the map's own critical section. The map never
   frees its items; an item occurs at most once. */
#ifndef KIV_INDEXMAP_H
#define KIV_INDEXMAP_H

#include "kiv_linklist.h"

KIV_BEGIN_DECLS

typedef struct kiv_indexmap kiv_indexmap;

/* A new empty map, or null when memory fails. Freed with freeobject. */
KIV_EXPORT kiv_indexmap *indexmap_new(void);
/* Removes every item. */
KIV_EXPORT void indexmap_clear(kiv_indexmap *x);
/* Appends the item: 0; -1 when it is already in the map (nothing changes) or
   the map is null; -4 when memory fails. */
KIV_EXPORT kiv_err indexmap_append(kiv_indexmap *x, void *item);
/* Inserts the item at the index (a negative index inserts at the front, one
   past the count appends); results as indexmap_append. */
KIV_EXPORT kiv_err indexmap_insert(kiv_indexmap *x, kiv_atom_long index, void *item);
/* 0, or -1 when the item is not in the map. */
KIV_EXPORT kiv_err indexmap_delete(kiv_indexmap *x, void *item);
/* Removes each listed item that is in the map, in one pass. 0. */
KIV_EXPORT kiv_err indexmap_deletemultiple(kiv_indexmap *x, kiv_atom_long count, void **items);
/* Stable sort of the items (see linklist_sort for the comparison's sense). */
KIV_EXPORT void indexmap_sort(kiv_indexmap *x, kiv_linklist_cmpfn cmpfn);
KIV_EXPORT kiv_atom_long indexmap_getsize(kiv_indexmap *x);
/* 0 and the item's position, or -1 when absent. */
KIV_EXPORT kiv_err indexmap_getindex(kiv_indexmap *x, void *item, kiv_atom_long *index);
/* The item at the position, null outside the map. */
KIV_EXPORT void *indexmap_getitem(kiv_indexmap *x, kiv_atom_long index);

KIV_END_DECLS

#endif
