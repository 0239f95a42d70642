/* The patcher's colours: the colour attributes of the patcher class, their
   document keys, and the default style's colours as a dictionary or from the
   "styledefaults" of an interface definition. */
#ifndef KIV_STYLECOLORS_H
#define KIV_STYLECOLORS_H

#include "kiv_class.h"
#include "kiv_dictionary.h"

KIV_BEGIN_DECLS

/* Adds the patcher's colour attributes (each styled) and "textjustification",
   and makes the font attributes styled. Called once by the patcher class. */
KIV_EXPORT void jpatcher_addcolorattrs(kiv_class *c);
/* Setter of "patchlinecolor": stores the colour and tells the views that
   every cord changed. 0. */
KIV_EXPORT kiv_err jpatcher_setpatchlinecolor(void *patcher, void *attr, kiv_atom_long argc, kiv_atom *argv);
/* Reads the colours of a patcher document ("default_bgcolor" is the object
   background; the "bgfillcolor_" keys the background gradient). */
KIV_EXPORT void jpatcher_readcolors(void *patcher, kiv_dictionary *d);
/* Writes the patcher's own colours: "locked_bgcolor" under "bgcolor", the
   object background under "default_bgcolor", an own gradient as
   "bgfillcolor_" keys. Inherited colours are not written. */
KIV_EXPORT void jpatcher_writecolors(void *patcher, kiv_dictionary *d);
/* Appends the default style's colours under their own names, then its
   gradient as "bgfillcolor_" keys. */
KIV_EXPORT void style_appenddefaultcolors(kiv_dictionary *d);
/* Sets the default style's colours and gradient from a "styledefaults"
   dictionary (colours under their names, the gradient as "bgfillcolor_" keys). */
KIV_EXPORT void fill_fromlegacykeys(kiv_dictionary *d);
/* Sets the default style's value of the attribute from the dictionary's atoms
   under its name, when there are any. */
KIV_EXPORT void style_default_setfromdictionary(kiv_dictionary *d, kiv_symbol *attrname);

KIV_END_DECLS

#endif
