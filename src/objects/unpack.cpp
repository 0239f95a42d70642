// The "unpack" box: splits a list into its elements, one per outlet, sent
// right to left, and remembers the last value of each element.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"
#include "objects/outlet_objects.h"
#include "objects/objects_util.h"

#include <cstdio>

namespace {

// kind is fixed when the box is made, while a is replaced by each value that arrives and may hold
// another type. send_element reconciles the two at output, so a keeps what came in unconverted.
struct u_element {
    kiv_atom a;     // the stored value
    int16_t kind;   // declared kind: an atom type
    void *out;
};

struct t_unpack {
    kiv_object ob;
    kiv_int32 count;
    u_element *elems;
};

kiv_class *g_unpack_class = nullptr;

void *unpack_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    auto *x = static_cast<t_unpack *>(object_alloc(g_unpack_class));
    if (!x)
        return nullptr;
    kiv_atom defaults[2];
    objects_default_two_zeros(ac, av, defaults);
    x->elems = static_cast<u_element *>(sysmem_newptrclear(ac * kiv_atom_long(sizeof(u_element))));
    if (!x->elems) {
        freeobject(x);
        return nullptr;
    }
    x->count = kiv_int32(ac);
    kiv_symbol *si = gensym("i"), *sf = gensym("f");
    for (kiv_atom_long i = ac - 1; i >= 0; i--) {
        u_element &e = x->elems[i];
        e.a = av[i];
        // The letters are turned into zeros before kind is read from the atom. Arguments i f foo
        // thus give the kinds long, float and symbol; reading kind earlier would make them all
        // symbols.
        if (e.a.type == KIV_A_SYM && e.a.w.s == si)
            atom_setlong(&e.a, 0);
        else if (e.a.type == KIV_A_SYM && e.a.w.s == sf)
            atom_setfloat(&e.a, 0.0);
        e.kind = e.a.type;
        e.out = outlet_new(x, e.kind == KIV_A_LONG ? "int" : e.kind == KIV_A_FLOAT ? "float" : nullptr);
    }
    return x;
}

void unpack_free(t_unpack *x)
{
    if (x->elems)
        sysmem_freeptr(x->elems);
    x->elems = nullptr;
}

// An int or float element sends zero while it holds a symbol. An element of another kind sends its
// value only while that is a symbol, and otherwise stays silent.
void send_element(const u_element &e)
{
    const kiv_atom &a = e.a;
    bool num = a.type == KIV_A_LONG || a.type == KIV_A_FLOAT;
    if (e.kind == KIV_A_LONG)
        outlet_int(e.out, num ? atom_getlong(&a) : 0);
    else if (e.kind == KIV_A_FLOAT)
        outlet_float(e.out, num ? atom_getfloat(&a) : 0.0);
    else if (a.type == KIV_A_SYM && a.w.s)
        outlet_anything(e.out, a.w.s, 0, nullptr);
}

void set_element(t_unpack *x, kiv_int32 i, const kiv_atom &a)
{
    // Stored before it is sent, so a bang that comes back through the outlet already finds the new
    // value.
    x->elems[i].a = a;
    send_element(x->elems[i]);
}

void *unpack_list(t_unpack *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (!av)
        return nullptr;
    // Extra atoms are dropped, and elements beyond a short list are neither changed nor sent: with
    // three elements, the list 10 20 sends 20, then 10, and element 2 keeps its value.
    kiv_atom_long n = ac < x->count ? ac : x->count;
    for (kiv_atom_long i = n - 1; i >= 0; i--)
        set_element(x, kiv_int32(i), av[i]);
    return nullptr;
}

void *unpack_anything(t_unpack *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    // The selector takes element 0, so the arguments move up by one and one place fewer is left
    // for them. With three elements, "foo 1 2" sends 2 from element 2, 1 from element 1 and foo
    // last.
    kiv_atom_long n = ac < x->count - 1 ? ac : x->count - 1;
    for (kiv_atom_long j = n; j >= 1; j--)
        set_element(x, kiv_int32(j), av[j - 1]);
    kiv_atom a;
    atom_setsym(&a, s);
    set_element(x, 0, a);
    return nullptr;
}

void *unpack_int(t_unpack *x, kiv_atom_long n)
{
    kiv_atom a;
    atom_setlong(&a, n);
    set_element(x, 0, a);
    return nullptr;
}

void *unpack_float(t_unpack *x, double f)
{
    kiv_atom a;
    atom_setfloat(&a, f);
    set_element(x, 0, a);
    return nullptr;
}

void *unpack_bang(t_unpack *x)
{
    // Repeats the stored values from the right without changing them.
    for (kiv_int32 i = x->count - 1; i >= 0; i--)
        send_element(x->elems[i]);
    return nullptr;
}

void *unpack_assist(t_unpack *, void *, kiv_atom_long m, kiv_atom_long a, char *s)
{
    if (!s)
        return nullptr;
    // Outlets count from 0 but the text counts from 1: outlet 0 is element 1.
    if (m == 1)
        std::snprintf(s, 512, "List to be Unpacked");
    else
        std::snprintf(s, 512, "Element %ld of List", long(a + 1));
    return nullptr;
}

} // namespace

kiv_err unpack_classinit()
{
    if (g_unpack_class)
        return 0;
    kiv_class *c = class_new("unpack", kmeth(unpack_new), kmeth(unpack_free), sizeof(t_unpack), nullptr,
                             KIV_A_GIMME, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    class_addmethod(c, kmeth(unpack_bang), "bang", 0);
    class_addmethod(c, kmeth(unpack_list), "list", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(unpack_int), "int", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(unpack_float), "float", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(unpack_anything), "anything", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(unpack_assist), "assist", KIV_A_CANT, 0);
    g_unpack_class = c;
    return class_register(ksyms().box, c);
}
