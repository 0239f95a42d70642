// The "accum" box: a value that inputs set, add to and multiply, sent on
// request as a whole number (rounded half away from zero) or a float.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_inlet.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_post.h>

#include "kernel/builtin.h"
#include "objects/objects_classes.h"
#include "objects/objects_util.h"

namespace {

// Keeps one running number as a double in both modes, so fractions survive between messages even
// when the output is whole. The mode is fixed at creation by the type of the first argument; it
// decides the outlet type, the type of the adding inlet and how accum_set treats a float. Numbers
// at the left inlet are stored and then sent through accum_bang, while set, add and multiply
// change the value silently until the next bang.
enum : short { kWhole = 0, kFloat = 1 };

struct t_accum {
    kiv_object ob;
    double value;
    short mode;
    void *out;
};

kiv_class *g_accum_class = nullptr;

void *accum_bang(t_accum *x)
{
    // In whole mode just the output is rounded, not the stored value: 2.4 is sent as 2, but
    // multiplying by 2 afterwards gives 4.8, sent as 5. Moving half away from zero before
    // truncating turns 2.5 into 3 and -2.5 into -3.
    if (x->mode == kFloat)
        outlet_float(x->out, x->value);
    else
        outlet_int(x->out, obj_trunc64(x->value >= 0 ? x->value + 0.5 : x->value - 0.5));
    return nullptr;
}

void *accum_float(t_accum *x, double f)
{
    x->value = f;
    return accum_bang(x);
}

void *accum_int(t_accum *x, kiv_atom_long n)
{
    return accum_float(x, double(n));
}

void *accum_set(t_accum *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac <= 0 || !av)
        return nullptr; // nothing to read: the value stays
    const kiv_atom &a = av[0];
    // In whole mode a float is truncated here but not in accum_float: "set 2.7" stores 2.0, while
    // a plain 2.7 stores 2.7 and sends 3. An atom that is neither int nor float resets the value
    // to 0.
    if (a.type == KIV_A_FLOAT)
        x->value = x->mode == kFloat ? a.w.f : double(obj_trunc64(a.w.f));
    else if (a.type == KIV_A_LONG)
        x->value = double(a.w.l);
    else
        x->value = 0.0;
    return nullptr;
}

void *accum_in1(t_accum *x, kiv_atom_long n)
{
    x->value += double(n);
    return nullptr;
}

void *accum_ft1(t_accum *x, double f)
{
    x->value += f;
    return nullptr;
}

void *accum_in2(t_accum *x, double f)
{
    x->value *= f;
    return nullptr;
}

void *accum_assist(t_accum *, void *, kiv_atom_long m, kiv_atom_long a, char *s)
{
    static const char *const inlets[] = {" int Sets and Outputs Value, bang Outputs Value",
                                         " Add Input to Current Value", " Multiplies Current Value by Input"};
    if (m != 1)
        objects_assist(s, " Accumulator Output");
    else if (a >= 0 && a < 3)
        objects_assist(s, "%s", inlets[a]);
    return nullptr;
}

void *accum_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    kiv_atom arg;
    // Without an argument the box starts at a whole 0, and so in whole mode.
    atom_setlong(&arg, 0);
    if (ac > 0 && av)
        arg = av[0];
    if (arg.type != KIV_A_LONG && arg.type != KIV_A_FLOAT) {
        error("accum: bad input arg");
        return nullptr;
    }
    auto *x = static_cast<t_accum *>(object_alloc(g_accum_class));
    if (!x)
        return nullptr;
    x->mode = arg.type == KIV_A_FLOAT ? kFloat : kWhole;
    x->value = arg.type == KIV_A_FLOAT ? arg.w.f : double(arg.w.l);
    x->out = outlet_new(x, x->mode == kFloat ? "float" : "int");
    // The inlets are made from right to left: accum_assist counts adding as inlet 1 and
    // multiplying as inlet 2.
    inlet4(x, x, "float", "in2");
    if (x->mode == kFloat)
        inlet4(x, x, "float", "ft1");
    else
        inlet4(x, x, "int", "in1");
    return x;
}

} // namespace

void accum_initclass()
{
    if (g_accum_class)
        return;
    kiv_class *c = class_new("accum", kmeth(accum_new), nullptr, sizeof(t_accum), nullptr, KIV_A_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, kmeth(accum_bang), "bang", 0);
    class_addmethod(c, kmeth(accum_int), "int", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(accum_float), "float", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(accum_set), "set", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(accum_in1), "in1", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(accum_ft1), "ft1", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(accum_in2), "in2", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(accum_assist), "assist", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(stdinletinfo), "inletinfo", KIV_A_CANT, 0);
    g_accum_class = c;
    class_register(ksyms().box, c);
}
