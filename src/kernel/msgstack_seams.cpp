// Stand-in for the attributes of "msg_stack_node" (read-only, style "symbol"):
// "classsym" ("Target Class"), "messagesym" ("Message Name"), "arguments"
// ("Message Arguments"), "patchersym" ("Patcher Name"), "breakpoint"
// ("Watchpoint Number"), "senderclasssym" ("Sender Class"). They are added
// when attribute objects can be made from here.
#include "kernel/msgstack_private.h"

void kiv_msgstack_node_attributes_seam(kiv_class *)
{
}
