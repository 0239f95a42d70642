// Kernel-internal view of attribute objects.
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_symbol.h>

// Type symbols, made once.
struct AttrSyms {
    kiv_symbol *c8, *long_, *int32, *atom_long, *float32, *float64, *symbol, *object, *pointer, *atom, *filepath;
    kiv_symbol *get, *set, *filter, *attr_modified, *attr_added, *attr_deleted, *empty;
};
const AttrSyms &asyms();

// The accessor a read or write goes through: the filter wrapper when a
// filter of that direction is set. Null for a null attribute.
KIV_EXPORT kiv_method attr_accessor(void *attr, bool set);
// The number of values ("getsize").
KIV_EXPORT kiv_atom_long attr_getsize(void *attr);
// The attribute classes' common start-up.
kiv_err attr_classes_init();
// The cached class hooks ("attr_get", "attr_gettarget", "attr_getnames"), or null.
kiv_method attr_class_hook(kiv_class *c, int which);
// Start-up: the six attribute classes, registered in "nobox".
kiv_err attr_classinit();
// The dispatcher's fixed entry for a message named after an attribute the
// user may get or set, or null.
kiv_messlist *attr_dispatch_entry(void *x, kiv_symbol *s);

// Attribute states used inside the program only.
extern "C" KIV_EXPORT kiv_err object_attr_setinvisible(void *x, kiv_symbol *name, kiv_atom_long state);
extern "C" KIV_EXPORT kiv_err object_attr_freeze(void *x, kiv_symbol *name, kiv_atom_long state);
