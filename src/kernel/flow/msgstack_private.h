// Kernel-internal view of the message stacks.
#pragma once

#include <kiv/kiv_msgstack.h>
#include <kiv/kiv_systhread.h>

#include "kernel/objects/class_private.h"

struct msg_stack_node {
    kiv_object ob;
    msg_stack_node *prev; // toward the base
    msg_stack_node *next; // toward the top
    kiv_symbol *selector;
    kiv_int32 argc;       // at most 256
    kiv_atom *argv;       // sysmem copy
    void *source;
    void *destination;    // an inlet record's owner
    kiv_int32 outlet;
    kiv_int32 inlet;
    kiv_class *dstclass;
    kiv_uint32 watchpoint;
    double start, end;
};

struct msg_stack {
    kiv_object ob;
    kiv_uint32 threadid;
    kiv_uint32 clients;
    msg_stack_node *base;
    msg_stack_node *top;
    kiv_critical lock;
};

// The three classes (made at start-up).
kiv_err msg_stack_classinit();
kiv_class *msg_stack_node_class();

// The read-only attributes of "msg_stack_node".
void msg_stack_node_attributes(kiv_class *c);
