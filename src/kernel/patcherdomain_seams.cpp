// A stand-in proxy: an object that names its owner, its inlet number and the
// place where the number of the inlet a message came through is noted, with
// the inlet record in word 12. Messages to it are passed to the owner with
// that number noted.
#include "kernel/patcherdomain_seams.h"

#include <cstddef>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "kernel/class_private.h"
#include "kernel/kernel_syms.h"
#include "kernel/objlive.h"

namespace {

struct proxy_standin {
    kiv_object ob;           // words 0-3
    void *owner;             // 4
    kiv_atom_long number;    // 5
    long *location;          // 6
    void *unused[5];         // 7-11
    void *inlet;             // 12
};
static_assert(offsetof(proxy_standin, inlet) == 12 * sizeof(void *), "inlet record in word 12");

void *proxy_anything(proxy_standin *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    if (x->location)
        *x->location = long(x->number);
    return typedmess(x->owner, s, ac, av);
}

void *proxy_int(proxy_standin *x, kiv_atom_long n)
{
    kiv_atom a;
    atom_setlong(&a, n);
    return proxy_anything(x, gensym("int"), 1, &a);
}

void *proxy_float(proxy_standin *x, double f)
{
    kiv_atom a;
    atom_setfloat(&a, f);
    return proxy_anything(x, gensym("float"), 1, &a);
}

void *proxy_bang(proxy_standin *x)
{
    return proxy_anything(x, gensym("bang"), 0, nullptr);
}

kiv_class *proxy_class()
{
    static kiv_class *cls = [] {
        kiv_class *c = class_new("proxy_standin", nullptr, nullptr, sizeof(proxy_standin), nullptr, 0);
        if (c) {
            class_addmethod(c, kmeth(proxy_bang), "bang", 0);
            class_addmethod(c, kmeth(proxy_int), "int", KIV_A_LONG, 0);
            class_addmethod(c, kmeth(proxy_float), "float", KIV_A_FLOAT, 0);
            class_addmethod(c, kmeth(proxy_anything), "list", KIV_A_GIMME, 0);
            class_addmethod(c, kmeth(proxy_anything), "anything", KIV_A_GIMME, 0);
            class_register(ksyms().nobox, c);
        }
        return c;
    }();
    return cls;
}

proxy_standin *as_proxy(void *p)
{
    return p && objlive_valid(p) && kobj_class(p) == proxy_class() ? static_cast<proxy_standin *>(p) : nullptr;
}

} // namespace

void *kiv_proxy_new_seam(void *owner, kiv_atom_long number, long *location)
{
    auto *p = static_cast<proxy_standin *>(object_alloc(proxy_class()));
    if (p) {
        p->owner = owner;
        p->number = number;
        p->location = location;
    }
    return p;
}

void **kiv_proxy_word12_seam(void *proxy)
{
    return proxy ? reinterpret_cast<void **>(proxy) + 12 : nullptr;
}

extern "C" KIV_EXPORT kiv_atom_long patcherdomain_proxy_number(void *proxy)
{
    proxy_standin *p = as_proxy(proxy);
    return p ? p->number : -1;
}

extern "C" KIV_EXPORT long *patcherdomain_proxy_location(void *proxy)
{
    proxy_standin *p = as_proxy(proxy);
    return p ? p->location : nullptr;
}
