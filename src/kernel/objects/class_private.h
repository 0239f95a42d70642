// Kernel-internal view of classes, method lists and objects.
#pragma once

#include <kiv/kiv_class.h>

#include <atomic>
#include <cstring>
#include <unordered_map>
#include <vector>

// Method objects by selector: a small open-addressing table keyed by the
// symbol pointer. Filled while a class is built, read-only once registered.
struct kiv_methodtable {
    struct Slot {
        kiv_symbol *key;
        void *value; // a method_object
    };
    Slot *slots = nullptr;
    size_t mask = 0;
    size_t count = 0;

    void *find(kiv_symbol *s) const
    {
        if (!slots)
            return nullptr;
        size_t i = hash(s) & mask;
        while (slots[i].key) {
            if (slots[i].key == s)
                return slots[i].value;
            i = (i + 1) & mask;
        }
        return nullptr;
    }
    // Stores value under s; returns the value it replaced (or null).
    void *put(kiv_symbol *s, void *value);
    // Removes s; returns the value it held (or null).
    void *take(kiv_symbol *s);
    void clear();

    static size_t hash(const kiv_symbol *s)
    {
        uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(s)) >> 4;
        h *= 0x9E3779B97F4A7C15ull;
        return size_t(h >> 20);
    }
};

// The kernel's own per-class values (the name space, the path id, the
// "methods" and "typedwrapper" tables) until the per-class extra store holds them.
struct kiv_class_kernel {
    kiv_symbol *name_space = nullptr;
    short filevolume = 0;
    bool has_filevolume = false;
    bool is_copy = false;                  // alias or copy: shares attribute and extra tables
    kiv_methodtable *methods = nullptr;    // the "methods" table (method objects)
    std::unordered_map<kiv_symbol *, kiv_messlist *> typedwrappers;
    std::vector<kiv_messlist *> retired_lists; // earlier method lists, kept for old instances
    int32_t capacity = 0;                  // entries allocated in c_messlist
};

// Static method entries of the kernel.
extern kiv_messlist kiv_mess_nonmethod;
extern kiv_messlist kiv_mess_free;
extern kiv_messlist kiv_mess_attr_getdump;
extern kiv_messlist kiv_mess_attr_setvalueof;

// ---- header access (callers have checked that x is live) ----

inline kiv_class *kobj_class(const void *x)
{
    const kiv_messlist *ml = static_cast<const kiv_object *>(x)->o_messlist;
    if (!ml)
        return nullptr;
    kiv_class *c;
    std::memcpy(&c, reinterpret_cast<const char *>(ml - 1), sizeof c);
    return c;
}

inline kiv_ptr_int kobj_listmagic(const void *x)
{
    const kiv_messlist *ml = static_cast<const kiv_object *>(x)->o_messlist;
    if (!ml)
        return 0;
    kiv_ptr_int m;
    std::memcpy(&m, reinterpret_cast<const char *>(ml) - sizeof(kiv_ptr_int), sizeof m);
    return m;
}

inline bool class_has_methods(const kiv_class *c)
{
    return c && c->c_messlist;
}

// Number of argument codes of an entry (stops after 8).
inline int messlist_argcount(const kiv_messlist *m)
{
    int n = 0;
    while (n < KIV_MSG_MAXARGS && m->m_type[n])
        n++;
    return n;
}

// Any function as a method pointer (through the generic function type, which
// the compiler accepts for every signature).
template <class F>
inline kiv_method kmeth(F f)
{
    return reinterpret_cast<kiv_method>(reinterpret_cast<void (*)(void)>(f));
}

// A method pointer as the function type it is called through.
template <class T>
inline T fn_as(kiv_method m)
{
    return reinterpret_cast<T>(reinterpret_cast<void (*)(void)>(m));
}

// Adds a prepared entry to a class (codes already set).
kiv_err class_addmethod_entry(kiv_class *c, const kiv_messlist *entry);
// The class-stack slot of the calling thread (class being super-constructed;
// initial-exec: read on every allocation).
extern constinit __attribute__((tls_model("initial-exec"))) thread_local kiv_class *kiv_class_stack_slot;
inline kiv_class *&class_stack_slot()
{
    return kiv_class_stack_slot;
}

// The class's entry for s (hashed from 21 entries on), or null.
kiv_messlist *class_lookup_entry(kiv_class *c, kiv_symbol *s);
// zgetfn of an object the caller has just found live (no second check).
kiv_method fn_of_live(void *x, kiv_symbol *s);
// The per-class kernel record, made when missing (null when memory fails).
kiv_class_kernel *class_kernel(kiv_class *c);
// The method-object class, made on first use.
kiv_class *method_object_class();
// The embedded entry of a method object (no checks).
kiv_messlist *method_object_entry(void *mo);
// Allocates an instance without the start-up steps (no "too early" line);
// used for the kernel's own small objects.
void *object_alloc_quiet(kiv_class *c);
// object_alloc with extra bytes after the class's instance size (zeroed like
// the rest), for records that keep a small part of their own inline.
void *object_alloc_extra(kiv_class *c, kiv_atom_long extra);
// object_new_typed_byname with the class already found by its name.
void *object_new_typed_of(kiv_class *c, kiv_atom_long ac, kiv_atom *av, kiv_atom_long flags);
// The steps object_alloc takes after the instance (the extension store, the
// box's and patcher's marks, the parameter set-up), on an instance of
// object_alloc_quiet: a constructor that makes its inlets and outlets first
// (and nothing else that could be a box's object) calls it after them, so
// the store goes straight into the first inlet record. Returns x.
void *object_alloc_finish(void *x);

// Kernel start-up flags.
extern std::atomic<bool> kiv_kernel_started_flag;
inline bool kernel_started()
{
    return kiv_kernel_started_flag.load(std::memory_order_acquire);
}
bool kernel_ready();

// The new-object receiver: the object bound to "#N", or null.
void *kernel_newobj_receiver();
// Records the newest object made through the new-object receiver.
void kernel_set_newest(void *x);

// An attribute setter's answer when it changed nothing (or left the change
// to a later call): object_attr_setvalueof then answers 0 and tells no one.
constexpr kiv_err kiv_attr_set_unchanged = kiv_err(1);
