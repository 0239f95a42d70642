// Kernel-internal view of attribute objects.
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>

// The symbol x's attribute name reads (as attr_first_value then atom_getsym
// answer it), taken straight from x's field when the attribute is its
// class's own plain symbol field (none of x's own, no target hook, the plain
// getter): *plain then true. Otherwise null with *plain false: ask the usual way.
// kept: as attr_plain_field takes it.
kiv_symbol *attr_plain_symbol(void *x, kiv_symbol *name, bool *plain, AttrPlainKept *kept = nullptr);
// An attribute whose value is the atoms of a format and its arguments, or
// null when the format fails.
void *attribute_new_vformat(const char *name, kiv_symbol *type, kiv_atom_long flags, const char *fmt, va_list ap);
// The flag bit of attr_ondemand_mark.
constexpr kiv_uint32 kAttrOnDemand = 0x40000000u;
// The attribute classes' common start-up.
kiv_err attr_classes_init();
// Moved on by every free of an attribute.
extern std::atomic<uint64_t> g_attr_frees;
// True for the attribute classes themselves (not their subclasses), whose
// every free moves g_attr_frees on.
bool attr_class_counts_frees(const kiv_class *c);
// Start-up: the six attribute classes, registered in "nobox".
kiv_err attr_classinit();
// The dispatcher's fixed entry for a message named after an attribute the
// user may get or set, or null.
kiv_messlist *attr_dispatch_entry(void *x, kiv_symbol *s);

// The transform defaults (per class name a dictionary of attribute name to
// atom array of default values); the reader of "transform-defaults.json" sets them.
struct kiv_dictionary;
KIV_EXPORT void attr_transform_defaults_set(struct kiv_dictionary *d);
// The attribute steps of class registration (prototype defaults, read-only tables).
void attr_class_register_steps(kiv_class *c, bool box);
// "obex_tester" and "obex_tester_subclass", registered in "nobox".
kiv_err obex_tester_classinit();
// class_dumpout_wrap: a "get<name>" method for each attribute the user can get.
kiv_err attr_class_dumpout_wrap(kiv_class *c);
// class_subclass: clones of the superclass's attributes for the derived class.
void attr_class_subclass_steps(kiv_class *superclass, kiv_class *derived);
// class_addmethod: the class's sticky method attributes, and those of the
// method object replaced in a derived class ("overridden").
void attr_method_object_steps(kiv_class *c, void *mo, void *previous);
