/* Multigraphs: directed graphs of nodes with numbered inputs and outputs,
   their dependency order, walks, and a scheduler that hands ready nodes to
   worker threads.

   An edge joins one output of one node to one input of another; several edges
   may join the same pair. The graph keeps its sources (in-degree 0) and sinks
   (out-degree 0) up to date, refuses edges that would close a cycle, and tells
   attached clients of every change with object_notify ("add" and "remove"
   with the node, "connect" with the new edge, "disconnect" with the edge just
   before it is freed).

   Graph operations take no lock of their own: one thread at a time changes a
   graph, and never while a scheduler pass or a walk runs. All four kinds are
   kernel objects in "nobox" ("graph", "multinode", "multiedge",
   "multigraph_scheduler"), freed with freeobject. */
#ifndef KIV_MULTIGRAPH_H
#define KIV_MULTIGRAPH_H

#include "kiv_linklist.h"
#include "kiv_object.h"
#include "kiv_systhread.h"

KIV_BEGIN_DECLS

/* How a node's or an edge's data is released when it is freed. */
enum {
    KIV_MG_DATA_KEEP = 1,    /* bit 0 or bit 1: not released */
    KIV_MG_DATA_NOTOBJ = 2,
    KIV_MG_DATA_SYSMEM = 4   /* else bit 2: sysmem_freeptr; else object_free */
};

/* Flags of multinode_iterfun. */
enum {
    KIV_MG_ITER_UPSTREAM = 1,  /* inputs and edge sources; else outputs and destinations */
    KIV_MG_ITER_EDGES = 2,     /* the function gets the edge, not a node */
    KIV_MG_ITER_DATA = 4,      /* the function gets the node's data */
    KIV_MG_ITER_ONCE = 8,      /* each item once */
    KIV_MG_ITER_BREAK = 16,    /* a non-zero result ends the loop over that node's edges */
    KIV_MG_ITER_SHALLOW = 32,  /* only the start node's direct neighbours */
    KIV_MG_ITER_SELF = 64      /* the start node itself first */
};

typedef struct kiv_multinode kiv_multinode;
typedef struct kiv_multiedge kiv_multiedge;

struct kiv_multinode {
    kiv_object ob;
    kiv_int32 flags;             /* how data is released (KIV_MG_DATA_*) */
    void *data;
    kiv_int32 numinputs;
    kiv_linklist **inputs;       /* per input: the edges ending there, in connection order */
    kiv_int32 indegree;
    kiv_int32 numoutputs;
    kiv_linklist **outputs;      /* per output: the edges starting there */
    kiv_int32 outdegree;
    kiv_int32 satisfied;         /* finished incoming edges of the current pass (atomic) */
};

struct kiv_multiedge {
    kiv_object ob;
    kiv_int32 flags;             /* how data is released (KIV_MG_DATA_*) */
    void *data;
    kiv_multinode *source;
    kiv_int32 outlet;
    kiv_multinode *destination;
    kiv_int32 inlet;
};

typedef struct kiv_multigraph {
    kiv_object ob;
    kiv_int32 flags;             /* stored, not read here */
    void *owner;                 /* stored, not read here */
    kiv_linklist *nodes;         /* in the order added; owns them */
    kiv_linklist *edges;         /* in the order connected; owns them */
    kiv_linklist *sources;       /* nodes with in-degree 0 */
    kiv_linklist *sinks;         /* nodes with out-degree 0 */
} kiv_multigraph;

typedef struct kiv_multigraph_scheduler {
    kiv_object ob;
    kiv_critical lock;           /* guards the lists and the counts */
    kiv_cond cond;
    kiv_multigraph *graph;
    kiv_linklist *pending;       /* not yet handed out this pass; null after a cycle */
    kiv_linklist *running;       /* handed out this pass, in that order */
    kiv_int32 active;            /* workers not waiting in acquire */
    kiv_int32 ready;             /* nodes that may be handed out now; -1 when the pass is over */
    kiv_int32 unreleased;        /* handed out this pass and not yet released */
} kiv_multigraph_scheduler;

/* Walk callback: an item (node, data or edge) and the caller's argument. */
typedef kiv_atom_long (*kiv_multigraph_iterfn)(void *item, void *arg);
/* Per-node function of the parallel iterator: the worker record, the node and
   the iterator's data. */
typedef void (*kiv_multigraph_nodefn)(void *worker, kiv_multinode *node, void *data);

typedef struct kiv_multigraph_parallel_iterator {
    void *task;                  /* the parallel task */
    kiv_multigraph_scheduler *scheduler;
    void *data;                  /* the iterator itself when none was given */
    kiv_multigraph_nodefn fn;
} kiv_multigraph_parallel_iterator;

/* ---- graphs ---- */

/* A new empty graph with the two values stored; null when memory fails. */
KIV_EXPORT kiv_multigraph *multigraph_new(void *owner, kiv_int32 flags);
/* Adds the node (and to the sources and sinks by its degrees); sends "add".
   The number of nodes, -1 for a null argument. */
KIV_EXPORT kiv_atom_long multigraph_add(kiv_multigraph *x, kiv_multinode *node);
/* Disconnects the node, takes it out of the graph unfreed (it is then the
   caller's) and sends "remove": the number of nodes left, -1 for a null argument. */
KIV_EXPORT kiv_atom_long multigraph_remove(kiv_multigraph *x, kiv_multinode *node);
/* Connects output to input: 0; -1 for a null argument, a refused edge, or when
   the edge would close a cycle (an edge from a node to itself is allowed). */
KIV_EXPORT kiv_err multigraph_connect(kiv_multigraph *x, kiv_multinode *source, kiv_int32 output,
                                      kiv_multinode *destination, kiv_int32 input, void *data,
                                      kiv_int32 flags);
/* As multigraph_connect without the cycle test; 0 doing nothing for a null
   argument, -1 when the edge is refused (indexes or ports). */
KIV_EXPORT kiv_err multigraph_connect_relaxed(kiv_multigraph *x, kiv_multinode *source, kiv_int32 output,
                                              kiv_multinode *destination, kiv_int32 input, void *data,
                                              kiv_int32 flags);
/* Removes and frees the first such edge: 0; -1 when there is none; 0 doing
   nothing for a null argument. */
KIV_EXPORT kiv_err multigraph_disconnect(kiv_multigraph *x, kiv_multinode *source, kiv_int32 output,
                                         kiv_multinode *destination, kiv_int32 input);
/* Disconnects every edge of the node, inputs first. 0. */
KIV_EXPORT kiv_err multigraph_disconnectnode(kiv_multigraph *x, kiv_multinode *node);
/* Every node after all nodes upstream of it, the sinks last: a new list that
   does not own its nodes. Null on a cycle, with the node where it was found
   in *cycle (when given; set to null first). */
KIV_EXPORT kiv_linklist *multigraph_dependency_chain(kiv_multigraph *x, kiv_multinode **cycle);

/* ---- nodes and edges ---- */

/* A node with its port lists (negative counts are 0); null when memory fails. */
KIV_EXPORT kiv_multinode *multinode_new(kiv_int32 inputs, kiv_int32 outputs, void *data, kiv_int32 flags);
/* Changes the port counts (negative counts are 0); dropped ports' lists are
   released without their edges, degrees stay. Always -1. */
KIV_EXPORT kiv_err multinode_resizeio(kiv_multinode *x, kiv_int32 inputs, kiv_int32 outputs);
/* An edge in both port lists with both degrees raised, or null. No graph bookkeeping. */
KIV_EXPORT kiv_multiedge *multinode_connect(kiv_multinode *source, kiv_int32 output, kiv_multinode *destination,
                                            kiv_int32 input, void *data, kiv_int32 flags);
/* Takes the first such edge out of both port lists, lowers both degrees and
   returns it unfreed; null when there is none. */
KIV_EXPORT kiv_multiedge *multinode_disconnect(kiv_multinode *source, kiv_int32 output,
                                               kiv_multinode *destination, kiv_int32 input);
/* The node's order: it and everything upstream, the node last; null on a cycle. */
KIV_EXPORT kiv_linklist *multinode_dependency_chain(kiv_multinode *x, kiv_multinode **cycle);
/* 1 when other is reached from x along outgoing edges, else 0 (x itself only
   through a path back to it). */
KIV_EXPORT kiv_atom_long multinode_hasdescendant(kiv_multinode *x, kiv_multinode *other);
/* Walks the graph from x, depth first, under KIV_MG_ITER_* flags, calling fn
   with each item and arg. Without KIV_MG_ITER_ONCE a walk around a cycle does
   not end. 0. */
KIV_EXPORT kiv_err multinode_iterfun(kiv_multinode *x, kiv_int32 flags, kiv_multigraph_iterfn fn, void *arg);

/* An edge in the source's output list and the destination's input list
   (degrees unchanged); null for null nodes, indexes outside the counts or
   missing port lists. */
KIV_EXPORT kiv_multiedge *multiedge_new(kiv_multinode *source, kiv_int32 output, kiv_multinode *destination,
                                        kiv_int32 input, void *data, kiv_int32 flags);
/* Takes the edge out of its port lists, except those of the node given as
   exception; the edge is not freed. */
KIV_EXPORT void multiedge_disconnect(kiv_multiedge *x, kiv_multinode *exception);

/* ---- the scheduler ---- */

/* A pass over the graph: every node pending in dependency order, the sources
   ready. On a cyclic graph there is no pending list and acquire gives nothing. */
KIV_EXPORT kiv_multigraph_scheduler *multigraph_scheduler_new(kiv_multigraph *graph);
/* The next node whose inputs have all finished, waiting while none is ready
   and a handed-out node may still make one ready; null when the pass is over. */
KIV_EXPORT kiv_multinode *multigraph_scheduler_acquire(kiv_multigraph_scheduler *x);
/* Reports the node finished: the number of nodes it made ready. */
KIV_EXPORT kiv_atom_long multigraph_scheduler_release(kiv_multigraph_scheduler *x, kiv_multinode *node);
/* Starts the next pass, handing out nodes in the order the last pass ran them. */
KIV_EXPORT void multigraph_scheduler_complete(kiv_multigraph_scheduler *x);

/* ---- the parallel iterator ---- */

/* Runs fn on every node of a pass on worker threads (count below 1: one per
   processor; at most 64). data null: the iterator is the data. Null when
   memory fails. */
KIV_EXPORT kiv_multigraph_parallel_iterator *multigraph_parallel_iterator_new(kiv_multigraph_scheduler *scheduler,
                                                                             void *data, kiv_multigraph_nodefn fn,
                                                                             kiv_int32 count, uint8_t priority);
KIV_EXPORT void multigraph_parallel_iterator_scheduler(kiv_multigraph_parallel_iterator *x,
                                                       kiv_multigraph_scheduler *scheduler);
KIV_EXPORT void multigraph_parallel_iterator_data(kiv_multigraph_parallel_iterator *x, void *data);
/* Runs the current pass and returns when every worker has finished; does
   nothing when nothing is ready or pending. 0; -1 when already running. */
KIV_EXPORT kiv_err multigraph_parallel_iterator_execute(kiv_multigraph_parallel_iterator *x);
/* Each worker's body: acquire, fn, release, until acquire gives nothing. */
KIV_EXPORT void multigraph_parallel_iterator_workerproc(void *worker);
KIV_EXPORT void multigraph_parallel_iterator_free(kiv_multigraph_parallel_iterator *x);

/* Class-init of the four classes (run by kernel start-up). */
KIV_EXPORT kiv_err multigraph_classinit(void);

KIV_END_DECLS

#endif
