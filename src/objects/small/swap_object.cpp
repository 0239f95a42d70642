// The "swap" and "fswap" boxes: send their two inputs out in exchanged
// order, the left input's value out of the right outlet first.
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

// Keeps two numbers, each an integer or a float, and sends them crosswise. The flags floatleft and
// floatright are set at creation and say which union member is live; each store converts to that
// type and each send reads by the same flag, so changing a flag later would misread the stored
// bits. Left input stores and then outputs through swap_bang, while right input only stores. Both
// boxes share swap_make and one method table and differ in floatleft.
union Number {
    kiv_atom_long l;
    double f;
};

struct t_swap {
    kiv_object ob;
    Number leftvalue;  // a float when floatleft
    Number rightvalue; // a float when floatright
    void *rightout;
    short floatleft;
    short floatright;
};

kiv_class *g_swap_class = nullptr;
kiv_class *g_fswap_class = nullptr;

void send(void *out, const Number &v, bool is_float)
{
    if (is_float)
        outlet_float(out, v.f);
    else
        outlet_int(out, v.l);
}

void *swap_bang(t_swap *x)
{
    // With 5 on the left and 2 on the right, 5 leaves by the right outlet and then 2 by the left
    // one.
    send(x->rightout, x->leftvalue, x->floatleft);
    send(x->ob.o_outlet, x->rightvalue, x->floatright);
    return nullptr;
}

void *swap_int(t_swap *x, kiv_atom_long v)
{
    // The box's type wins over the message's: an int sent to fswap is kept as a double.
    if (x->floatleft)
        x->leftvalue.f = double(v);
    else
        x->leftvalue.l = v;
    return swap_bang(x);
}

void *swap_float(t_swap *x, double f)
{
    if (x->floatleft)
        x->leftvalue.f = f;
    else
        x->leftvalue.l = obj_trunc64(f);
    return swap_bang(x);
}

void *swap_in1(t_swap *x, kiv_atom_long v)
{
    if (x->floatright)
        x->rightvalue.f = double(v);
    else
        x->rightvalue.l = v;
    return nullptr;
}

void *swap_ft1(t_swap *x, double f)
{
    // A float reaching an integer right side is converted here, so it never changes the type of
    // the output.
    if (x->floatright)
        x->rightvalue.f = f;
    else
        x->rightvalue.l = obj_trunc64(f);
    return nullptr;
}

void *swap_assist(t_swap *, void *, kiv_atom_long m, kiv_atom_long a, char *s)
{
    if (m == 1)
        objects_assist(s, "%s", a == 0 ? " Sets Value for Right Outlet, Causes Output" : " Sets Value for Left Outlet");
    else
        objects_assist(s, "%s", a == 0 ? " Value From Right Inlet" : " Value From Left Inlet");
    return nullptr;
}

void *swap_make(bool floatleft, kiv_atom_long ac, const kiv_atom *av)
{
    // The class has to match the constructor, since both boxes use the same struct.
    auto *x = static_cast<t_swap *>(object_alloc(floatleft ? g_fswap_class : g_swap_class));
    if (!x)
        return nullptr;
    x->floatleft = floatleft;
    if (floatleft)
        x->leftvalue.f = 0.0;
    // The argument's type picks the right side's type as well as its first value: 2.5 makes it a
    // float holding 2.5, while 3 stores the integer 3. A symbol does neither.
    if (ac > 0 && av && av[0].type == KIV_A_FLOAT) {
        x->floatright = 1;
        x->rightvalue.f = av[0].w.f;
    } else if (ac > 0 && av && av[0].type == KIV_A_LONG) {
        x->rightvalue.l = av[0].w.l;
    }
    // Extra arguments only cause a warning; the box is still made.
    if (ac > 1)
        object_warn(x, "swap: too many arguments");
    const char *type = x->floatright ? "float" : "int";
    // The right outlet is made first, which leaves the left one as the o_outlet that swap_bang
    // uses.
    x->rightout = outlet_new(x, type);
    outlet_new(x, type);
    if (x->floatright)
        floatin(x, 1);
    else
        intin(x, 1);
    return x;
}

kiv_class *swap_class_new(const char *name, kiv_method ctor)
{
    kiv_class *c = class_new(name, ctor, nullptr, sizeof(t_swap), nullptr, KIV_A_GIMME, 0);
    if (!c)
        return nullptr;
    class_addmethod(c, kmeth(swap_bang), "bang", 0);
    class_addmethod(c, kmeth(swap_int), "int", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(swap_float), "float", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(swap_in1), "in1", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(swap_ft1), "ft1", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(swap_assist), "assist", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(stdinletinfo), "inletinfo", KIV_A_CANT, 0);
    class_register(ksyms().box, c);
    return c;
}

} // namespace

void *swap_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    return swap_make(false, ac, av);
}

void *fswap_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    return swap_make(true, ac, av);
}

void swap_initclass()
{
    if (g_swap_class)
        return;
    g_swap_class = swap_class_new("swap", kmeth(swap_new));
    g_fswap_class = swap_class_new("fswap", kmeth(fswap_new));
}
