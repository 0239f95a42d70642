// Objects: allocation, creation by class name, freeing and the small accessors.
//
// Every instance is entered into the live-object registry when it is
// allocated and removed before its memory is released, so the validity
// answer (object_isnogood, object_islive) never reads a freed or foreign
// pointer. The header written here is the frozen struct kiv_object.
#include "kernel/objects/class_private.h"

#include <kiv/kiv_post.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/hooks.h"
#include "kernel/symbols/kernel_syms.h"
#include "kernel/objects/method_gen.h"
#include "kernel/objects/object_fill.h"
#include "kernel/objects/object_maker.h"
#include "kernel/objects/objlive.h"
#include "kernel/objects/object_free.h"
#include "kernel/objects/pending.h"
#include "kernel/objects/registration_private.h"
#include "kernel/objects/varwords.h"
#include "system/sysmem_slab.h"

#include <algorithm>
#include <atomic>

namespace {

// An instance of c with extra bytes after the class's size.
void *alloc_instance(kiv_class *c, kiv_atom_long extra)
{
    if (!c)
        return nullptr;
    bool substituted = false;
    kiv_class *&slot = class_stack_slot();
    if (slot && slot != c) {
        for (kiv_class *s = slot->c_superclass; s; s = s->c_superclass) {
            if (s == c) {
                c = slot;
                slot = nullptr;
                substituted = true;
                break;
            }
        }
    }
    return object_fill_instance(c, extra, substituted, 0);
}

// object_alloc_finish's steps, inline for object_alloc.
[[gnu::always_inline]] inline void *finish(void *x)
{
    if (!x)
        return nullptr;
    if (!kernel_started()) {
        cpost("trying to do this too early\n");
        return x;
    }
    kiv_class *c = kobj_class(x); // the substituted class, when there was one
    if (!c || (c->c_tiny && c->c_obexoffset == 0))
        return x;
    if (c->c_obexoffset > 0 || (c->c_flags & KIV_CLASS_BOX)) // (the only cases its steps act on)
        kiv_object_alloc_obex_pending(x, c);
    if (c->c_flags & KIV_CLASS_PARAMETER)
        kiv::kernel_hooks.object_parameter_init(x, -1, 0);
    return x;
}

} // namespace

constinit __attribute__((tls_model("initial-exec"))) thread_local void *kiv_freeing_current = nullptr;

// (the three below take the instance's steps, its slot and its entry in one
// straight run: flattened, so nothing of them is a call of its own)
[[gnu::flatten]] void *object_alloc_quiet(kiv_class *c)
{
    return alloc_instance(c, 0);
}

[[gnu::flatten]] void *object_alloc_extra(kiv_class *c, kiv_atom_long extra)
{
    return finish(alloc_instance(c, extra < 0 ? 0 : extra));
}

void *object_alloc_finish(void *x)
{
    return finish(x);
}

extern "C" KIV_EXPORT __attribute__((flatten)) void *object_alloc(kiv_class *c)
{
    return finish(alloc_instance(c, 0));
}

void *object_make(kiv_object_maker &m, kiv_class *c, kiv_atom_long extra, kiv_atom_long written)
{
    if (c != m.asked) {
        // The full path when a start-up step applies or a subclass being made may take this one.
        if (!m.started)
            m.started = kernel_started(); // (never false again once true)
        m.asked = c;
        m.plain = c && m.started && c->c_obexoffset <= 0 &&
                  !(c->c_flags & (KIV_CLASS_BOX | KIV_CLASS_PARAMETER)) && !class_stack_slot();
    }
    if (!m.plain)
        return object_alloc_extra(c, extra);
    return object_fill_instance(c, extra < 0 ? 0 : extra, false, written < 0 ? 0 : written);
}

extern "C" KIV_EXPORT void *object_new_imp(kiv_symbol *name_space, kiv_symbol *classname, void *p1,
                                           void *p2, void *p3, void *p4, void *p5, void *p6, void *p7,
                                           void *p8)
{
    kiv_class *c = class_findbyname(name_space, classname);
    if (!c || !c->c_newmess.m_fun)
        return nullptr;
    using ctor8 = void *(*)(void *, void *, void *, void *, void *, void *, void *, void *);
    return fn_as<ctor8>(c->c_newmess.m_fun)(p1, p2, p3, p4, p5, p6, p7, p8);
}

extern "C" KIV_EXPORT void *object_new_pad(kiv_symbol *name_space, kiv_symbol *classname, void *p1,
                                           void *p2, void *p3, void *p4, void *p5, void *p6, void *p7,
                                           void *p8, ...)
{
    return object_new_imp(name_space, classname, p1, p2, p3, p4, p5, p6, p7, p8);
}

extern "C" KIV_EXPORT void *(object_new)(kiv_symbol *name_space, kiv_symbol *classname, ...)
{
    KIV_VARWORDS(w, classname, kiv::kVarWords);
    return object_new_imp(name_space, classname, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}

namespace {

using kiv::objfree::bare;

// Where a slot block lies (see kiv::slab::locate).
struct SlotPlace {
    char *chunk = nullptr;
    int k = 0;
    uint32_t i = 0;
    std::atomic<uint64_t> *state = nullptr; // null: x is no slot block
};

inline int live_state(void *x, SlotPlace &at)
{
    if (!kiv::slab::locate(x, &at.chunk, &at.k, &at.i))
        return objlive_state_outside(x);
    at.state = kiv::slab::state_of(at.chunk, at.i);
    return objlive_slot_state(x, at.state);
}

// The free functions of c's chain on x, each once.
[[gnu::noinline]] void free_functions(void *x, kiv_class *c)
{
    kiv_method called[16];
    int ncalled = 0;
    for (kiv_class *k = c; k; k = k->c_superclass) {
        kiv_method f = k->c_freefun;
        if (!f || std::find(called, called + ncalled, f) != called + ncalled)
            continue;
        if (ncalled < 16)
            called[ncalled++] = f;
        f(x);
    }
}

// (the plain slot block's steps, in one straight run)
[[gnu::always_inline]] inline void free_plain_slot(void *x, kiv_class *c, const SlotPlace &at)
{
    kiv::objfree::free_plain_slot(x, c, at.chunk, at.k, at.i, at.state);
}

// freeobject's steps after its validity check.
void free_valid(void *x, const SlotPlace &at)
{
    auto *o = static_cast<kiv_object *>(x);
    kiv_class *c = kobj_class(x);
    const bool tiny = c && c->c_tiny;
    const bool plain = !tiny && bare(o, c);
    if (plain)
        freeobject_plain_enter();
    else if (!tiny && !kiv_freeobject_release_pending(x))
        return;
    // The class's free function, then those of its superclasses; a function
    // a subclass took over from its superclass runs once, not twice.
    void *const outer = kiv_freeing_current;
    kiv_freeing_current = x;
    if (c && !c->c_superclass) {
        if (c->c_freefun)
            c->c_freefun(x);
    } else {
        free_functions(x, c);
    }
    kiv_freeing_current = outer;
    // (a free function may have given it what the full teardown lets go)
    if (plain && bare(o, c))
        freeobject_plain_leave(x);
    else if (!tiny)
        kiv_freeobject_teardown_pending(x);
    if (at.state ? objlive_leave_slot(at.state) : objlive_leave(x))
        methods_changed(); // methods cached for it as a receiver are looked up again
    std::atomic_ref<kiv_ptr_int>(o->o_magic).store(0, std::memory_order_relaxed);
    if (!at.state)
        sysmem_freeptr(x);
    else if (!kiv::slab::free_at(x, at.chunk, at.k, at.i))
        object_free_bad_block(x);
}

// free_valid, the plain slot block taken apart first.
inline void free_live(void *x, const SlotPlace &at)
{
    kiv_class *c = kobj_class(x);
    if (c && at.state && !c->c_tiny && !c->c_superclass && bare(static_cast<kiv_object *>(x), c))
        free_plain_slot(x, c, at);
    else
        free_valid(x, at);
}

void post_bad(void *x)
{
    post("freeobject: %lx: bad object", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(x)));
}

} // namespace

void object_free_bad_block(void *x)
{
    cpost("sysmem_freeptr: trying to free bad ptr %p\n", x);
}

kiv_err object_free_owned_other(void *x)
{
    if (!x)
        return KIV_ERR_INVALID_PTR;
    SlotPlace at;
    const int state = live_state(x, at);
    if (state == 0) {
        post_bad(x);
        return KIV_ERR_INVALID_PTR;
    }
    if (!static_cast<kiv_object *>(x)->o_messlist)
        return KIV_ERR_INVALID_PTR;
    if (state == 2)
        free_live(x, at);
    else
        post_bad(x);
    return 0;
}

void freeobject_if_valid_other(void *x)
{
    SlotPlace at;
    if (live_state(x, at) == 2)
        free_live(x, at);
}

extern "C" KIV_EXPORT kiv_err object_free(void *x)
{
    return object_free_owned(x);
}

extern "C" KIV_EXPORT void freeobject(void *x)
{
    SlotPlace at;
    if (live_state(x, at) != 2) {
        post_bad(x);
        return;
    }
    free_live(x, at);
}

// ---- accessors ----

extern "C" KIV_EXPORT kiv_class *object_class(void *x)
{
    return objlive_class(x);
}

extern "C" KIV_EXPORT kiv_symbol *object_classname(void *x)
{
    kiv_class *c = object_class(x);
    return (c && c->c_sym) ? c->c_sym : ksyms().empty;
}

extern "C" KIV_EXPORT int object_classname_compare(void *x, kiv_symbol *name)
{
    return name && name == object_classname(x) ? 1 : 0;
}

extern "C" KIV_EXPORT kiv_symbol *object_namespace(void *x)
{
    return class_namespace(object_class(x));
}

extern "C" KIV_EXPORT void object_method_obsolete(void *, kiv_symbol *, void *)
{
}
