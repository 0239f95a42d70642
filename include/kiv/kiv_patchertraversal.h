/* Box-kind tests, walking patchers and subpatchers, asking a generic object
   box whether its object understands a message, and folder tests. */
#ifndef KIV_PATCHERTRAVERSAL_H
#define KIV_PATCHERTRAVERSAL_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

/* 1 when x's class is "jpatcher" / "bpatcher" / "newobj"; 0 for null. */
KIV_EXPORT int ispatcher(void *x);
KIV_EXPORT int isbpatcher(void *x);
KIV_EXPORT int isnewex(void *x);
/* Does nothing. */
KIV_EXPORT void helpstring(void *x, char *s);

/* x's subpatcher number *index (then *index is incremented); 0 when x has no
   "subpatcher" method or it answers no object. */
KIV_EXPORT void *object_subpatcher(void *x, kiv_atom_long *index, void *arg);
/* Visits the patchers of all windows, sending each unvisited subpatcher
   "traverseunique" with fn and arg. */
typedef kiv_atom_long (*kiv_patcher_eachfn)(void *patcher, void *arg);
KIV_EXPORT void patcher_eachdo(kiv_patcher_eachfn fn, void *arg);
/* For a generic object box: whether its object understands the selector
   (the low 16 bits set) or not (0). */
KIV_EXPORT short newex_knows(void *box, kiv_symbol *selector);
/* The object bound to "#PO" (unbound then), or a new "jpatcher" with that rectangle. */
KIV_EXPORT void *patcher_newwithrect(double left, double top, double right, double bottom);

/* 1 when the folder and its subfolders hold nothing but names starting with
   "."; a symbolic link always counts as a file and is never followed. */
KIV_EXPORT int path_folder_isempty(short path);

KIV_END_DECLS

#endif
