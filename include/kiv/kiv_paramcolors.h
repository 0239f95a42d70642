/* The 42 named interface colours of parameter objects, their current values
   (a host may replace them) and named defaults: class attributes whose
   default colour is one of these names and follows it when it changes. */
#ifndef KIV_PARAMCOLORS_H
#define KIV_PARAMCOLORS_H

#include "kiv_class.h"
#include "kiv_geometry.h"

KIV_BEGIN_DECLS

/* 42. */
KIV_EXPORT kiv_atom_long live_default_color_count(void);
/* Entry i's default colour; all zero outside 0 to 41. */
KIV_EXPORT void live_default_color_rgba(kiv_jrgba *out, kiv_atom_long i);
/* Entry i's name; the empty symbol outside 0 to 41. */
KIV_EXPORT kiv_symbol *live_default_color_symbol(kiv_atom_long i);
/* Entry i's four values as text ("%0.6f %0.6f %0.6f %0.6f"); "" outside 0 to 41. */
KIV_EXPORT const char *live_default_color_rgbastring(kiv_atom_long i);
/* The current colour of a palette name (its default when never changed): 0;
   -1 for a name outside the palette, with only out's alpha set to 1. */
KIV_EXPORT kiv_err object_parameter_color_get(void *x, kiv_symbol *name, kiv_jrgba *out);
/* Every current colour and every named default back to the palette's defaults. */
KIV_EXPORT void param_global_initializecolors(void);
/* Binds a class attribute's default to a palette colour (flags 0). */
KIV_EXPORT void class_parameter_register_default_color(kiv_class *c, kiv_symbol *attr, kiv_symbol *colorname);
/* Binds a class attribute's default to a palette colour; flag 1 keeps it in
   the style "param_global_style" instead of the object defaults. */
KIV_EXPORT void class_register_nameddefault(kiv_class *c, kiv_symbol *attr, kiv_symbol *colorname,
                                            kiv_atom_long flags);
/* Frees the tables (at shutdown). */
KIV_EXPORT void param_global_shutdown(void);

KIV_END_DECLS

#endif
