// The "float" box (also "f"): stores a float and sends it.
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

// Stores one double and sends it through an outlet that is reached by way of the object header, so
// the struct has no outlet field. Numbers at the left inlet are stored and then sent by
// float_bang; in1 and set share float_set, which only stores. The send message can store a value
// too, then calls the named object's float method directly instead of using the outlet.
struct t_float {
    kiv_object ob;
    double fvalue;
};

kiv_class *g_float_class = nullptr;

void *float_bang(t_float *x)
{
    outlet_float(x->ob.o_outlet, x->fvalue);
    return nullptr;
}

void *float_float(t_float *x, double f)
{
    x->fvalue = f;
    return float_bang(x);
}

void *float_int(t_float *x, kiv_atom_long v)
{
    return float_float(x, double(obj_low32(v)));
}

void *float_set(t_float *x, double f)
{
    x->fvalue = f;
    return nullptr;
}

void *float_send(t_float *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av || av[0].type != KIV_A_SYM || !av[0].w.s) {
        object_error(x, "missing or incorrect arguments to send");
        return nullptr;
    }
    // An int passes through single precision, so 16777217 is stored as 16777216. A float is stored
    // unchanged, and any other type leaves the value alone.
    if (ac > 1 && av[1].type == KIV_A_LONG)
        x->fvalue = double(float(av[1].w.l));
    else if (ac > 1 && av[1].type == KIV_A_FLOAT)
        x->fvalue = av[1].w.f;
    // The value is already stored, so it is kept even when the name is bound to nothing and no
    // call is made.
    if (void *to = av[0].w.s->thing) {
        using FloatMethod = void *(*)(void *, double);
        // The method is called with a bare double, not an atom list, so the pointer needs this
        // exact signature first.
        fn_as<FloatMethod>(getfn(to, gensym("float")))(to, x->fvalue);
    }
    return nullptr;
}

void *float_assist(t_float *, void *, kiv_atom_long m, kiv_atom_long a, char *s)
{
    if (m != 1)
        objects_assist(s, " Value");
    else
        objects_assist(s, "%s", a == 0 ? " bang Outputs Value, int Sets and Outputs Value" : " Set Value Without Output");
    return nullptr;
}

} // namespace

void *float_new(double f)
{
    auto *x = static_cast<t_float *>(object_alloc(g_float_class));
    if (!x)
        return nullptr;
    x->fvalue = f;
    // The result is not kept: float_bang finds the outlet through ob.o_outlet.
    outlet_new(x, "float");
    inlet4(x, x, "float", "in1");
    return x;
}

void float_initclass()
{
    if (g_float_class)
        return;
    kiv_class *c = class_new("float", kmeth(float_new), nullptr, sizeof(t_float), nullptr, KIV_A_OPTFLOAT, 0);
    if (!c)
        return;
    class_addmethod(c, kmeth(float_bang), "bang", 0);
    class_addmethod(c, kmeth(float_int), "int", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(float_float), "float", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(float_set), "in1", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(float_set), "set", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(float_send), "send", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(float_assist), "assist", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(stdinletinfo), "inletinfo", KIV_A_CANT, 0);
    g_float_class = c;
    if (class_register(ksyms().box, c) == 0)
        class_alias(c, gensym("f"));
}
