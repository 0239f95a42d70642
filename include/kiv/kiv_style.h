/* Styled attributes: class attributes whose value an object may hold itself
   or inherit. Each object that takes part keeps a table ("inheritab", in its
   extension store) of the attributes that hold their own value; setting an
   inherited attribute to something other than what it inherits makes it the
   object's own. Reading follows the object's own value until styles exist
   to inherit from. */
#ifndef KIV_STYLE_H
#define KIV_STYLE_H

#include "kiv_class.h"

KIV_BEGIN_DECLS

/* Adds "style" and "parentstyle" to the class. 0. */
KIV_EXPORT kiv_err class_addstyleattr(kiv_class *c);
/* Makes the class attribute styled (its setter then records own values). 0,
   or -1 when the class has no such attribute. */
KIV_EXPORT kiv_err class_attr_setstyle(kiv_class *c, const char *attrname);
/* inherited non-zero clears the own-value flag, 0 sets it; with notify the
   object's clients hear "attr_modified". 0, or -1. */
KIV_EXPORT kiv_err object_attr_setinherited(void *x, kiv_symbol *attrname, kiv_atom_long inherited,
                                            kiv_atom_long notify);
/* 1 when the attribute does not hold its own value. */
KIV_EXPORT kiv_atom_long object_attr_getinherited(void *x, kiv_symbol *attrname);
/* The flags word of the attribute (bit 0: the object's own value). */
KIV_EXPORT kiv_atom_long style_attr_lookup(void *x, kiv_symbol *attrname);
KIV_EXPORT void style_attr_setinherited_internal(void *x, kiv_symbol *attrname, void *value, kiv_atom_long local,
                                                 kiv_atom_long notify);
/* 1 when the attribute object was made styled. */
KIV_EXPORT kiv_atom_long class_attr_isstyled(void *attr);
/* 0 for "style" and "parentstyle", else class_attr_isstyled of the object's attribute. */
KIV_EXPORT kiv_atom_long object_attr_isstyled(void *x, kiv_symbol *attrname);
/* 1 when the object has its table and no attribute but "style" and
   "parentstyle" holds its own value. */
KIV_EXPORT kiv_atom_long style_object_noneinherited(void *x);

KIV_END_DECLS

#endif
