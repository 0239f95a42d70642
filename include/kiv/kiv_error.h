/* The error relay: objects that subscribe get every error that is posted
   (object_error, error), as the message "error" followed by "<sender name>:"
   (when there is a sender) and the text's atoms. The box class "error" is the
   built-in subscriber. */
#ifndef KIV_ERROR_H
#define KIV_ERROR_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

/* Adds x at the end of the subscribers (twice subscribed, twice called): the
   new number of subscribers, or -1 when x is not a live object. */
KIV_EXPORT kiv_atom_long error_subscribe(void *x);
/* Removes the first entry of x; nothing when there is none. */
KIV_EXPORT void error_unsubscribe(void *x);
/* Parses text into at most 257 atoms (the sender's "name:" first when x is
   given; the name is what x answers to "postname", else its class name) and
   sends them with the selector ("error", or "postname" for forwarded posts)
   to each live subscriber in order, on the calling thread. */
KIV_EXPORT void error_relay(void *x, void *unused, kiv_symbol *selector, const char *text);

KIV_END_DECLS

#endif
