// Calls of the dictionaries into other parts (attributes, class extras, the
// patcher, attribute-argument text). Those whose part is not built yet answer
// "nothing there" until it takes its place; all of them live in
// dictionary_seams.cpp.
#pragma once

#include <kiv/kiv_dictionary.h>

// object_attr_getvalueof: the attribute's value as new atoms (sysmem block).
// -1 while attributes do not exist.
kiv_err kiv_dict_attr_getvalueof(void *obj, kiv_symbol *attrname, kiv_atom_long *ac, kiv_atom **av);
// object_attr_setvalueof. -1 while attributes do not exist.
kiv_err kiv_dict_attr_setvalueof(void *obj, kiv_symbol *attrname, kiv_atom_long ac, kiv_atom *av);
// The write of object_attr_setvalueof once it has found attr on obj.
kiv_err kiv_dict_attr_setvalueof_found(void *obj, void *attr, kiv_atom_long ac, kiv_atom *av);
// The attribute object of an object's attribute, or null.
void *kiv_dict_attr_get(void *obj, kiv_symbol *attrname);
// A number property of an attribute object ("fill", "frozen"); 0 when absent.
kiv_atom_long kiv_dict_attr_getlong(void *attr, kiv_symbol *property);
// A symbol property of an attribute object ("style"); null when absent.
kiv_symbol *kiv_dict_attr_getsym(void *attr, kiv_symbol *property);

// class_extra_lookup and class_extra_storeflags(..., 0): a named per-class value.
void *kiv_dict_class_extra_lookup(kiv_class *c, kiv_symbol *name);
void kiv_dict_class_extra_store(kiv_class *c, kiv_symbol *name, void *value);

// The prototype dictionary that the current patcher ("#P") gives for a
// class ("getoverriddenprototype"), or null; and whether the current
// patcher's dictionaries are in the modern-UI form (1 when there is none).
kiv_dictionary *kiv_dict_patcher_prototype(kiv_class *c);
int kiv_dict_patcher_modernui();
// The "legacydefault" value of a class attribute as new atoms; -1 when none.
kiv_err kiv_dict_class_attr_legacydefault(kiv_class *c, kiv_symbol *attrname, kiv_atom_long *ac,
                                          kiv_atom **av);

// attr_args_dictionary over atom_setparse: a new dictionary from
// "@name values..." text, or null.
kiv_dictionary *kiv_dict_from_attrtext(const char *text);
