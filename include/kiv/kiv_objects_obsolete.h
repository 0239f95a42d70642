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

/* The offscreen bitmaps of the old drawing interface: each posts
   "<name>: not supported" as an internal error and does nothing else. */
KIV_EXPORT void *off_new(void *owner);
KIV_EXPORT void off_free(void *offscreen);
KIV_EXPORT void off_copy(void *offscreen);
KIV_EXPORT void off_copyrect(void *offscreen, void *from, void *to);
KIV_EXPORT void off_tooff(void *offscreen, void *from, void *to);
KIV_EXPORT void off_maxrect(void *offscreen, void *rect);
KIV_EXPORT void off_size(void *offscreen, void *rect);

KIV_END_DECLS

#endif
