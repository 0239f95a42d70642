// Patcher domains: class set-up and the inlet and outlet arrays of domain
// objects. The graph half waits for patchers (see the report of seams).
#include <kiv/kiv_patcherdomain.h>
#include <kiv/kiv_proxy.h>

#include <kiv/kiv_inlet.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/objects/class_private.h"
#include "kernel/symbols/kernel_syms.h"

#include <cstring>

namespace {

// Builds, resizes and frees the outlet and proxy arrays of domain objects, and prepares classes
// and registries for them. The arrays come zeroed from new_array with one spare slot, so a null
// entry follows the last one. Outlet arrays run in position order; inlet arrays hold only proxies,
// highest number first. Lengths are not stored, so a resize depends on the caller passing the true
// old count along with the array.
void **new_array(kiv_atom_long entries)
{
    return static_cast<void **>(sysmem_newptrclear(entries * kiv_atom_long(sizeof(void *))));
}

// Deletes x's outlets at positions from down to to (inclusive), walking the chain.
void delete_outlets(void *x, kiv_atom_long from, kiv_atom_long to)
{
    // Goes from the highest position down, because deleting an outlet moves the later ones in the
    // chain forward and would upset an ascending walk.
    for (kiv_atom_long pos = from; pos >= to; pos--)
        if (void *o = outlet_nth(x, pos))
            outlet_delete(o);
}

void *make_proxy_record(void *x, kiv_atom_long number, kiv_int32 *location, bool append)
{
    auto *p = static_cast<kiv_proxy *>(proxy_new_internal(x, kiv_int32(number), location));
    if (!p)
        return nullptr;
    // The proxy keeps its inlet record so that free_proxy can delete it later.
    p->inlet = append ? inlet_append(x, p, nullptr, nullptr) : inlet4(x, p, nullptr, nullptr);
    return p;
}

void free_proxy(void *p)
{
    if (void *r = static_cast<kiv_proxy *>(p)->inlet)
        inlet_delete(r);
    freeobject(p);
}

} // namespace

extern "C" KIV_EXPORT kiv_err patcherdomain_class_register(kiv_symbol *registry, kiv_class *c)
{
    if (!c)
        return KIV_ERR_INVALID_PTR;
    // class_register sees the class without the box flag. The flag is set afterwards even when the
    // class arrived without it.
    c->c_flags &= ~kiv_uint32(KIV_CLASS_BOX);
    class_register(registry, c);
    c->c_flags |= KIV_CLASS_BOX;
    return 0;
}

extern "C" KIV_EXPORT void *patcherdomain_namespace_init(kiv_symbol *registry, void *arg)
{
    kiv_symbol *factory = gensym("jpatcher_classfactory");
    // A registry gets its factory once: a later call finds the registered object and skips this
    // block, as does a null arg.
    if (arg && !object_findregistered(factory, registry)) {
        kiv_class *fc = class_findbyname(ksyms().nobox, factory);
        if (fc && fc->c_newmess.m_fun) {
            using ctor = void *(*)(kiv_symbol *, void *);
            if (void *f = fn_as<ctor>(fc->c_newmess.m_fun)(registry, arg))
                object_register(factory, registry, f);
        }
    }
    kiv_symbol *newobj = gensym("newobj");
    if (kiv_class *c = class_getifloaded(registry, newobj))
        return c;
    class_copy(ksyms().box, newobj, registry, newobj);
    const kiv_err last = class_copy(ksyms().box, gensym("comment"), registry, gensym("comment"));
    // The result is the class when newobj was already loaded, otherwise the error code of the
    // comment copy cast to a pointer, so null means that copy succeeded.
    return reinterpret_cast<void *>(kiv_ptr_int(last));
}

extern "C" KIV_EXPORT void patcherdomain_makeoutlets(void *x, kiv_atom_long n, void ***array, const char *type_name)
{
    if (!array)
        return;
    if (n < 1) {
        *array = nullptr;
        return;
    }
    // With n = 3 this takes four slots and fills a[2], a[1], a[0] in that order, leaving a[3]
    // null. If the allocation fails, no outlet is made and the caller's array becomes null.
    void **a = new_array(n + 1);
    if (a)
        for (kiv_atom_long i = n - 1; i >= 0; i--)
            a[i] = outlet_new(x, type_name);
    *array = a;
}

extern "C" KIV_EXPORT void patcherdomain_outlets_resize(void *x, kiv_atom_long newcount, void ***array,
                                                        kiv_atom_long oldcount, const char *type_name)
{
    if (!array)
        return;
    void **old = *array;
    if (newcount < 1) {
        delete_outlets(x, oldcount - 1, 0);
        if (old)
            sysmem_freeptr(old);
        *array = nullptr;
        return;
    }
    void **a = new_array(newcount + 1);
    // Returning here leaves the old array and its outlets as they were, since nothing has been
    // deleted yet.
    if (!a)
        return;
    kiv_symbol *type = type_name ? gensym(type_name) : nullptr;
    kiv_atom_long keep = newcount < oldcount ? newcount : oldcount;
    for (kiv_atom_long i = 0; i < keep && old; i++)
        a[i] = old[i];
    if (newcount > oldcount) {
        for (kiv_atom_long i = oldcount; i < newcount; i++)
            a[i] = outlet_append(x, nullptr, type);
    } else {
        // Going from 4 to 2 deletes positions 3 and 2, whose pointers were not carried over. With
        // equal counts the loop in delete_outlets does not run.
        delete_outlets(x, oldcount - 1, newcount);
    }
    if (old)
        sysmem_freeptr(old);
    *array = a;
}

extern "C" KIV_EXPORT void patcherdomain_freeoutlets(void *, void **array)
{
    if (array)
        sysmem_freeptr(array);
}

extern "C" KIV_EXPORT void patcherdomain_makeinlets(void *x, kiv_atom_long n, void ***array, kiv_int32 *location)
{
    if (!array)
        return;
    // n counts the object's own inlet, which needs no proxy, so one inlet or fewer gives a null
    // array.
    if (n < 2) {
        *array = nullptr;
        return;
    }
    void **a = new_array(n);
    if (a) {
        kiv_atom_long k = 0;
        // For n = 4 the array becomes proxies 3, 2, 1 and then null.
        for (kiv_atom_long number = n - 1; number >= 1; number--)
            a[k++] = make_proxy_record(x, number, location, false);
    }
    *array = a;
}

extern "C" KIV_EXPORT void patcherdomain_inlets_resize(void *x, kiv_atom_long newcount, void ***array,
                                                       kiv_atom_long oldcount)
{
    if (!array || !x)
        return;
    kiv_class *c = object_class(x);
    bool own = c && !c->c_noinlet;
    // For a class with its own inlet the counts include it, so both drop by one to become proxy
    // counts.
    if (own) {
        newcount--;
        oldcount--;
    }
    if (newcount < 0)
        newcount = 0;
    if (oldcount < 0)
        oldcount = 0;
    void **old = *array;
    void **a = new_array(newcount + 1);
    if (!a)
        return;
    kiv_atom_long base = own ? 1 : 0; // number of the lowest proxy
    if (newcount >= oldcount) {
        // New proxies, highest number first, ahead of the old ones; records go
        // to the end of the chain in ascending order.
        kiv_atom_long added = newcount - oldcount;
        // Growing from 2 to 4 inlets with an own inlet gives counts 3 and 1: number 2 goes to
        // a[1], number 3 to a[0], and the old proxy 1 moves to a[2].
        for (kiv_atom_long i = 0; i < added; i++) {
            kiv_atom_long number = base + oldcount + i;
            a[added - 1 - i] = make_proxy_record(x, number, nullptr, true);
        }
        for (kiv_atom_long i = 0; i < oldcount && old; i++)
            a[added + i] = old[i];
    } else {
        // The highest numbers sit at the front: drop those.
        kiv_atom_long dropped = oldcount - newcount;
        for (kiv_atom_long i = 0; i < dropped && old; i++)
            if (old[i])
                free_proxy(old[i]);
        for (kiv_atom_long i = 0; i < newcount && old; i++)
            a[i] = old[dropped + i];
    }
    if (old)
        sysmem_freeptr(old);
    *array = a;
}

extern "C" KIV_EXPORT void patcherdomain_freeinlets(void *, void **array)
{
    if (!array)
        return;
    // Stops at the first null entry, which is why the arrays are allocated with a cleared slot at
    // the end.
    for (void **p = array; *p; p++)
        freeobject(*p);
    sysmem_freeptr(array);
}
