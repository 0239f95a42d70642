// Kernel-internal view of classes, method lists and objects.
#pragma once

#include <kiv/kiv_class.h>

#include "kernel/builtin.h"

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
        // (the product's high half folded onto its low one: the masked low
        // bits then depend on every bit of the address)
        const uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(s)) * 0x9E3779B97F4A7C15ull;
        return size_t(h ^ (h >> 32));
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

// ---- method lists ----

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

// Adds a prepared entry to a class (codes already set).
kiv_err class_addmethod_entry(kiv_class *c, const kiv_messlist *entry);
// The class-stack slot of the calling thread (class being super-constructed;
// initial-exec: read on every allocation).
extern constinit __attribute__((tls_model("initial-exec"))) thread_local kiv_class *kiv_class_stack_slot;
inline kiv_class *&class_stack_slot()
{
    return kiv_class_stack_slot;
}

// The per-class kernel record, made when missing (null when memory fails).
kiv_class_kernel *class_kernel(kiv_class *c);
// The method-object class, made on first use.
kiv_class *method_object_class();
// The embedded entry of a method object (no checks).
kiv_messlist *method_object_entry(void *mo);

// Kernel start-up flags.
extern std::atomic<bool> kiv_kernel_started_flag;
inline bool kernel_started()
{
    return kiv_kernel_started_flag.load(std::memory_order_acquire);
}
bool kernel_ready();

// The new-object receiver: the object bound to "#N", or null.
void *kernel_newobj_receiver();
