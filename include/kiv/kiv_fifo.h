/* A most-recent-first list of at most a fixed number of items (in practice
   symbols), compared by pointer. Free a fifo with freeobject. */
#ifndef KIV_FIFO_H
#define KIV_FIFO_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

typedef struct kiv_fifo kiv_fifo;

/* Flags of fifo_pushatoms. */
enum {
    KIV_FIFO_TOUCH = 2,   /* move items already present to the front, no duplicates */
    KIV_FIFO_FORWARD = 4  /* take the atoms first to last (the list then begins with the last) */
};

/* A new empty fifo keeping at most capacity items, or null. */
KIV_EXPORT kiv_fifo *fifo_new(kiv_int32 capacity);
/* Puts the item first: the item that fell off the end, or null. */
KIV_EXPORT void *fifo_push(kiv_fifo *x, void *item);
/* Moves the item to the front (pushing it when absent): null when it was
   already first, else what fifo_push returns. */
KIV_EXPORT void *fifo_touch(kiv_fifo *x, void *item);
/* Pushes one symbol per atom (symbol atoms, the text of string objects, else
   the empty symbol); by default the list then begins with the atoms in their
   order. */
KIV_EXPORT void fifo_pushatoms(kiv_fifo *x, kiv_atom_long count, const kiv_atom *atoms, kiv_int32 flags);
/* A new sysmem array of one symbol atom per item, in list order, and its
   count; an empty fifo leaves both out values unchanged. */
KIV_EXPORT void fifo_getatoms(kiv_fifo *x, kiv_atom_long *count, kiv_atom **atoms);
/* A new sysmem array of the items in list order and its count (0 and null
   when empty). */
KIV_EXPORT void fifo_getarray(kiv_fifo *x, kiv_atom_long *count, void ***array);
/* 1 when the item is in the list, else 0. */
KIV_EXPORT kiv_int32 fifo_contains(kiv_fifo *x, void *item);
/* Empties the fifo. */
KIV_EXPORT void fifo_clear(kiv_fifo *x);
/* The class's free function (freeobject calls it). */
KIV_EXPORT void fifo_free(kiv_fifo *x);
/* Registers "fifo" in "nobox" (once; fifo_new calls it). */
KIV_EXPORT void fifo_initclass(void);

KIV_END_DECLS

#endif
