/* The bare send of the hop-chain benchmark's peer: one indirect call. */
#include "bare_chain.h"

void *bare_send(struct bare_node *receiver, double value)
{
    if (!receiver)
        return 0;
    receiver->fn(receiver, value);
    return (void *)1;
}
