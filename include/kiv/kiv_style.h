/* Styles and styled attributes.

   A styled attribute is a class attribute (a colour, a fill, a font setting)
   whose value an object may hold itself or inherit. Each object that takes
   part keeps a table ("inheritab", in its extension store) of the attributes
   that hold their own value. Reading an inherited attribute walks from the
   object to its style and that style's parents; an object without a style
   goes on to its patcher (the patcher's own value, its style and parents),
   then to the patcher's style-override object or the default style "global".
   Setting an inherited attribute to something other than what it inherits
   makes it the object's own.

   A style is a named set of values (class "style"): stored under "default",
   or per class name in a multi-class style. Styles live in tables: one per
   patcher, the library, the factory styles and the hidden factory styles.

   Reads run in the calling thread; writes of styled attributes always run on
   the main thread (a write from another thread is queued there). Styles and
   tables are changed on the main thread only. */
#ifndef KIV_STYLE_H
#define KIV_STYLE_H

#include "kiv_class.h"
#include "kiv_dictionary.h"

KIV_BEGIN_DECLS

typedef struct kiv_style kiv_style;

/* ---- class side ---- */

/* Adds "style" and "parentstyle" to the class, and its style methods. 0. */
KIV_EXPORT kiv_err class_addstyleattr(kiv_class *c);
/* Makes the class attribute styled: its own accessors are kept as the
   attribute-attributes "get" and "set", the styled ones take their place.
   0, or -1 when the class has no such attribute. */
KIV_EXPORT kiv_err class_attr_setstyle(kiv_class *c, const char *attrname);
/* Styles keep the attribute's value under mapname while the object inherits it. */
KIV_EXPORT kiv_err class_attr_stylemap(kiv_class *c, const char *attrname, const char *mapname);
/* Adds attrname, an attribute that reads and writes the attribute aliasof;
   with legacy non-zero it is marked "aliaslegacy". */
KIV_EXPORT kiv_err class_attr_style_alias(kiv_class *c, const char *aliasof, const char *attrname,
                                          kiv_atom_long legacy);

/* ---- object side ---- */

/* The attribute's "stylemap" name, or NULL. */
KIV_EXPORT kiv_symbol *object_attr_stylemapname(void *x, kiv_symbol *attrname);
/* The attribute recorded for a style-map name in the object's class; mapname
   itself when there is none. */
KIV_EXPORT kiv_symbol *object_attr_attrname_forstylemap(void *x, kiv_symbol *mapname);
/* inherited non-zero clears the own-value flag, 0 sets it; with notify the
   object's clients hear "attr_modified". 0, or -1 for no such attribute. */
KIV_EXPORT kiv_err object_attr_setinherited(void *x, kiv_symbol *attrname, kiv_atom_long inherited,
                                            kiv_atom_long notify);
/* 1 when the attribute does not hold its own value. */
KIV_EXPORT kiv_atom_long object_attr_getinherited(void *x, kiv_symbol *attrname);
/* The attribute's "fill" attribute-attribute (0 when missing). */
KIV_EXPORT kiv_atom_long object_attr_getfill(void *x, kiv_symbol *attrname);

/* The flags word of the attribute (bit 0: the object's own value). */
KIV_EXPORT kiv_atom_long style_attr_lookup(void *x, kiv_symbol *attrname);
/* Sets (local non-zero) or clears the own-value flag; value is not read. */
KIV_EXPORT void style_attr_setinherited_internal(void *x, kiv_symbol *attrname, void *value, kiv_atom_long local,
                                                 kiv_atom_long notify);
/* 1 when the attribute object has the styled getter or a fill dictionary's getter. */
KIV_EXPORT kiv_atom_long class_attr_isstyled(void *attr);
/* 0 for "style" and "parentstyle", else class_attr_isstyled of the object's attribute. */
KIV_EXPORT kiv_atom_long object_attr_isstyled(void *x, kiv_symbol *attrname);
/* 1 when the object has its table and no attribute but "style" and
   "parentstyle" holds its own value. */
KIV_EXPORT kiv_atom_long style_object_noneinherited(void *x);
/* Gives an object with a "style" attribute the dictionary's "style" entry. */
KIV_EXPORT void object_attr_fromdictionary_entry(void *x, kiv_dictionary *d);
/* Makes the object's table when its class has a "style" attribute. */
KIV_EXPORT void object_initstylerecord(void *x);

/* A fill attribute's own value: set from one dictionary atom (a copy is
   kept), "dictionary" name (a copy of the named dictionary) or colour
   numbers (the own fill becomes that solid colour). 0. */
KIV_EXPORT kiv_err style_fill_set(void *x, kiv_symbol *attrname, kiv_atom_long argc, kiv_atom *argv);
/* The own fill: its "color" into a caller's buffer of four, else one object
   atom holding the dictionary. -1 (and "no fill dictionary" on the debug
   console) when the object holds none. */
KIV_EXPORT kiv_err style_fill_get(void *x, kiv_symbol *attrname, kiv_atom_long *argc, kiv_atom **argv);

/* ---- style objects ---- */

/* A new empty style of that name. */
KIV_EXPORT kiv_style *style_new(kiv_symbol *name);
/* Stores the value (one object atom: a clone of it) for the attribute under
   "default", or under classname in a multi-class style. */
KIV_EXPORT void style_setvalueof(kiv_style *s, kiv_symbol *attrname, kiv_symbol *classname, kiv_atom_long argc,
                                 kiv_atom *argv);
/* The value the style defines under key for an object of class classname
   asking for its attribute attrname (object may be NULL). 0, or -1 with the
   caller's buffer untouched when the style defines none. */
KIV_EXPORT kiv_err style_getvalue(kiv_style *s, kiv_symbol *key, kiv_symbol *attrname, kiv_symbol *classname,
                                  kiv_atom_long *argc, kiv_atom **argv, void *object);
/* Writes the style as class (or "default") -> attribute -> value, then
   "parentstyle", "name" and "multi". 0. */
KIV_EXPORT kiv_err style_appendtodictionary(kiv_style *s, kiv_dictionary *d);
/* A new style from such a dictionary (in no table), or NULL. */
KIV_EXPORT kiv_style *style_fromdictionary(kiv_dictionary *d);
/* Posts the styled attributes of an object or a style to the debug console. */
KIV_EXPORT void style_dump(void *x);

/* The default style "global" (made by the class init). */
KIV_EXPORT kiv_style *style_default_get(void);
KIV_EXPORT void style_default_create(void);
/* Writes the built-in values into the default style. */
KIV_EXPORT void style_default_reset(void);
/* Stores a value in the default style; "gradient" r g b a r g b a [angle
   [proportion]] stores a gradient fill. */
KIV_EXPORT void style_default_setcolor(kiv_symbol *attrname, kiv_atom_long argc, kiv_atom *argv);
/* Appends the built-in gradient fill. */
KIV_EXPORT void fill_default_gradient(kiv_dictionary *d);

/* ---- style tables ---- */

/* name for the object's owner patcher ("%p|||name", cut at 255 characters),
   or name itself without one. */
KIV_EXPORT kiv_symbol *style_patcherkey(void *x, kiv_symbol *name);
/* The patcher the object's styles belong to, or NULL. */
KIV_EXPORT void *style_ownerpatcher(void *x);
/* The style name stands for, seen from the object: its patcher's (or the
   library's, without one), then the factory's, then the hidden factory's. */
KIV_EXPORT kiv_style *style_lookup(void *x, kiv_symbol *name);
/* The sorted names of the owner patcher's styles (the library's without one);
   *names is a new array the caller frees (none when *count is 0). */
KIV_EXPORT void style_getlist(void *x, kiv_atom_long *count, kiv_symbol ***names);
KIV_EXPORT kiv_atom_long style_isfactory(kiv_symbol *name);
/* Puts the style in the patcher's table (the library's for NULL), replacing
   one of that name. */
KIV_EXPORT void style_store(void *patcher, kiv_symbol *name, kiv_style *s);
KIV_EXPORT void style_remove(void *x, kiv_symbol *name, kiv_atom_long deletefile);
/* The first of base-1, base-2, ... that the object's table does not hold. */
KIV_EXPORT kiv_symbol *style_uniquename(void *x, kiv_symbol *base);
/* A name for a new style: the class name (or "multi") and a counter of at
   least three digits, clear of the patcher's and the factory's names. */
KIV_EXPORT kiv_symbol *style_newname(void *x, kiv_atom_long multi);
/* 1 when the style name, through its parents, reaches base. */
KIV_EXPORT kiv_atom_long style_isbasedon(void *x, kiv_symbol *name, kiv_symbol *base);

/* 1 when the attribute is inherited or its own value equals what the object
   would inherit, else 0. */
KIV_EXPORT kiv_atom_long style_attr_ownmatchesstyle(void *x, kiv_symbol *attrname);
/* 1 when the objects agree on which styled attributes of the first one's
   class are their own (and the first has a value for each), else 0. */
KIV_EXPORT kiv_atom_long style_objectsagree(kiv_atom_long count, void **objects);
/* Redraws the patcher's boxes that use the style or one based on it (all of
   them when the patcher itself uses it). */
KIV_EXPORT void style_redrawusers(void *patcher, kiv_symbol *name);
/* After a box's styled attribute changed: font attributes reach the box's
   "fontchanged", then the box is redrawn. */
KIV_EXPORT void style_boxattrchanged(void *box, kiv_symbol *attrname);

/* ---- comparing, pasting, flattening ---- */

/* 1 when the two styles define the same values (class names are not
   compared; colours agree at 8 bits), else 0. */
KIV_EXPORT kiv_atom_long style_equals(kiv_style *a, kiv_style *b);
/* 1 when the four-atom colours agree at 8-bit precision, else 0. */
KIV_EXPORT kiv_atom_long style_colorequals(kiv_atom *a, kiv_atom *b);
/* 1 when the lists agree atom by atom (floats within 0.001), else 0. */
KIV_EXPORT kiv_atom_long style_atomsequal(kiv_atom_long ac, kiv_atom *av, kiv_atom_long bc, kiv_atom *bv);
/* Adds the style the dictionary describes to the patcher's table (the
   library's for NULL); when the patcher already knows a different style of
   that name nothing is added and *conflict is set to 1. */
KIV_EXPORT void style_importpasted(void *patcher, kiv_dictionary *d, char *conflict);
/* The box keeps the style name and takes as its own the values in which the
   dictionary's style differs from the patcher's. */
KIV_EXPORT void style_applypasted(void *patcher, void *box, kiv_symbol *name, kiv_dictionary *d);
/* Copies into target's values the source's (all of them with clone, else
   those target lacks), then, with a context object, what the parents add. */
KIV_EXPORT void style_flattenchain(void *context, kiv_style *source, kiv_style *target, kiv_atom_long clone);
/* Runs the patcher's pasted-style pass over its boxes (x a patcher). */
KIV_EXPORT void style_patcherpass(void *x, kiv_symbol *oldname, kiv_symbol *newname);

/* Class-init of "style" and "inheritab", the tables and the default style. */
KIV_EXPORT kiv_err style_class_init(void);

KIV_END_DECLS

#endif
