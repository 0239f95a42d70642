/* Patcher domains: the toolkit for families of classes that live in their own
   class registry: class set-up, and the inlets and outlets of domain objects
   kept in null-terminated arrays (entry 0 the leftmost outlet, or the proxy
   of the highest inlet). */
#ifndef KIV_PATCHERDOMAIN_H
#define KIV_PATCHERDOMAIN_H

#include "kiv_class.h"

KIV_BEGIN_DECLS

/* Registers c in the registry with its box bit cleared meanwhile: 0. */
KIV_EXPORT kiv_err patcherdomain_class_register(kiv_symbol *registry, kiv_class *c);
/* Makes the registry's class factory (when arg is not 0) and copies "newobj"
   and "comment" from "box" when the registry has no "newobj". Returns the
   registry's "newobj" class when it already had one, else the result code of
   the last copy (0 after a copy that worked), as a pointer-size value. */
KIV_EXPORT void *patcherdomain_namespace_init(kiv_symbol *registry, void *arg);

/* n outlets (outlet_new order); entry 0 is the leftmost. n < 1 stores null. */
KIV_EXPORT void patcherdomain_makeoutlets(void *x, kiv_atom_long n, void ***array, const char *type_name);
KIV_EXPORT void patcherdomain_outlets_resize(void *x, kiv_atom_long newcount, void ***array,
                                             kiv_atom_long oldcount, const char *type_name);
/* Frees the array only. */
KIV_EXPORT void patcherdomain_freeoutlets(void *x, void **array);

/* Proxies for inlets n-1 down to 1, each the destination of a record at the
   head of x's chain; entry 0 holds the proxy of inlet n-1. Each proxy notes
   in *location (when given) the inlet a message came through, as proxy_new
   does. n < 2 stores null. */
KIV_EXPORT void patcherdomain_makeinlets(void *x, kiv_atom_long n, void ***array, kiv_int32 *location);
/* Keeps the order of makeinlets: growing puts the new proxies (the highest
   numbers) at the front and appends their records to the chain; shrinking
   deletes the proxies with the highest numbers. */
KIV_EXPORT void patcherdomain_inlets_resize(void *x, kiv_atom_long newcount, void ***array, kiv_atom_long oldcount);
/* Frees every proxy, then the array. */
KIV_EXPORT void patcherdomain_freeinlets(void *x, void **array);

/* ---- the domain graph (one per patcher and name) ---- */

struct kiv_multinode;
struct kiv_multigraph;
/* A node with x as its data, added to the graph registered for x's patcher
   under name (made when missing); the graph is stored in *graph. */
KIV_EXPORT struct kiv_multinode *patcherdomain_node_new(void *x, kiv_symbol *name, kiv_int32 inputs,
                                                        kiv_int32 outputs, struct kiv_multigraph **graph);
/* Removes and frees the node; the graph goes with its last node. */
KIV_EXPORT void patcherdomain_node_free(void *x, kiv_symbol *name, struct kiv_multinode *node);
/* 1 unless the cord would close a cycle (0 also when a node is missing). */
KIV_EXPORT kiv_atom_long patcherdomain_simple_connectionaccept(void *source, void *destination,
                                                               kiv_atom_long outlet, kiv_atom_long inlet);
/* Mirrors a cord change (action 0 removed, 1 made, 2 moved) into the graph:
   0, or the refused connection's result. */
KIV_EXPORT kiv_atom_long patcherdomain_simple_patchlineupdate(void *x, void *line, kiv_atom_long action,
                                                              void *source, kiv_atom_long outlet,
                                                              void *destination, kiv_atom_long inlet);

KIV_END_DECLS

#endif
