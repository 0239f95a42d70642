/* The floor of a message hop: a chain of nodes, each calling the next through
   a function pointer, with the send living in a shared library of its own (as
   outlet_float lives in the kernel library). Both the send and the nodes
   return a result, as outlet_float and methods do, so every hop is a real
   call and return (not a jump). */
#ifndef KIV_BENCH_BARE_CHAIN_H
#define KIV_BENCH_BARE_CHAIN_H

#ifdef __cplusplus
extern "C" {
#endif

struct bare_node;
typedef void *(*bare_fn)(struct bare_node *node, double value);

struct bare_node {
    bare_fn fn;             /* the node's own method */
    struct bare_node *next; /* the receiver of its one connection, or null */
};

/* Calls the receiver's method with the value; 1 after the call, 0 for a null
   receiver. */
void *bare_send(struct bare_node *receiver, double value);

#ifdef __cplusplus
}
#endif

#endif
