/* A* path search over an unbounded grid of integer cells (y grows downwards).
   A search object serves one search and keeps its nodes until it is freed.
   The owner may supply the methods
     "movementcost" (search, node, x, y, direction) -> whole number, and
     "heuristiccost" (search, x, y) -> whole number
   (coordinates and direction passed as whole-number words, the low 32 bits of
   the result used); missing ones are replaced by the built-in costs: 10 per
   straight step, 14 per diagonal step, and 10 x the Manhattan distance.
   Directions: 0 (x-1,y-1), 1 (x,y-1), 2 (x+1,y-1), 3 (x+1,y), 4 (x+1,y+1),
   5 (x,y+1), 6 (x-1,y+1), 7 (x-1,y). */
#ifndef KIV_ASTAR_H
#define KIV_ASTAR_H

#include "kiv_object.h"

KIV_BEGIN_DECLS

typedef struct kiv_astar kiv_astar;

/* One visited cell. */
typedef struct kiv_astarnode {
    struct kiv_object ob;
    struct kiv_astarnode *parent; /* null for the start */
    kiv_int32 direction;          /* of the move that reached it */
    kiv_int32 x, y;
    kiv_int32 f; /* g + h */
    kiv_int32 g; /* cost from the start */
    kiv_int32 h; /* estimate to the goal */
} kiv_astarnode;

/* A new search (owner may be null) with a time limit in ms, or null. */
KIV_EXPORT kiv_astar *astar_new(void *owner, kiv_int32 timelimit);
/* Non-zero: only the four straight moves (1, 3, 5, 7); 0 (the start): all eight. */
KIV_EXPORT void astar_setstraightmoves(kiv_astar *x, kiv_int32 straight);
/* 0 when the goal was reached; -1 for no path, an exhausted time limit or a
   null search. */
KIV_EXPORT kiv_err astar_search(kiv_astar *x, kiv_int32 startx, kiv_int32 starty, kiv_int32 goalx,
                                kiv_int32 goaly);
/* The expanded (closed) or waiting (open) node of a cell, or null. */
KIV_EXPORT kiv_astarnode *astar_getclosednode(kiv_astar *x, kiv_int32 cx, kiv_int32 cy);
KIV_EXPORT kiv_astarnode *astar_getopennode(kiv_astar *x, kiv_int32 cx, kiv_int32 cy);
/* The path of the last successful search as count (x, y) pairs from start to
   goal in a new sysmem block: 0, or -1 (nothing allocated) for a null out
   parameter or without a closed goal node. */
KIV_EXPORT kiv_err astar_getpath(kiv_astar *x, kiv_int32 *count, kiv_int32 **pairs);
/* The free function of "astar": releases the nodes of the search. Free the
   search itself with object_free or freeobject. */
KIV_EXPORT void astar_free(kiv_astar *x);
/* Registers "astar" and "astarnode" in "nobox" (once; astar_new calls it). */
KIV_EXPORT void astar_initclass(void);

KIV_END_DECLS

#endif
