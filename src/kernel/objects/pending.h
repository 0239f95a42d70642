// Calls from classes, objects and dispatch into kernel parts that are not
// built yet (the extension store, attributes, registration, external loading).
// Each answers "nothing there" until its part exists and takes its place.
#pragma once

#include <kiv/kiv_class.h>

#include "kernel/builtin.h"

// Per-object method table of x's extension store ("methods"), or null.
kiv_methodtable *kiv_obex_methods_pending(void *x, bool create);
// The object's own typed wrapper for s, or null.
kiv_messlist *kiv_obex_typedwrapper_pending(void *x, kiv_symbol *s);
// The box of x (its extension store's "#B"), or null.
void *kiv_obex_box_pending(void *x);
// Extension-store steps of object_alloc: the obex at a positive offset, the
// "#P" and "#B" entries of box instances.
void kiv_object_alloc_obex_pending(void *x, kiv_class *c);

// The attribute method of x for selector s: the function and whether it gets;
// null when x has no such attribute.
kiv_method kiv_attr_method_pending(void *x, kiv_symbol *s, void **attr, bool *is_get);
// The static "get dump" or "set value" entry when s names an attribute the user
// may get or set; else null.
kiv_messlist *kiv_attr_dispatch_entry_pending(void *x, kiv_symbol *s);
// The static entries' functions (attribute dump and set-value messages).
void *kiv_attr_getdump_pending(void *x, kiv_symbol *s, long ac, kiv_atom *av);
void *kiv_attr_setvalueof_pending(void *x, kiv_symbol *s, long ac, kiv_atom *av);
// Sends x's clients a notification.
void kiv_object_notify_pending(void *x, kiv_symbol *msg, void *data);
// Attribute steps of class_register (read-only tables, defaults, style names).
void kiv_class_register_attributes_pending(kiv_class *c, bool box);
// Attribute steps of class_addmethod and class_subclass.
void kiv_method_object_attributes_pending(kiv_class *c, void *mo, void *previous);
void kiv_class_subclass_attributes_pending(kiv_class *superclass, kiv_class *derived);
// class_dumpout_wrap for a class with attributes: the "get<name>" methods.
kiv_err kiv_class_dumpout_wrap_pending(kiv_class *c);

// The registered object of a name space and name, or null.
void *kiv_registered_lookup_pending(kiv_symbol *name_space, kiv_symbol *name);

// freeobject: releases one retain, notifies "willfree" and unregisters; false
// when the object lives on.
bool kiv_freeobject_release_pending(void *x);

// The external being loaded: its file name (without extension) and path id.
bool kiv_external_loading_pending(kiv_symbol **filename, short *vol);
// Searches for and loads the external of a class name: 0 when loaded, -1 not found.
kiv_err kiv_class_loadbyname_search_pending(kiv_symbol *name);
// The file extension of external files ("kv64" type).
const char *kiv_external_extension_pending();
