// Start-up step of the message-flow layer: outlets, inlets, event contexts,
// message stacks and the trigger and unpack boxes.
#include "kernel/flow/eventcontext_seams.h"
#include "kernel/flow/msgstack_private.h"
#include "kernel/flow/outlet_objects.h"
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
    // The built-in boxes of this layer.
    if (kiv_err e = trigger_classinit())
        err = e;
    if (kiv_err e = unpack_classinit())
        err = e;
    return err;
}
