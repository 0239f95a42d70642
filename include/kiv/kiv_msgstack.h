/* Message stacks: per thread, a "msg_stack" object holding one
   "msg_stack_node" per message in flight, for tools that inspect running
   patchers. Nothing pushes nodes here, so every stack stays empty. */
#ifndef KIV_MSGSTACK_H
#define KIV_MSGSTACK_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

/* The calling thread's stack, made and registered (name space "stack") on
   first request. */
KIV_EXPORT void *msg_stack_current(void);
/* Nodes on the calling thread's stack. */
KIV_EXPORT kiv_atom_long msg_stack_depth(void);
/* 1 when object is the source of the base node or the destination of any
   node of the calling thread's stack. */
KIV_EXPORT int msg_stack_hasobject(void *object);

KIV_END_DECLS

#endif
