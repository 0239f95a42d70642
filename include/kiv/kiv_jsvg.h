/* SVG images: vector pictures parsed once and drawn into contexts at any size,
   a cache of pictures by file name, and colour remaps that make recoloured
   copies of a picture.

   Documents are read as untrusted: entity declarations and elements nested
   deeper than 256 are refused; an embedded image is kept only as PNG or
   JPEG data inside the document (never a file or address it names), at most
   4096 pixels a side; links that loop back on themselves are dropped.

   Threads: jsvg_create_from_file and jsvg_destroy take the toolkit's
   message-thread lock, so they may be called from any thread while the main
   thread runs the toolkit's loop (never from a thread the main thread is
   waiting for). Every other call, the cache included, is for the main
   thread; drawing is for the thread that paints. */
#ifndef KIV_JSVG_H
#define KIV_JSVG_H

#include "kiv_jgraphics.h"

KIV_BEGIN_DECLS

typedef struct kiv_jsvg kiv_jsvg;
typedef struct kiv_jsvg_remap kiv_jsvg_remap;

/* A picture from a file in a folder (path id); a file of a collective
   (path id above 0) is read from a temporary copy. NULL when the file cannot
   be read or is no XML; XML that is no SVG drawing gives a picture that draws
   nothing. */
KIV_EXPORT kiv_jsvg *jsvg_create_from_file(const char *filename, short path);
/* A picture from XML text; NULL when the text is no XML. */
KIV_EXPORT kiv_jsvg *jsvg_create_from_xmlstring(const char *xml);
/* A picture from a module's named resource; NULL for no module or resource. */
KIV_EXPORT kiv_jsvg *jsvg_create_from_resource(const void *module, const char *name);
/* The cached picture of the file name, read along the search path on first
   use; *image is left as it is when there is none. Cached pictures belong to
   the cache: never destroy them. */
KIV_EXPORT void jsvg_load_cached(kiv_symbol *name, kiv_jsvg **image);
/* NULL is ignored. */
KIV_EXPORT void jsvg_destroy(kiv_jsvg *image);
/* The right and bottom edges of the drawing (0 x 0 for none). */
KIV_EXPORT void jsvg_get_size(kiv_jsvg *image, double *width, double *height);
/* Draws the picture at its own coordinates through the context's matrix. */
KIV_EXPORT void jsvg_render(kiv_jsvg *image, kiv_jgraphics *g);
/* Draws the picture scaled uniformly and centred to fit the rectangle (in
   path coordinates: the user matrix is not applied), at opacity. Flag 2 fits
   a picture's own content area and clips to it. Nothing for a width or
   height of 0. */
KIV_EXPORT void jgraphics_draw_jsvg(kiv_jgraphics *g, kiv_jsvg *image, const kiv_rect *rect, kiv_int32 flags,
                                    double opacity);

/* A remap of the picture's colours (the picture must outlive it). */
KIV_EXPORT kiv_jsvg_remap *jsvg_remap_create(kiv_jsvg *image);
/* Every plain fill and stroke of colour from becomes to (a second pair for
   the same colour replaces the first). */
KIV_EXPORT void jsvg_remap_addcolor(kiv_jsvg_remap *remap, const kiv_jrgba *from, const kiv_jrgba *to);
/* Every plain fill and stroke that is not fully transparent becomes color. */
KIV_EXPORT void jsvg_remap_addsinglecolor(kiv_jsvg_remap *remap, const kiv_jrgba *color);
/* A new recoloured copy of the picture into *image (the caller destroys it). */
KIV_EXPORT void jsvg_remap_perform(kiv_jsvg_remap *remap, kiv_jsvg **image);
KIV_EXPORT void jsvg_remap_destroy(kiv_jsvg_remap *remap);

KIV_END_DECLS

#endif
