/* Registration, attachment and notification.

   Any kernel object can be registered under a name in a name space; other
   objects find it by (name space, name), attach to it as clients and receive
   what it sends with object_notify through their "notify" method:
   notify(client, sender's registered name, message, sender, data).
   A client may subscribe to a name before anything is registered under it. */
#ifndef KIV_NOTIFY_H
#define KIV_NOTIFY_H

#include "kiv_obex.h"

KIV_BEGIN_DECLS

/* The registered object (possibly another one than x), or null. A null name
   space is "nobox", a null name a fresh unique name; the empty name
   unregisters x and returns it. */
KIV_EXPORT void *object_register(kiv_symbol *name_space, kiv_symbol *name, void *x);
/* 0 when the registration ended or there was none; -1 when still held. */
KIV_EXPORT kiv_err object_unregister(void *x);
/* The name used: name when free, else the first free "base[n]". */
KIV_EXPORT kiv_symbol *object_register_unique(kiv_symbol *name_space, kiv_symbol *name, void *x);
KIV_EXPORT void *object_findregistered(kiv_symbol *name_space, kiv_symbol *name);
KIV_EXPORT void *object_findregistered_imp(kiv_symbol *name_space, kiv_symbol *name);
KIV_EXPORT kiv_err object_findregisteredbyptr(kiv_symbol **name_space, kiv_symbol **name, void *x);
/* "obj:<name space>:<name>" when registered, else null. */
KIV_EXPORT kiv_symbol *object_registered_refsym(kiv_symbol *name_space, kiv_symbol *name);
/* The registered names (a new array the caller frees with sysmem_freeptr). */
KIV_EXPORT kiv_err object_register_getnames(kiv_symbol *name_space, kiv_atom_long *count, kiv_symbol ***names);
/* The name table of a name space: never made by the lookup, made by _get. */
KIV_EXPORT void *reg_object_namespace_lookup(kiv_symbol *name_space);
KIV_EXPORT void *reg_object_namespace_get(kiv_symbol *name_space);
KIV_EXPORT kiv_symbol *symbol_unique(void);

/* Retain counts: object_retain adds 1 (0, or -1 without obex); object_release
   is freeobject, which frees only when the count drops below 1. */
KIV_EXPORT kiv_err object_retain(void *x);
KIV_EXPORT kiv_err object_release(void *x);

KIV_EXPORT void *object_attach(kiv_symbol *name_space, kiv_symbol *name, void *client);
KIV_EXPORT kiv_err object_detach(kiv_symbol *name_space, kiv_symbol *name, void *client);
KIV_EXPORT kiv_err object_attach_byptr(void *client, void *registered);
KIV_EXPORT kiv_err object_attach_byptr_register(void *client, void *registered, kiv_symbol *name_space);
KIV_EXPORT kiv_err object_detach_byptr(void *client, void *registered);

KIV_EXPORT void *object_subscribe(kiv_symbol *name_space, kiv_symbol *name, kiv_symbol *classname, void *client);
KIV_EXPORT kiv_err object_unsubscribe(kiv_symbol *name_space, kiv_symbol *name, kiv_symbol *classname, void *client);

/* 0; -1 for a null or invalid sender. */
KIV_EXPORT kiv_err object_notify(void *x, kiv_symbol *message, void *data);

KIV_END_DECLS

#endif
