// Kernel-internal view of attribute objects.
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_symbol.h>

#include <atomic>
#include <cstdarg>
#include <cstdint>

// Type symbols, made once.
struct AttrSyms {
    kiv_symbol *c8, *long_, *int32, *atom_long, *float32, *float64, *symbol, *object, *pointer, *atom, *filepath;
    kiv_symbol *get, *set, *filter, *attr_modified, *attr_added, *attr_deleted, *empty;
};
const AttrSyms &asyms();

// The accessor a read or write goes through: the filter wrapper when a
// filter of that direction is set. Null for a null attribute.
KIV_EXPORT kiv_method attr_accessor(void *attr, bool set);
// A write and a read of attribute attr, found on x by object_attr_get of its
// name, as object_attr_setvalueof and object_attr_getvalueof do once they
// have found it.
kiv_err attr_setvalueof_found(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);
kiv_err attr_getvalueof_found(void *x, void *attr, kiv_atom_long *ac, kiv_atom **av);
// The first value of x's attribute name into out, read through room for one
// value (a getter allocates only for more); false, with out a long 0, when
// there is none.
bool attr_first_value(void *x, kiv_symbol *name, kiv_atom *out);
// The symbol x's attribute name reads (as attr_first_value then atom_getsym
// answer it), taken straight from x's field when the attribute is its
// class's own plain symbol field (none of x's own, no target hook, the plain
// getter): *plain then true. Otherwise null with *plain false: ask the usual way.
// kept: as attr_plain_field takes it.
struct AttrPlainKept;
kiv_symbol *attr_plain_symbol(void *x, kiv_symbol *name, bool *plain, AttrPlainKept *kept = nullptr);
// Where x keeps the value of its attribute name, when that is its class's
// own plain field of type `type` (as attr_plain_symbol asks): the value's
// address, read as the kernel's getter reads it; null: ask the usual way.
// kept (may be null): the class's offset attribute found last, kept by the
// caller for one thread and good while that class's table keeps its stamp.
struct AttrPlainKept {
    const kiv_class *c;
    const kiv_symbol *name;
    uint64_t stamp;
    void *attr;
};
// live: x is known to be a live object (its check is not made again).
const void *attr_plain_field(void *x, kiv_symbol *name, kiv_symbol *type, AttrPlainKept *kept = nullptr,
                             bool live = false);
// Where attribute attr keeps its one value, when it keeps it at an offset of
// its object and reads it through the kernel's own getter for such values:
// the offset, the value's type and that getter; false otherwise.
bool attr_offset_place(void *attr, kiv_uint32 *offset, kiv_symbol **type, kiv_method *get);
// The number of values ("getsize").
KIV_EXPORT kiv_atom_long attr_getsize(void *attr);
// An attribute whose value is the atoms of a format and its arguments, or
// null when the format fails.
void *attribute_new_vformat(const char *name, kiv_symbol *type, kiv_atom_long flags, const char *fmt, va_list ap);
// The attribute classes' common start-up.
kiv_err attr_classes_init();
// The cached class hooks ("attr_get", "attr_gettarget", "attr_getnames"), or null.
kiv_method attr_class_hook(kiv_class *c, int which);
// Whether class c has the hook which (attr_class_hook's answer is not null),
// its known "no hook" (kept as all bits set) read without the call.
inline bool attr_class_has_hook(kiv_class *c, int which)
{
    kiv_method *slot = which == 0 ? &c->c_attr_get : which == 1 ? &c->c_attr_gettarget : &c->c_attr_getnames;
    return __atomic_load_n(slot, __ATOMIC_ACQUIRE) != reinterpret_cast<kiv_method>(~uintptr_t(0)) &&
           attr_class_hook(c, which) != nullptr;
}
// An attribute's dirty mark set, or cleared: a mark already as wanted costs
// no locked write (a null attribute is left alone).
inline void attr_mark_dirty(void *attr)
{
    if (!attr)
        return;
    kiv_uint32 *f = &static_cast<kiv_attr *>(attr)->flags;
    if (!(__atomic_load_n(f, __ATOMIC_RELAXED) & KIV_ATTR_DIRTY))
        __atomic_fetch_or(f, kiv_uint32(KIV_ATTR_DIRTY), __ATOMIC_RELAXED);
}
inline void attr_clear_dirty(void *attr)
{
    if (!attr)
        return;
    kiv_uint32 *f = &static_cast<kiv_attr *>(attr)->flags;
    if (__atomic_load_n(f, __ATOMIC_RELAXED) & KIV_ATTR_DIRTY)
        __atomic_fetch_and(f, ~kiv_uint32(KIV_ATTR_DIRTY), __ATOMIC_RELAXED);
}
// class_attr_attr_get(c, attrname, name), kept per thread while the class's
// attribute table, the attribute's own table and its class's table are all
// unchanged (their stamps) and the attribute stays live.
void *class_attr_attr_get_kept(kiv_class *c, kiv_symbol *attrname, kiv_symbol *name);
// class_attr_attr_get_kept when it can be answered without asking any
// class's own name lookup (true, *answer set); false, and nothing asked,
// otherwise.
KIV_EXPORT bool class_attr_attr_get_kept_quiet(kiv_class *c, kiv_symbol *attrname, kiv_symbol *name, void **answer);
// True when every key (n of them) would get (true, null) from
// class_attr_attr_get_kept_quiet(c, key, name): no key names an attribute of
// c that has the attribute name, and no class's own name lookup is asked.
// The answer for one key list is kept per thread while the class's table and
// each attribute's tables keep their stamps; false otherwise (nothing asked
// of a lookup hook).
// hint, when given, is where the answer for the same list was found kept
// last (set here): a caller asking one list again and again spares finding it.
struct AttrShapeHint {
    void *at = nullptr;
    uint64_t version = 0;
};
KIV_EXPORT bool class_attrs_lack_attr_attr(kiv_class *c, kiv_symbol *const *keys, int n, kiv_symbol *name,
                                AttrShapeHint *hint = nullptr);
// The answer for a list of n keys kept where hint names, when it still
// stands (false when unsure: ask with the keys).
bool class_attrs_lack_attr_attr_hinted(kiv_class *c, int n, kiv_symbol *name, const AttrShapeHint &hint);
// What such answers read that can change without a table of theirs changing,
// counted: changes of watched tables, leaves of objects that are no slot
// blocks, and frees of attributes. An answer a thread got stands for as long
// as the count stands while it does nothing but read records.
struct AttrAnswerEpoch {
    uint64_t tables, outside, frees;
    bool operator==(const AttrAnswerEpoch &) const = default;
};
AttrAnswerEpoch attr_answer_epoch();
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

// Attribute states used inside the program only.
extern "C" KIV_EXPORT kiv_err object_attr_setinvisible(void *x, kiv_symbol *name, kiv_atom_long state);
extern "C" KIV_EXPORT kiv_err object_attr_freeze(void *x, kiv_symbol *name, kiv_atom_long state);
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
