/* Global symbols: an object publishes itself under a name for its class;
   others reference the name (before or after it is bound) and are told of
   binding changes with "globalsymbol_binding" and "globalsymbol_unbinding". */
#ifndef KIV_GLOBALSYMBOL_H
#define KIV_GLOBALSYMBOL_H

#include "kiv_object.h"

KIV_BEGIN_DECLS

/* The object bound to (name, classname), or null; client is attached. */
KIV_EXPORT void *globalsymbol_reference(void *client, const char *name, const char *classname);
KIV_EXPORT void globalsymbol_dereference(void *client, const char *name, const char *classname);
/* 0, or -1 (empty name, or the name bound for another class). */
KIV_EXPORT kiv_err globalsymbol_bind(void *x, const char *name, kiv_atom_long flags);
KIV_EXPORT void globalsymbol_unbind(void *x, const char *name, kiv_atom_long flags);
KIV_EXPORT void globalsymbol_notify(void *x, const char *name, kiv_symbol *message, void *data);

KIV_END_DECLS

#endif
