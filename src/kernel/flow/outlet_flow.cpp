// Start-up step of the message-flow layer: outlets, inlets, event contexts
// and message stacks (the boxes built on them join the step: kernel/hooks.h).
#include "kernel/flow/eventcontext_seams.h"
#include "kernel/flow/msgstack_private.h"
#include "kernel/flow/outlet_private.h"

kiv_err kiv_flow_init()
{
    kiv_err err = outlet_init();
    if (!inlet_class())
        err = KIV_ERR_GENERIC;
    if (kiv_err e = eventreporter_classinit())
        err = e;
    if (kiv_err e = msg_stack_classinit())
        err = e;
    return err;
}
