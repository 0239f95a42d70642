/* Typed calls (object, selector, count, atoms, result atom) built from plain
   values, C arrays, formats, text, message buffers or another object's value,
   and the conversions between atom arrays and C arrays of one type. */
#ifndef KIV_CALLFORMS_H
#define KIV_CALLFORMS_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

struct kiv_binbuf;
struct kiv_class;
struct kiv_dictionary;

/* ---- array conversions: min(ac, count) elements ----
   get: -1 when count < ac (atoms left out), else 0.
   set: -1 when count > ac (values left out), else 0. */
KIV_EXPORT kiv_err atom_getobj_array(kiv_atom_long ac, const kiv_atom *av, kiv_atom_long count, void **vals);
KIV_EXPORT kiv_err atom_getatom_array(kiv_atom_long ac, const kiv_atom *av, kiv_atom_long count, kiv_atom *vals);
KIV_EXPORT kiv_err atom_getsym_array(kiv_atom_long ac, const kiv_atom *av, kiv_atom_long count, kiv_symbol **vals);
KIV_EXPORT kiv_err atom_getdouble_array(kiv_atom_long ac, const kiv_atom *av, kiv_atom_long count, double *vals);
KIV_EXPORT kiv_err atom_getfloat_array(kiv_atom_long ac, const kiv_atom *av, kiv_atom_long count, float *vals);
KIV_EXPORT kiv_err atom_getlong_array(kiv_atom_long ac, const kiv_atom *av, kiv_atom_long count, kiv_atom_long *vals);
KIV_EXPORT kiv_err atom_getchar_array(kiv_atom_long ac, const kiv_atom *av, kiv_atom_long count, unsigned char *vals);
KIV_EXPORT kiv_err atom_setobj_array(kiv_atom_long ac, kiv_atom *av, kiv_atom_long count, void **vals);
KIV_EXPORT kiv_err atom_setatom_array(kiv_atom_long ac, kiv_atom *av, kiv_atom_long count, const kiv_atom *vals);
KIV_EXPORT kiv_err atom_setsym_array(kiv_atom_long ac, kiv_atom *av, kiv_atom_long count, kiv_symbol **vals);
KIV_EXPORT kiv_err atom_setdouble_array(kiv_atom_long ac, kiv_atom *av, kiv_atom_long count, const double *vals);
KIV_EXPORT kiv_err atom_setfloat_array(kiv_atom_long ac, kiv_atom *av, kiv_atom_long count, const float *vals);
KIV_EXPORT kiv_err atom_setlong_array(kiv_atom_long ac, kiv_atom *av, kiv_atom_long count, const kiv_atom_long *vals);
KIV_EXPORT kiv_err atom_setchar_array(kiv_atom_long ac, kiv_atom *av, kiv_atom_long count, const unsigned char *vals);

/* ---- atoms from another source (*ac, *av filled) ---- */
/* The result of sending obj "getvalueof"; -2 for a null pointer. */
KIV_EXPORT kiv_err atom_setobjval(kiv_atom_long *ac, kiv_atom **av, void *obj);
/* The attribute's value (object_attr_getvalueof). */
KIV_EXPORT kiv_err atom_setattrval(kiv_atom_long *ac, kiv_atom **av, kiv_symbol *attrname, void *obj);
/* The message buffer's atoms: into the caller's array (at most *ac atoms, *ac
   set to the atoms written) when *ac and *av are set, else into a new sysmem
   array. 0, or -1 when the new array cannot be made. */
KIV_EXPORT kiv_err atom_setbinbuf(kiv_atom_long *ac, kiv_atom **av, struct kiv_binbuf *b);

/* ---- typed calls through a function: fn(obj, sel, count, atoms, rv) ----
   The function's result; -2 for a null function; -4 (after the allocation
   message, nothing called) when the atoms cannot be made. */
KIV_EXPORT kiv_err call_method_typed(kiv_method fn, void *obj, kiv_symbol *sel, kiv_atom_long ac, kiv_atom *av,
                                     kiv_atom *rv);
KIV_EXPORT kiv_err call_method_obj(kiv_method fn, void *obj, kiv_symbol *sel, void *v, kiv_atom *rv);
KIV_EXPORT kiv_err call_method_sym(kiv_method fn, void *obj, kiv_symbol *sel, kiv_symbol *v, kiv_atom *rv);
KIV_EXPORT kiv_err call_method_double(kiv_method fn, void *obj, kiv_symbol *sel, double v, kiv_atom *rv);
KIV_EXPORT kiv_err call_method_float(kiv_method fn, void *obj, kiv_symbol *sel, float v, kiv_atom *rv);
KIV_EXPORT kiv_err call_method_long(kiv_method fn, void *obj, kiv_symbol *sel, kiv_int32 v, kiv_atom *rv);
KIV_EXPORT kiv_err call_method_char(kiv_method fn, void *obj, kiv_symbol *sel, unsigned char v, kiv_atom *rv);
KIV_EXPORT kiv_err call_method_obj_array(kiv_method fn, void *obj, kiv_symbol *sel, kiv_atom_long n, void **v,
                                         kiv_atom *rv);
KIV_EXPORT kiv_err call_method_sym_array(kiv_method fn, void *obj, kiv_symbol *sel, kiv_atom_long n,
                                         kiv_symbol **v, kiv_atom *rv);
KIV_EXPORT kiv_err call_method_double_array(kiv_method fn, void *obj, kiv_symbol *sel, kiv_atom_long n,
                                            const double *v, kiv_atom *rv);
KIV_EXPORT kiv_err call_method_float_array(kiv_method fn, void *obj, kiv_symbol *sel, kiv_atom_long n,
                                           const float *v, kiv_atom *rv);
KIV_EXPORT kiv_err call_method_long_array(kiv_method fn, void *obj, kiv_symbol *sel, kiv_atom_long n,
                                          const kiv_atom_long *v, kiv_atom *rv);
KIV_EXPORT kiv_err call_method_char_array(kiv_method fn, void *obj, kiv_symbol *sel, kiv_atom_long n,
                                          const unsigned char *v, kiv_atom *rv);
KIV_EXPORT kiv_err call_method_format(kiv_method fn, void *obj, kiv_symbol *sel, kiv_atom *rv, const char *fmt,
                                      ...);
KIV_EXPORT kiv_err call_method_objval(kiv_method fn, void *obj, kiv_symbol *sel, void *valobj, kiv_atom *rv);
KIV_EXPORT kiv_err call_method_attrval(kiv_method fn, void *obj, kiv_symbol *sel, kiv_symbol *attrname,
                                       void *attrobj, kiv_atom *rv);
KIV_EXPORT kiv_err call_method_binbuf(kiv_method fn, void *obj, kiv_symbol *sel, struct kiv_binbuf *b,
                                      kiv_atom *rv);
KIV_EXPORT kiv_err call_method_parse(kiv_method fn, void *obj, kiv_symbol *sel, const char *text, kiv_atom *rv);

/* ---- typed calls by message name (object_method_typed); a null selector
   means "list" (object_method_sym: the symbol itself, no atoms). An invalid
   object posts "method %s called on invalid object" and gives -1. ---- */
KIV_EXPORT kiv_err object_method_obj(void *obj, kiv_symbol *sel, void *v, kiv_atom *rv);
KIV_EXPORT kiv_err object_method_sym(void *obj, kiv_symbol *sel, kiv_symbol *v, kiv_atom *rv);
KIV_EXPORT kiv_err object_method_double(void *obj, kiv_symbol *sel, double v, kiv_atom *rv);
KIV_EXPORT kiv_err object_method_float(void *obj, kiv_symbol *sel, float v, kiv_atom *rv);
KIV_EXPORT kiv_err object_method_long(void *obj, kiv_symbol *sel, kiv_int32 v, kiv_atom *rv);
KIV_EXPORT kiv_err object_method_char(void *obj, kiv_symbol *sel, unsigned char v, kiv_atom *rv);
KIV_EXPORT kiv_err object_method_obj_array(void *obj, kiv_symbol *sel, kiv_atom_long n, void **v, kiv_atom *rv);
KIV_EXPORT kiv_err object_method_sym_array(void *obj, kiv_symbol *sel, kiv_atom_long n, kiv_symbol **v,
                                           kiv_atom *rv);
KIV_EXPORT kiv_err object_method_double_array(void *obj, kiv_symbol *sel, kiv_atom_long n, const double *v,
                                              kiv_atom *rv);
KIV_EXPORT kiv_err object_method_float_array(void *obj, kiv_symbol *sel, kiv_atom_long n, const float *v,
                                             kiv_atom *rv);
KIV_EXPORT kiv_err object_method_long_array(void *obj, kiv_symbol *sel, kiv_atom_long n, const kiv_atom_long *v,
                                            kiv_atom *rv);
KIV_EXPORT kiv_err object_method_char_array(void *obj, kiv_symbol *sel, kiv_atom_long n, const unsigned char *v,
                                            kiv_atom *rv);
KIV_EXPORT kiv_err object_method_format(void *obj, kiv_symbol *sel, kiv_atom *rv, const char *fmt, ...);
KIV_EXPORT kiv_err object_method_objval(void *obj, kiv_symbol *sel, void *valobj, kiv_atom *rv);
KIV_EXPORT kiv_err object_method_attrval(void *obj, kiv_symbol *sel, kiv_symbol *attrname, void *attrobj,
                                         kiv_atom *rv);
KIV_EXPORT kiv_err object_method_binbuf(void *obj, kiv_symbol *sel, struct kiv_binbuf *b, kiv_atom *rv);
KIV_EXPORT kiv_err object_method_parse(void *obj, kiv_symbol *sel, const char *text, kiv_atom *rv);

/* ---- object creation from typed arguments ---- */
/* A new object of the class (found, and loaded, by name), or null. The
   constructor (or the class's typed wrapper "new" when the constructor is for
   direct calls) gets the atoms converted by its argument codes. A class with
   KIV_CLASS_DICTIONARY gets one atom holding the dictionary that
   object_dictionary_fromnewargs makes, with the patcher bound to "#P" (a UI
   class also finds it bound to "#D" during the call). flags bit 1: every
   argument goes to "stdargs". */
KIV_EXPORT void *object_new_typed_byname(kiv_symbol *name_space, kiv_symbol *classname, kiv_atom_long ac,
                                         kiv_atom *av, kiv_atom_long flags);
/* object_new_typed_byname with flags 0. */
KIV_EXPORT void *object_new_typed(kiv_symbol *name_space, kiv_symbol *classname, kiv_atom_long ac, kiv_atom *av);
KIV_EXPORT void *object_new_format(kiv_symbol *name_space, kiv_symbol *classname, const char *fmt, ...);
KIV_EXPORT void *object_new_objval(kiv_symbol *name_space, kiv_symbol *classname, void *valobj);
KIV_EXPORT void *object_new_attrval(kiv_symbol *name_space, kiv_symbol *classname, kiv_symbol *attrname,
                                    void *attrobj);
KIV_EXPORT void *object_new_binbuf(kiv_symbol *name_space, kiv_symbol *classname, struct kiv_binbuf *b);
KIV_EXPORT void *object_new_parse(kiv_symbol *name_space, kiv_symbol *classname, const char *text);

/* The dictionary held by the first atom, or null. */
KIV_EXPORT struct kiv_dictionary *object_dictionaryarg(kiv_atom_long ac, kiv_atom *av);
/* The dictionary a dictionary-taking class is made from: a dictionary in the
   first atom, completed with the class's prototype values; otherwise a clone
   of the prototype the patcher overrides ("getoverriddenprototype"), or of
   the class prototype (with the patcher under "#P", not owned). The remaining
   atoms go to the class's "stdargs" method (all of them with flags bit 1 or
   KIV_CLASS_STDARGS_ALL, else those before the first attribute argument),
   then the attribute arguments are applied. *made is 1 when the dictionary
   was made here and the caller frees it, else 0. Null for a null class. */
KIV_EXPORT struct kiv_dictionary *object_dictionary_fromnewargs(void *patcher, struct kiv_class *c, kiv_atom_long ac,
                                                                kiv_atom *av, kiv_atom_long flags, char *made);
/* Replaces each patcher-argument placeholder ("#1" ...) in the atoms with the
   values of the "arguments" attribute of the object's patcher (obex "#P"),
   by atom_substitute_arg with the two flags. 0, or -1 when the object has no
   patcher. */
KIV_EXPORT kiv_err object_replaceargs(void *x, kiv_atom_long ac, kiv_atom *av, kiv_int32 keep_unresolved,
                                      kiv_int32 keep_string);

KIV_END_DECLS

#endif
