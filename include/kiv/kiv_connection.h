/* Named connections of the old object interface: a server and any number of
   clients meet under a name. Clients form a chain through a link field of
   their own; the next-client function gives the client after a given one and
   the address of the given client's link field. */
#ifndef KIV_CONNECTION_H
#define KIV_CONNECTION_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

typedef void *(*kiv_connection_nextfn)(void *client, void ***link);

/* connection_client's answer when the attached server is of another class. */
#define KIV_CONNECTION_MISMATCH ((void *)(intptr_t)-1)

/* Attaches the client under the name: the server (null while there is none),
   or KIV_CONNECTION_MISMATCH (nothing changed) when the attached server's
   class name is not servername. */
KIV_EXPORT void *connection_client(void *client, kiv_symbol *name, kiv_symbol *servername,
                                   kiv_connection_nextfn next);
/* Attaches the server under the name; clients get "freeserver" for an earlier
   server, then "newserver" (method (client, server, arg), arg 0). */
KIV_EXPORT void connection_server(void *server, kiv_symbol *name);
/* Sends selector (client, server, arg) to every client when server is the
   name's server; otherwise nothing. */
KIV_EXPORT void connection_send(void *server, kiv_symbol *name, kiv_symbol *selector, void *arg);
/* Detaches a client, or the server (clients then get "freeserver"). */
KIV_EXPORT void connection_delete(void *object, kiv_symbol *name);

/* Moves the mouse pointer to the screen point (high 16 bits x, low 16 y). */
KIV_EXPORT void movecursor(kiv_int32 packed);
/* Sets no cursor; posts that cursors 1-10 are not supported. */
KIV_EXPORT void wind_setcursor(kiv_int32 cursor);

KIV_END_DECLS

#endif
