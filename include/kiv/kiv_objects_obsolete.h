/* Functions of the old patcher-box and text-editor interface, kept so that
   old externals link: each posts that it is no longer supported. */
#ifndef KIV_OBJECTS_OBSOLETE_H
#define KIV_OBJECTS_OBSOLETE_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

/* Null. */
KIV_EXPORT void *patchbox(void *patcher);
KIV_EXPORT void *ed_new(void *owner);
KIV_EXPORT void ed_vis(void *editor);
KIV_EXPORT void ed_settext(void *editor, char **text, kiv_atom_long size);

KIV_END_DECLS

#endif
