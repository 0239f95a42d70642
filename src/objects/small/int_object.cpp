// The "int" box (also "i"): stores a whole number and sends it.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_inlet.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"
#include "objects/objects_classes.h"
#include "objects/objects_util.h"

namespace {

// Holds one number that a bang sends and that the other messages replace. Left-inlet ints and
// floats store and then send through int_bang, while the right inlet and "set" share int_set,
// which stays silent. The "send" message bypasses the outlet and calls the "int" method of an
// object bound to a symbol.
struct t_int {
    kiv_object ob;
    kiv_atom_long value;
};

kiv_class *g_int_class = nullptr;

void *int_bang(t_int *x)
{
    outlet_int(x->ob.o_outlet, x->value);
    return nullptr;
}

void *int_int(t_int *x, kiv_atom_long n)
{
    // Stored before the output, so a message that comes back during the output finds the new
    // value.
    x->value = n;
    return int_bang(x);
}

void *int_float(t_int *x, double f)
{
    return int_int(x, obj_trunc64(f));
}

void *int_set(t_int *x, kiv_atom_long n)
{
    x->value = n;
    return nullptr;
}

void *int_send(t_int *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // The type is tested before w.s is read, since w is only a symbol for a symbol atom.
    if (ac < 1 || !av || av[0].type != KIV_A_SYM || !av[0].w.s) {
        object_error(x, "missing or incorrect arguments to send");
        return nullptr;
    }
    void *to = av[0].w.s->thing;
    if (!to)
        return nullptr; // nothing bound: nothing changes
    // Only an integer second argument replaces the stored value, and it stays replaced: with 3
    // stored, a name and 7 store and deliver 7, while the name alone, or with 7.5, delivers 3.
    if (ac > 1 && av[1].type == KIV_A_LONG)
        x->value = av[1].w.l;
    using IntMethod = void *(*)(void *, kiv_atom_long);
    // The method is looked up in the receiver at each send, so a symbol bound to another object
    // later reaches that one.
    fn_as<IntMethod>(getfn(to, gensym("int")))(to, x->value);
    return nullptr;
}

void *int_assist(t_int *, void *, kiv_atom_long m, kiv_atom_long a, char *s)
{
    if (m != 1)
        objects_assist(s, " Value");
    else
        objects_assist(s, "%s", a == 0 ? " bang Outputs Value, int Sets and Outputs Value" : " Set Value Without Output");
    return nullptr;
}

void *int_new(kiv_atom_long v)
{
    auto *x = static_cast<t_int *>(object_alloc(g_int_class));
    if (!x)
        return nullptr;
    x->value = v;
    outlet_new(x, "int");
    intin(x, 1);
    return x;
}

} // namespace

void int_initclass()
{
    if (g_int_class)
        return;
    kiv_class *c = class_new("int", kmeth(int_new), nullptr, sizeof(t_int), nullptr, KIV_A_OPTLONG, 0);
    if (!c)
        return;
    class_addmethod(c, kmeth(int_bang), "bang", 0);
    class_addmethod(c, kmeth(int_int), "int", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(int_float), "float", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(int_set), "in1", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(int_set), "set", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(int_send), "send", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(int_assist), "assist", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(stdinletinfo), "inletinfo", KIV_A_CANT, 0);
    g_int_class = c;
    // The short name is added only when the class itself was registered.
    if (class_register(ksyms().box, c) == 0)
        class_alias(c, gensym("i"));
}
