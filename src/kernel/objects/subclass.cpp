// Subclassing: deriving a class from another, super construction and calls of
// a superclass's methods.
//
// Super construction uses a per-thread class-stack slot: while it holds a
// class D, object_alloc of any class in D's superclass chain allocates a D
// (and clears the slot). Super method calls keep, per thread, the class each
// object's current super call started from, so nested super calls climb the
// chain one class at a time.
#include "kernel/objects/class_private.h"

#include <kiv/kiv_post.h>

#include "kernel/symbols/kernel_syms.h"
#include "kernel/objects/pending.h"
#include "kernel/objects/method_gen.h"

#include <utility>
#include <vector>

constinit __attribute__((tls_model("initial-exec"))) thread_local kiv_class *kiv_class_stack_slot = nullptr;

namespace {

using call8 = void *(*)(void *, void *, void *, void *, void *, void *, void *, void *, void *);

// The per-thread starting classes of super calls in progress, innermost last.
std::vector<std::pair<void *, kiv_class *>> &super_stack()
{
    thread_local std::vector<std::pair<void *, kiv_class *>> stack;
    return stack;
}

kiv_class *starting_class(void *x)
{
    auto &stack = super_stack();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (it->first == x)
            return it->second;
    return object_class(x);
}

void *call_in(void *x, kiv_class *start, void *mo, void *const *p)
{
    auto &stack = super_stack();
    stack.emplace_back(x, start);
    kiv_method fn = method_object_entry(mo)->m_fun;
    void *r = fn ? fn_as<call8>(fn)(x, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]) : nullptr;
    stack.pop_back();
    return r;
}

} // namespace

extern "C" KIV_EXPORT kiv_err class_subclass(kiv_class *superclass, kiv_class *derived)
{
    if (!superclass || !derived)
        return KIV_ERR_INVALID_PTR;
    methods_changed();
    derived->c_superclass = superclass;
    derived->c_tiny = superclass->c_tiny;
    derived->c_noinlet = superclass->c_noinlet;
    derived->c_flags = superclass->c_flags;
    derived->c_obexoffset = superclass->c_obexoffset;
    if (!derived->c_newmess.m_fun)
        derived->c_newmess.m_fun = superclass->c_newmess.m_fun;
    if (!derived->c_freefun)
        derived->c_freefun = superclass->c_freefun;
    if (superclass->c_messlist) {
        // Copy the entries first: adding to derived may not touch superclass's
        // list, but the copy keeps the walk independent of either.
        // Entry 0 is the class; a legacy list has no "classname" entry after it.
        kiv_messlist *first = superclass->c_messlist + 1;
        if (first->m_sym == ksyms().classname)
            ++first;
        std::vector<kiv_messlist> entries;
        for (kiv_messlist *m = first; m->m_sym; ++m)
            entries.push_back(*m);
        for (const kiv_messlist &m : entries)
            class_addmethod_entry(derived, &m);
    }
    kiv_class_subclass_attributes_pending(superclass, derived);
    return 0;
}

extern "C" KIV_EXPORT void *class_super_construct(kiv_class *derived, void *p1, void *p2, void *p3,
                                                  void *p4, void *p5, void *p6, void *p7, void *p8)
{
    if (!derived || !derived->c_superclass)
        return nullptr;
    kiv_class *&slot = class_stack_slot();
    kiv_class *previous = slot;
    if (!(slot && slot->c_superclass == derived))
        slot = derived;
    kiv_symbol *ns = class_namespace(derived);
    kiv_class *super = class_getifloaded(ns == ksyms().empty ? nullptr : ns,
                                         derived->c_superclass->c_sym);
    if (!super)
        super = derived->c_superclass;
    void *r = nullptr;
    if (super->c_newmess.m_fun) {
        using ctor8 = void *(*)(void *, void *, void *, void *, void *, void *, void *, void *);
        r = fn_as<ctor8>(super->c_newmess.m_fun)(p1, p2, p3, p4, p5, p6, p7, p8);
    }
    slot = previous;
    return r;
}

extern "C" KIV_EXPORT void *object_super_method(void *x, kiv_symbol *s, void *p1, void *p2, void *p3,
                                                void *p4, void *p5, void *p6, void *p7, void *p8)
{
    kiv_class *start = starting_class(x);
    kiv_class *super = start ? start->c_superclass : nullptr;
    void *mo = super ? class_getmethod_object(super, s) : nullptr;
    if (!mo) {
        object_error(x, "object_super_method: no super class or method for %s", s ? s->name : "(null)");
        return nullptr;
    }
    void *p[8] = {p1, p2, p3, p4, p5, p6, p7, p8};
    return call_in(x, super, mo, p);
}

extern "C" KIV_EXPORT void *object_this_method(void *x, kiv_symbol *s, void *p1, void *p2, void *p3,
                                               void *p4, void *p5, void *p6, void *p7, void *p8)
{
    kiv_class *start = starting_class(x);
    void *mo = start ? class_getmethod_object(start, s) : nullptr;
    if (!mo) {
        object_error(x, "object_this_method: no method for %s", s ? s->name : "(null)");
        return nullptr;
    }
    void *p[8] = {p1, p2, p3, p4, p5, p6, p7, p8};
    return call_in(x, start, mo, p);
}
