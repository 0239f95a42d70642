// The "value" box (also "v"): one message stored under a name and shared by
// every value object of that name. The value lives in the name's relay and
// is stored and copied out under its lock, so any thread may set or bang it.
// The class-init is last.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_through.h>

#include "kernel/builtin.h"
#include "objects/objects_classes.h"
#include "objects/objects_util.h"

#include <cstring>

namespace {

// A box owns no value of its own, just its hold on the record of its name, taken in value_new and
// given back in value_free. What one box stores is therefore what the others of that name send on
// their next bang.
struct t_value {
    kiv_object ob;
    kiv_through *record;
    kiv_symbol *name;
    void *out;
};

kiv_class *g_value_class = nullptr;

// A failed allocation is posted by the allocator; the value is then empty.
void store(t_value *x, kiv_int32 ac, const kiv_atom *av)
{
    through_setvalue(x->record, ac, av);
}

// A selector and its atoms as one stored list.
void store_message(t_value *x, kiv_symbol *s, kiv_atom_long ac, const kiv_atom *av)
{
    // The selector takes one more atom, and the total must fit the 32-bit count: 0x7ffffffe
    // arguments plus the selector make 0x7fffffff, the largest value it can hold.
    if (ac < 0 || ac > 0x7ffffffe)
        return;
    auto *m = static_cast<kiv_atom *>(sysmem_newptr((ac + 1) * kiv_atom_long(sizeof(kiv_atom))));
    if (!m)
        return;
    atom_setsym(&m[0], s);
    if (ac > 0 && av)
        std::memcpy(m + 1, av, size_t(ac) * sizeof(kiv_atom));
    store(x, kiv_int32(ac + 1), m);
    sysmem_freeptr(m);
}

void *value_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // The name is required and must be a symbol, since it selects the shared record.
    if (ac < 1 || !av || av[0].type != KIV_A_SYM) {
        object_error(objects_creating_box(), "value: new: missing or bad arguments");
        return nullptr;
    }
    auto *x = static_cast<t_value *>(object_alloc(g_value_class));
    if (!x)
        return nullptr;
    x->name = av[0].w.s;
    x->record = through_get(x->name);
    if (!x->record) {
        freeobject(x);
        return nullptr;
    }
    x->out = outlet_new(x, nullptr);
    // Atoms after the name are stored at once, replacing the value for every box of that name:
    // "value foo 1 2" sets foo to 1 2. With the name alone the shared value is left as it is.
    if (ac > 1)
        store(x, kiv_int32(ac - 1 > 0x7fffffff ? 0x7fffffff : ac - 1), av + 1);
    return x;
}

void value_free(t_value *x)
{
    if (x->record)
        through_release(x->record);
    x->record = nullptr;
}

void *value_bang(t_value *x)
{
    kiv_int32 n = 0;
    // Works on a private copy, so the outlet calls below run on atoms that a later store cannot
    // change. The copy is this function's to free.
    kiv_atom *v = through_copyvalue(x->record, &n);
    if (!v)
        return nullptr;
    // The first atom decides the form of a longer value. A stored foo 1 2 has n 3 and goes out as
    // the message foo with the two atoms after it, while 1 2 3 goes out as a list.
    if (n > 1) {
        if (v[0].type == KIV_A_SYM)
            outlet_anything(x->out, v[0].w.s, objects_short_count(n - 1), v + 1);
        else
            outlet_list_sized(x->out, nullptr, n, v);
    } else if (v[0].type == KIV_A_LONG) {
        outlet_int(x->out, v[0].w.l);
    } else if (v[0].type == KIV_A_FLOAT) {
        outlet_float(x->out, v[0].w.f);
    } else if (v[0].type == KIV_A_SYM) {
        outlet_anything(x->out, v[0].w.s, 0, nullptr);
    }
    sysmem_freeptr(v);
    return nullptr;
}

void *value_int(t_value *x, kiv_atom_long n)
{
    kiv_atom a;
    atom_setlong(&a, n);
    store(x, 1, &a);
    return nullptr;
}

void *value_float(t_value *x, double f)
{
    kiv_atom a;
    atom_setfloat(&a, f);
    store(x, 1, &a);
    return nullptr;
}

void *value_list(t_value *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // The count is checked before it is narrowed to 32 bits; a list outside the range leaves the
    // old value in place.
    if (ac >= 0 && ac <= 0x7fffffff)
        store(x, kiv_int32(ac), av);
    return nullptr;
}

void *value_anything(t_value *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    store_message(x, s, ac, av);
    return nullptr;
}

void *value_dblclick(t_value *)
{
    return nullptr;
}

void *value_assist(t_value *x, void *, kiv_atom_long m, kiv_atom_long, char *s)
{
    if (m == 1)
        objects_assist(s, "int or float Sets Value, bang Causes Output");
    else
        objects_assist(s, "Value Shared by All value %s Objects", x->name->name);
    return nullptr;
}

} // namespace

void value_initclass()
{
    if (g_value_class)
        return;
    kiv_class *c =
        class_new("value", kmeth(value_new), kmeth(value_free), sizeof(t_value), nullptr, KIV_A_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, kmeth(value_bang), "bang", 0);
    class_addmethod(c, kmeth(value_int), "int", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(value_float), "float", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(value_list), "list", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(value_anything), "anything", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(value_dblclick), "dblclick", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(value_assist), "assist", KIV_A_CANT, 0);
    // value_new allocates from this pointer, so it is set before registering makes the class
    // available by name.
    g_value_class = c;
    if (class_register(ksyms().box, c) == 0)
        class_alias(c, gensym("v"));
}
