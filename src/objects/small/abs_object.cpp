// The "abs" box: the absolute value of a number, sent as a whole number or,
// when made with a float, as a float.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_outlet.h>

#include "kernel/builtin.h"
#include "objects/objects_classes.h"
#include "objects/objects_util.h"

#include <cmath>

namespace {

enum : short { kWhole = 1, kFloat = 2 };

struct t_abs {
    kiv_object ob;
    short mode;
    void *out;
};

kiv_class *g_abs_class = nullptr;

// The most negative whole number has no positive twin: it stays as it is.
kiv_atom_long whole_abs(kiv_atom_long n)
{
    return n < 0 ? obj_neg(n) : n;
}

void *abs_int(t_abs *x, kiv_atom_long n)
{
    const kiv_atom_long v = whole_abs(n);
    if (x->mode == kFloat)
        outlet_float(x->out, double(float(v)));
    else
        outlet_int(x->out, v);
    return nullptr;
}

void *abs_float(t_abs *x, double f)
{
    if (x->mode == kFloat)
        outlet_float(x->out, std::fabs(f));
    else
        outlet_int(x->out, whole_abs(obj_trunc64(f)));
    return nullptr;
}

void *abs_assist(t_abs *, void *, kiv_atom_long m, kiv_atom_long, char *s)
{
    objects_assist(s, "%s", m == 1 ? " Input for Absolute Value" : " Absolute Value of Input");
    return nullptr;
}

void *abs_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    auto *x = static_cast<t_abs *>(object_alloc(g_abs_class));
    if (!x)
        return nullptr;
    x->mode = ac > 0 && av && av[0].type == KIV_A_FLOAT ? kFloat : kWhole;
    x->out = outlet_new(x, x->mode == kFloat ? "float" : "int");
    return x;
}

} // namespace

void abs_initclass()
{
    if (g_abs_class)
        return;
    kiv_class *c = class_new("abs", kmeth(abs_new), nullptr, sizeof(t_abs), nullptr, KIV_A_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, kmeth(abs_int), "int", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(abs_float), "float", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(abs_assist), "assist", KIV_A_CANT, 0);
    g_abs_class = c;
    class_register(ksyms().box, c);
}
